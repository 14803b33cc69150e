// The machine: phases and the per-boot state of the host firmware.
#include "Core/Smm/processors.h"
#include "Host/machine.h"

#include <Guid/EventGroup.h>
#include <Library/HobLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Library/PerformanceLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SmmExitBootServices.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace uefi_host {

namespace {

// Drives one machine through its phases and keeps the EDK II global pointers in step with them.
// power_on clears the per-boot state and enters PEI, enter_phase steps forward from there, and the
// run methods execute a phase's images once it is entered; exit_boot_services leads to Runtime and
// reboot back to Off. This pointer names the one live Platform, through which firmware code that
// is given no machine argument finds its state.
Platform *g_platform = nullptr;

}  // namespace

// The fields (4 + 2 + 2 + 8 bytes) fill the 16 bytes without padding, so comparing bytes compares
// values.
bool guid_equal(const EFI_GUID &a, const EFI_GUID &b) {
    return std::memcmp(&a, &b, sizeof(EFI_GUID)) == 0;
}

std::string guid_text(const EFI_GUID &g) {
    // The text takes 32 digits, 4 dashes and the terminator: 37 of the 40 bytes.
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

// Runs from Platform's initializer list, before g_platform is set, so the Init functions are
// handed their state: Platform::current() would abort here.
Platform::Impl::Impl(Platform &p) : platform(p), smm(p), rdrand(p) {
    InitBootServices(dxe);
    InitRuntimeServices(variable_store, dxe.rt);
    InitPeiServices(pei);
    InitSmst(smm, platform.cpu_count());
    InitIpmiTransport(code_base);
    InitConsole(console, dxe.st);
}

Platform::Impl::~Impl() {
    // Finds nothing left to close after ~Platform, since UnloadImages nulls each pointer it
    // closes; it matters when the Platform constructor throws and ~Platform does not run.
    UnloadImages();
    memory.FreeAll();
}

// Called by power_on, not by reboot, so the performance log and PCD values of a finished boot stay
// in place while the machine is off.
void Platform::Impl::ResetBootState() {
    pcd.Reset();
    pei.Reset();
    dxe.Reset();
    smm.Reset();
    checkpoints.handlers.clear();
    performance.Clear();
    variable_store.DropVolatile();
}

void Platform::Impl::SetGlobals(Phase phase) {
    // RunImages leaves the last image's handle here; it must not carry over into another phase.
    gImageHandle = nullptr;
    switch (phase) {
        case Phase::Off:
            gST = nullptr;
            gBS = nullptr;
            gRT = nullptr;
            gSmst = nullptr;
            SetPeiServicesTablePointer(nullptr);
            break;
        case Phase::Pei:
            gST = nullptr;
            gBS = nullptr;
            gRT = nullptr;
            gSmst = nullptr;
            SetPeiServicesTablePointer(&pei.ps_ptr);
            break;
        case Phase::Dxe:
        case Phase::Runtime:
            gST = &dxe.st;
            gBS = &dxe.bs;
            gRT = &dxe.rt;
            gSmst = phase == Phase::Runtime ? &smm.smst : nullptr;  // SMM lives on under the operating system
            SetPeiServicesTablePointer(nullptr);
            break;
        case Phase::Smm:
            gST = &dxe.st;
            gBS = &dxe.bs;
            gRT = &dxe.rt;
            gSmst = &smm.smst;
            SetPeiServicesTablePointer(nullptr);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
Platform::Platform() : impl_(std::make_unique<Impl>(*this)) {
    // The throw destroys the new impl_ but does not run ~Platform, so g_platform still names the
    // first machine.
    if (g_platform != nullptr) {
        throw std::logic_error("one uefi_host::Platform per process");
    }
    g_platform = this;
    // Gives cpuid() something to call before set_cpuid; an empty std::function would throw.
    cpuid_ = [](std::uint32_t, std::uint32_t) { return CpuidResult{0, 0, 0, 0}; };
    // The build's choice: no performance measurement unless a machine asks for it.
    pcd().declare(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask, PcdType::U8, 0);
}

Platform::~Platform() {
    ResetProcessors();
    impl_->SetGlobals(Phase::Off);
    // The images unload while the machine is whole: what they print on the way reaches its debug log.
    impl_->UnloadImages();
    // Destroyed by hand so that g_platform is still set meanwhile; left to member destruction, it
    // would go after the pointer is cleared.
    impl_.reset();
    g_platform = nullptr;
}

Platform &Platform::current() {
    if (g_platform == nullptr) {
        std::fprintf(stderr, "uefi_host: firmware service called without a Platform\n");
        std::abort();
    }
    return *g_platform;
}

Platform *Platform::current_or_null() {
    return g_platform;
}

DebugView &Platform::debug() {
    return impl_->debug;
}

ImageView &Platform::images() {
    return impl_->loader;
}

ResetView &Platform::resets() {
    return impl_->resets;
}

void request_reset(Platform &platform, EFI_RESET_TYPE type) {
    platform.impl().resets.request(type);
}

ConsoleView &Platform::console() {
    return impl_->console;
}

SmmView &Platform::smm() {
    return impl_->smm;
}

DxeView &Platform::dxe() {
    return impl_->dxe;
}

BootOptionsView &Platform::boot_options() {
    return impl_->boot_options;
}

PerformanceView &Platform::performance() {
    return impl_->performance;
}

ReferenceCodeView &Platform::reference_code() {
    return impl_->reference_code;
}

VariableView &Platform::variables() {
    return impl_->variable_store;
}

PcdView &Platform::pcd() {
    return impl_->pcd;
}

PeiView &Platform::pei() {
    return impl_->pei;
}

RdrandView &Platform::rdrand() {
    return impl_->rdrand;
}

FirmwareVersionsView &Platform::firmware_versions() {
    return impl_->firmware_versions;
}

void Platform::set_cpuid(std::function<CpuidResult(std::uint32_t, std::uint32_t)> fn) {
    cpuid_ = std::move(fn);
}

CpuidResult Platform::cpuid(std::uint32_t leaf, std::uint32_t subleaf) const {
    return cpuid_(leaf, subleaf);
}

// The reset must come first, as it would wipe services installed before it. Seeded HOBs go in
// ahead of the hooks and the PEIMs, so both can find them.
void Platform::power_on() {
    if (phase_ != Phase::Off) {
        reboot();
    }
    ++boot_count_;
    impl_->ResetBootState();
    phase_ = Phase::Pei;
    impl_->SetGlobals(Phase::Pei);
    impl_->InstallPhaseServices(Phase::Pei);
    for (const auto &[guid, data] : impl_->pei.seeded_hobs()) {
        // BuildGuidDataHob copies the data; its EDK II signature is not const.
        if (BuildGuidDataHob(&guid, const_cast<std::uint8_t *>(data.data()), data.size()) == nullptr) {
            impl_->debug.add_assertion("seeded HOB " + guid_text(guid) + " does not fit in the HOB list");
        }
    }
    run_phase_hooks(Phase::Pei);
}

// From a later phase this reboots the machine; called again within PEI, it runs the PEIMs again
// without a reset.
void Platform::run_pei() {
    if (phase_ != Phase::Pei) {
        power_on();
    }
    impl_->RunImages(ImageType::Peim);
}

// Only moves forward. From Off to Smm, power_on enters Pei, then the loop passes Dxe and Smm, each
// with its services and hooks but without running images. A phase already reached or passed leaves
// phase_ as it is.
void Platform::enter_phase(Phase phase) {
    if (phase_ == Phase::Off) {
        power_on();
    }
    if (phase == Phase::Off) {
        reboot();
        return;
    }
    auto rank = [](Phase p) { return static_cast<int>(p); };
    while (rank(phase_) < rank(phase)) {
        Phase next = static_cast<Phase>(rank(phase_) + 1);
        phase_ = next;
        impl_->SetGlobals(next);
        impl_->InstallPhaseServices(next);
        run_phase_hooks(next);
    }
    impl_->SetGlobals(phase_);
}

void Platform::run_dxe() {
    enter_phase(Phase::Dxe);
    impl_->RunImages(ImageType::DxeDriver);
    // Connecting waits until the drivers have run, so that the protocols they install take part.
    impl_->ConnectAll();
}

void Platform::run_smm() {
    enter_phase(Phase::Smm);
    // SMM drivers run inside SMM, on the executing processor: an SMI they raise waits until they are
    // done, and a power-off they cause (a backup at boot) stops them as it stops every processor.
    RunSmi([this] {
        impl_->RunImages(ImageType::SmmDriver);
        impl_->smm.DriversRan();
    });
}

void Platform::ready_to_boot() {
    enter_phase(Phase::Smm);
    // The boot manager: boot devices connected and enumerated, then the boot itself.
    impl_->checkpoints.Trigger(gH2OBdsCpBootDeviceEnumAfterGuid);
    impl_->checkpoints.Trigger(gH2OBdsCpReadyToBootBeforeGuid);
    impl_->dxe.SignalGroup(gEfiEventReadyToBootGuid);
}

// Does not go through enter_phase, so no phase hooks run for Runtime. The event group is signalled
// before boot_services_exited is set, while the phase is still the old one.
void Platform::exit_boot_services() {
    impl_->dxe.SignalGroup(gEfiEventExitBootServicesGuid);
    EFI_HANDLE smm_exit = nullptr;
    impl_->smm.db.Install(&smm_exit, gEdkiiSmmExitBootServicesProtocolGuid, nullptr);
    impl_->dxe.boot_services_exited = true;
    phase_ = Phase::Runtime;
    impl_->SetGlobals(Phase::Runtime);
}

void Platform::boot() {
    power_on();
    run_pei();
    run_dxe();
    run_smm();
    ready_to_boot();
}

void Platform::run_phase_hooks(Phase phase) {
    for (auto &hook : phase_hooks_) {
        hook(phase);
    }
}

// Images close before memory is freed, because dlclose runs their termination code, which may
// still use its allocations and the globals. The handle databases are then emptied, as their
// interfaces may point into unmapped images.
void Platform::reboot() {
    ResetProcessors();
    impl_->UnloadImages();
    impl_->memory.FreeAll();
    impl_->dxe.ClearHandles();
    impl_->smm.db.Clear();
    phase_ = Phase::Off;
    impl_->SetGlobals(Phase::Off);
}

}  // namespace uefi_host
