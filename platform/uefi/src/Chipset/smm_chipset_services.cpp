// SMM services the chipset code and the code base provide: the GPI dispatcher, the CPU service and
// the chipset services' ResetSystem. Installed in the SMM database when SMM begins.
#include "Chipset/smm_chipset_services.h"
#include "Core/Smm/processors.h"
#include "Core/Smm/smm_core.h"

#include <Library/GpioLib.h>
#include <Library/IoLib.h>
#include <Library/PmcLib.h>
#include <Protocol/H2OSmmChipsetServices.h>
#include <Protocol/SmmCpuService.h>
#include <Protocol/SmmGpiDispatch2.h>
#include <uefi_host/platform.h>

// Builds three static SMM protocol tables and publishes each of them on a new handle in the SMM
// database. GPI registrations live in the SMM core's gpi_handlers list. raise_gpi enters an SMI
// through RunSmi, and DispatchGpi then calls the handlers whose status bit is set and writes the
// handled bits back. The reset service works through writes to port 0xCF9, while the CPU service
// answers WhoAmI and refuses its other requests.
EFI_GUID gEfiSmmGpiDispatch2ProtocolGuid = {
    0x25566B03, 0xB577, 0x4CBF, {0x95, 0x8C, 0xED, 0x66, 0x3E, 0xA2, 0x43, 0x80}};
EFI_GUID gEfiSmmCpuServiceProtocolGuid = {
    0x1D202CAB, 0xC8AB, 0x4D5C, {0x94, 0xF7, 0x3C, 0xFC, 0xC0, 0xD3, 0xD3, 0x35}};
EFI_GUID gH2OSmmChipsetServicesProtocolGuid = {
    0x42B70AB8, 0xB17F, 0x48B9, {0x93, 0x35, 0x10, 0x24, 0xA6, 0xE0, 0x0A, 0x7B}};

UINT16 EFIAPI PmcGetAcpiBase(VOID) {
    return PCH_ACPI_BASE_ADDRESS;
}

namespace uefi_host {

namespace {

constexpr UINTN kGpiGroups = 16;  // groups of the GPIO window

EFI_STATUS EFIAPI GpiRegister(IN CONST EFI_SMM_GPI_DISPATCH2_PROTOCOL *,
                              IN EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                              IN CONST EFI_SMM_GPI_REGISTER_CONTEXT *Context,
                              OUT EFI_HANDLE *DispatchHandle) {
    // GpiNum is a flat index over all groups. The upper bound also protects DispatchGpi, which
    // divides the index to select an entry of its fixed-size handled array.
    if (Function == nullptr || Context == nullptr || DispatchHandle == nullptr ||
        Context->GpiNum >= kGpiGroups * GPIO_GPI_PER_GROUP) {
        return EFI_INVALID_PARAMETER;
    }
    auto h = std::make_unique<SmmCore::GpiHandler>();
    h->handler = Function;
    h->gpi = Context->GpiNum;
    *DispatchHandle = h.get();
    // The list owns the record and the caller's handle is its raw address. Each record is a
    // separate heap object, so the address holds when the vector grows.
    CurrentSmm().gpi_handlers.push_back(std::move(h));
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GpiUnRegister(IN CONST EFI_SMM_GPI_DISPATCH2_PROTOCOL *, IN EFI_HANDLE DispatchHandle) {
    for (auto &h : CurrentSmm().gpi_handlers) {
        // A handle that was already unregistered no longer matches, so a second call gets
        // EFI_INVALID_PARAMETER.
        if (h.get() == DispatchHandle && !h->removed) {
            h->removed = true;  // kept until the boot ends: the dispatcher may be iterating
            return EFI_SUCCESS;
        }
    }
    return EFI_INVALID_PARAMETER;
}

EFI_SMM_GPI_DISPATCH2_PROTOCOL gGpiDispatch = {GpiRegister, GpiUnRegister, kGpiGroups *GPIO_GPI_PER_GROUP};

EFI_STATUS EFIAPI CpuServiceUnsupported(IN CONST EFI_SMM_CPU_SERVICE_PROTOCOL *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI WhoAmI(IN CONST EFI_SMM_CPU_SERVICE_PROTOCOL *, OUT UINTN *ProcessorNumber) {
    if (ProcessorNumber == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *ProcessorNumber = CurrentProcessor();
    return EFI_SUCCESS;
}

EFI_SMM_CPU_SERVICE_PROTOCOL gCpuService = {
    CpuServiceUnsupported, CpuServiceUnsupported, CpuServiceUnsupported, CpuServiceUnsupported, WhoAmI,
    CpuServiceUnsupported};

EFI_STATUS EFIAPI ChipsetResetSystem(IN EFI_RESET_TYPE ResetType) {
    switch (ResetType) {
        case EfiResetCold:
            // Port 0xCF9 is the reset control register, where a rise of bit 2 starts the reset.
            // The first write selects a system reset with bit 2 clear; the second raises bit 2 and
            // adds bit 3 for a full reset.
            IoWrite8(0xCF9, 0x02);
            IoWrite8(0xCF9, 0x0E);
            return EFI_SUCCESS;
        case EfiResetWarm:
            IoWrite8(0xCF9, 0x06);
            return EFI_SUCCESS;
        default:
            return EFI_UNSUPPORTED;
    }
}

H2O_SMM_CHIPSET_SERVICES_PROTOCOL gChipsetServices = {sizeof(H2O_SMM_CHIPSET_SERVICES_PROTOCOL),
                                                      ChipsetResetSystem};

UINTN GpiStatusRegister(UINTN group) {
    return GPIO_MMIO_BASE + group * GPIO_GROUP_STRIDE + GPIO_GPI_SMI_STS_OFFSET;
}

void DispatchGpi(SmmCore &smm) {
    // The handlers as they stand when the SMI arrives; one may unregister itself while it runs.
    std::vector<SmmCore::GpiHandler *> due;
    for (auto &h : smm.gpi_handlers) {
        due.push_back(h.get());
    }
    // Bits are collected per group and written back after the loop, so the dispatcher does not
    // clear a bit that a second handler on the same pad has yet to test.
    std::uint32_t handled[kGpiGroups] = {};
    for (SmmCore::GpiHandler *h : due) {
        // The index splits into a register and a bit: GPIO_GPI_PER_GROUP + 3 gives group 1 and
        // mask 0x8.
        UINTN group = h->gpi / GPIO_GPI_PER_GROUP;
        std::uint32_t bit = 1u << (h->gpi % GPIO_GPI_PER_GROUP);
        // removed is tested here and not when the list is copied, so a handler that an earlier one
        // unregistered during this SMI is skipped.
        if (h->removed || (MmioRead32(GpiStatusRegister(group)) & bit) == 0) {
            continue;
        }
        EFI_SMM_GPI_REGISTER_CONTEXT context = {h->gpi};
        UINTN size = sizeof(context);
        h->handler(h, &context, nullptr, &size);
        handled[group] |= bit;
    }
    for (UINTN group = 0; group < kGpiGroups; ++group) {
        // Only bits that a handler took are written; a status bit without a live handler is left
        // as it is.
        if (handled[group] != 0) {
            MmioWrite32(GpiStatusRegister(group), handled[group]);
        }
    }
}

}  // namespace

void InstallSmmChipsetServices(SmmCore &smm) {
    EFI_HANDLE gpi = nullptr;
    smm.db.Install(&gpi, gEfiSmmGpiDispatch2ProtocolGuid, &gGpiDispatch);
    EFI_HANDLE cpu = nullptr;
    smm.db.Install(&cpu, gEfiSmmCpuServiceProtocolGuid, &gCpuService);
    EFI_HANDLE chipset = nullptr;
    smm.db.Install(&chipset, gH2OSmmChipsetServicesProtocolGuid, &gChipsetServices);
}

void SmmCore::raise_gpi() {
    // Outside the phases SmmAlive accepts, the request is dropped and no handler runs.
    if (!SmmAlive(platform_.phase())) {
        return;
    }
    RunSmi([this] { DispatchGpi(*this); });
}

std::vector<std::uint32_t> SmmCore::cache_flushes() const {
    // The copy is made under the lock, so the caller can walk the result without holding it.
    std::lock_guard<std::mutex> lock(cache_flush_lock);
    return flushes;
}

}  // namespace uefi_host
