// The chipset's SMM dispatchers for software SMIs (APM port 0xB2), the power button and trapped
// sleep entries, and the SMI raisers of the harness. Registering a sleep-entry handler enables the
// sleep SMI (SMI_EN bit 4), as the chipset's dispatcher does.
#include "Core/Smm/processors.h"
#include "Core/Smm/smm_core.h"

#include <Library/IoLib.h>
#include <Library/PmcLib.h>
#include <Protocol/SmmExitBootServices.h>
#include <Protocol/SmmPowerButtonDispatch2.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmmSxDispatch2.h>
#include <uefi_host/platform.h>

// Gives SMM drivers three ways to register handlers and lets the harness raise the matching SMIs.
// The register functions check their context and reduce it to two words, which Add stores as a
// record in the source_handlers list of the current SmmCore. A raiser checks the phase, then
// passes RunSmi a closure that calls Dispatch, which picks the records by source and first context
// word. InstallSmmSmiSources has to put the protocols into the SMM database before a driver can
// find them there.
EFI_GUID gEfiSmmSwDispatch2ProtocolGuid = {
    0x18A3C6DC, 0x5EEA, 0x48C8, {0xA1, 0xC1, 0xB5, 0x33, 0x89, 0xF9, 0x89, 0x99}};
EFI_GUID gEfiSmmPowerButtonDispatch2ProtocolGuid = {
    0x1B1183FA, 0x1823, 0x46A7, {0x88, 0x72, 0x9C, 0x57, 0x87, 0x55, 0x40, 0x9D}};
EFI_GUID gEfiSmmSxDispatch2ProtocolGuid = {
    0x456D2859, 0xA84B, 0x4E47, {0xA2, 0xEE, 0x32, 0x76, 0xD8, 0x86, 0x99, 0x7D}};
EFI_GUID gEdkiiSmmExitBootServicesProtocolGuid = {
    0x296EB418, 0xC4C8, 0x4E05, {0xAB, 0x59, 0x39, 0xE8, 0xAF, 0x56, 0xF0, 0x0A}};

namespace uefi_host {

namespace {

using Source = SmmCore::SmiSource;

constexpr UINT32 kSleepSmiEnable = BIT4;
// Also published to drivers through gSwDispatch. raise_software takes an 8-bit value, so a handler
// for anything larger could not be reached.
constexpr UINTN kMaxSwiValue = 0xFF;

// The handle given back is the address of the record itself, which the list goes on owning. Remove
// compares against it, and Dispatch passes it to the handler as its first argument.
EFI_STATUS Add(Source source, EFI_SMM_HANDLER_ENTRY_POINT2 handler, UINT64 c0, UINT64 c1, EFI_HANDLE *out) {
    if (handler == nullptr || out == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    SmmCore &smm = CurrentSmm();
    if (source == Source::Software) {
        // Removed records are passed over, so a value can be registered again once its handler is
        // gone. Other sources skip this check: two handlers for the same button phase are both
        // kept and both called.
        for (auto &h : smm.source_handlers) {
            if (!h->removed && h->source == source && h->context[0] == c0) {
                return EFI_INVALID_PARAMETER;  // one handler per value
            }
        }
    }
    auto h = std::make_unique<SmmCore::SourceHandler>();
    h->source = source;
    h->handler = handler;
    h->context[0] = c0;
    h->context[1] = c1;
    *out = h.get();
    // Moving the unique_ptr leaves the record where it is, so the handle already stored in *out
    // stays valid however the list grows.
    smm.source_handlers.push_back(std::move(h));
    return EFI_SUCCESS;
}

// The handle is only compared, not dereferenced, so an unknown pointer gives
// EFI_INVALID_PARAMETER, as does removing the same handle twice.
EFI_STATUS Remove(EFI_HANDLE handle) {
    for (auto &h : CurrentSmm().source_handlers) {
        if (h.get() == handle && !h->removed) {
            h->removed = true;  // kept until the boot ends: the dispatcher may be iterating
            return EFI_SUCCESS;
        }
    }
    return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI SwRegister(IN CONST EFI_SMM_SW_DISPATCH2_PROTOCOL *,
                             IN EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                             IN OUT EFI_SMM_SW_REGISTER_CONTEXT *Context, OUT EFI_HANDLE *Handle) {
    if (Context == nullptr || Context->SwSmiInputValue > kMaxSwiValue) {
        return EFI_INVALID_PARAMETER;
    }
    return Add(Source::Software, Function, Context->SwSmiInputValue, 0, Handle);
}

EFI_STATUS EFIAPI SwUnRegister(IN CONST EFI_SMM_SW_DISPATCH2_PROTOCOL *, IN EFI_HANDLE Handle) {
    return Remove(Handle);
}

EFI_STATUS EFIAPI PowerButtonRegister(IN CONST EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *,
                                      IN EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                                      IN EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT *Context,
                                      OUT EFI_HANDLE *Handle) {
    if (Context == nullptr || Context->Phase >= EfiPowerButtonMax) {
        return EFI_INVALID_PARAMETER;
    }
    return Add(Source::PowerButton, Function, static_cast<UINT64>(Context->Phase), 0, Handle);
}

EFI_STATUS EFIAPI PowerButtonUnRegister(IN CONST EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *,
                                        IN EFI_HANDLE Handle) {
    return Remove(Handle);
}

EFI_STATUS EFIAPI SxRegister(IN CONST EFI_SMM_SX_DISPATCH2_PROTOCOL *,
                             IN EFI_SMM_HANDLER_ENTRY_POINT2 Function,
                             IN CONST EFI_SMM_SX_REGISTER_CONTEXT *Context, OUT EFI_HANDLE *Handle) {
    // Only entry into a sleep state can be trapped; a request for the exit phase is refused.
    if (Context == nullptr || Context->Type >= EfiMaximumSleepType || Context->Phase != SxEntry) {
        return EFI_INVALID_PARAMETER;
    }
    EFI_STATUS status = Add(Source::Sx, Function, static_cast<UINT64>(Context->Type),
                            static_cast<UINT64>(Context->Phase), Handle);
    // Done only after Add succeeded, so a refused registration leaves SMI_EN as it was. The OR
    // keeps the other enable bits.
    if (!EFI_ERROR(status)) {
        IoOr32(PmcGetAcpiBase() + R_ACPI_IO_SMI_EN, kSleepSmiEnable);
    }
    return status;
}

EFI_STATUS EFIAPI SxUnRegister(IN CONST EFI_SMM_SX_DISPATCH2_PROTOCOL *, IN EFI_HANDLE Handle) {
    return Remove(Handle);
}

// The tables hold no state: the functions ignore their protocol pointer and find the handler list
// through CurrentSmm().
EFI_SMM_SW_DISPATCH2_PROTOCOL gSwDispatch = {SwRegister, SwUnRegister, kMaxSwiValue};
EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL gPowerButtonDispatch = {PowerButtonRegister, PowerButtonUnRegister};
EFI_SMM_SX_DISPATCH2_PROTOCOL gSxDispatch = {SxRegister, SxUnRegister};

// Calls the handlers of a source whose first context word matches, as they stand when the SMI
// arrives (one may unregister itself meanwhile).
void Dispatch(Source source, UINT64 first, VOID *comm, UINTN comm_size) {
    // A handler may register another one while this SMI runs, which would disturb a walk over the
    // list itself. The copied pointers avoid that, and the newcomer first runs at the next
    // matching SMI.
    std::vector<SmmCore::SourceHandler *> due;
    for (auto &h : CurrentSmm().source_handlers) {
        if (h->source == source && h->context[0] == first) {
            due.push_back(h.get());
        }
    }
    for (auto *h : due) {
        // Tested here rather than while collecting, so it covers both records removed before this
        // SMI and those removed by an earlier handler of it.
        if (h->removed) {
            continue;
        }
        // Each handler gets a fresh copy of the size, so one that writes to it does not change
        // what the next one sees. Without a buffer the size pointer is null too.
        UINTN size = comm_size;
        h->handler(h, h->context, comm, comm != nullptr ? &size : nullptr);
    }
}

}  // namespace

bool SmmAlive(Phase phase) {
    return phase == Phase::Smm || phase == Phase::Runtime;
}

void InstallSmmSmiSources(SmmCore &smm) {
    EFI_HANDLE sw = nullptr;
    smm.db.Install(&sw, gEfiSmmSwDispatch2ProtocolGuid, &gSwDispatch);
    EFI_HANDLE button = nullptr;
    smm.db.Install(&button, gEfiSmmPowerButtonDispatch2ProtocolGuid, &gPowerButtonDispatch);
    EFI_HANDLE sx = nullptr;
    smm.db.Install(&sx, gEfiSmmSxDispatch2ProtocolGuid, &gSxDispatch);
}

void SmmCore::raise_software(std::uint8_t value) {
    // Recorded before the phase check, so a value raised too early for SMM is still kept although
    // no handler runs for it.
    pending_software_.push_back(value);
    if (!SmmAlive(platform_.phase())) {
        return;
    }
    // The closure may be queued and run after this call returned, so it copies value. The context
    // is built inside it so that CurrentProcessor() names the processor handling the SMI, not the
    // raiser's thread.
    RunSmi([value] {
        EFI_SMM_SW_CONTEXT context = {CurrentProcessor(), value, 0};
        Dispatch(Source::Software, value, &context, sizeof(context));
    });
}

void SmmCore::raise_power_button() {
    if (!SmmAlive(platform_.phase())) {
        return;
    }
    RunSmi([] { Dispatch(Source::PowerButton, EfiPowerButtonEntry, nullptr, 0); });
}

// When SMM is not alive, complete runs at once and must hold a callable. Otherwise RunSmi calls it
// after the handlers, which for a queued SMI is later than the return from here, and not at all if
// the machine went off.
void SmmCore::raise_sx(unsigned sleep_type, std::function<void()> complete) {
    if (!SmmAlive(platform_.phase())) {
        complete();
        return;
    }
    // PM1_CNT's sleep-type codes (1 S1, 5 S3, 6 S4, 7 S5) as the dispatch protocol names them.
    static constexpr UINT64 kSleepTypes[8] = {SxS0, SxS1, SxS0, SxS0, SxS0, SxS3, SxS4, SxS5};
    // The mask keeps the index inside the eight entries: code 5 gives SxS3, and 13 would wrap to 5
    // as well. Codes without a sleep state of their own give SxS0.
    const UINT64 type = kSleepTypes[sleep_type & 7u];
    RunSmi([type] { Dispatch(Source::Sx, type, nullptr, 0); }, std::move(complete));
}

}  // namespace uefi_host
