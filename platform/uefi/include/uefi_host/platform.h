// Harness API of the host firmware: the machine that firmware modules boot on.
//
// One Platform per process. It is the machine: the buses the board models are mapped on (I/O
// ports, MMIO, PCI configuration keyed by the ECAM offset bus << 20 | device << 15 | function << 12
// | register, socket configuration registers keyed by socket << 32 | address, MSRs keyed by index),
// the processor's CPUID answers, time-stamp counter and count, the BMC, the armed faults and the
// phases. The state that the UEFI and PI services keep (the variable store, whose non-volatile
// variables survive reboot(), the PCD database, the HOB list, the PEI, DXE and SMM protocol
// databases, the debug log, ...) lives in the host firmware's cores, private to platform/uefi;
// each view below is the face of one of them that tests and machines use. Firmware images are
// shared objects loaded with dlopen; each boot runs their entry points phase by phase.
#ifndef UEFI_HOST_PLATFORM_H
#define UEFI_HOST_PLATFORM_H

#include <PiPei.h>
#include <PiSmm.h>

#include <hwbus/bus.h>
#include <uefi_host/boot_options.h>
#include <uefi_host/console.h>
#include <uefi_host/debug.h>
#include <uefi_host/dxe.h>
#include <uefi_host/fault.h>
#include <uefi_host/firmware_versions.h>
#include <uefi_host/images.h>
#include <uefi_host/pcd.h>
#include <uefi_host/pei.h>
#include <uefi_host/performance.h>
#include <uefi_host/rdrand.h>
#include <uefi_host/reference_code.h>
#include <uefi_host/resets.h>
#include <uefi_host/smm.h>
#include <uefi_host/variables.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uefi_host {

enum class Phase { Off, Pei, Dxe, Smm, Runtime };

struct CpuidResult {
    std::uint32_t eax, ebx, ecx, edx;
};

// What the code base's IPMI transport talks to (the BMC behind KCS).
class IpmiEndpoint {
  public:
    virtual ~IpmiEndpoint() = default;
    // Handles one request. On EFI_SUCCESS, response holds the completion code and the data.
    virtual EFI_STATUS ipmi_request(std::uint8_t netfn, std::uint8_t lun, std::uint8_t cmd,
                                    const std::vector<std::uint8_t> &request,
                                    std::vector<std::uint8_t> &response) = 0;
    virtual bool working() const { return true; }
};

class Platform {
  public:
    Platform();
    ~Platform();
    Platform(const Platform &) = delete;
    Platform &operator=(const Platform &) = delete;

    // The platform of this process; aborts when none exists.
    static Platform &current();
    static Platform *current_or_null();

    hwbus::Bus &io() { return io_; }
    hwbus::Bus &mmio() { return mmio_; }
    hwbus::Bus &pci() { return pci_; }
    hwbus::Bus &csr() { return csr_; }
    hwbus::Bus &msr() { return msr_; }
    // AArch64 system registers, keyed by their MRS encoding (op0 << 14 | op1 << 11 | CRn << 7 |
    // CRm << 3 | op2), for the ArmLib reads.
    hwbus::Bus &sysreg() { return sysreg_; }
    void set_cpuid(std::function<CpuidResult(std::uint32_t leaf, std::uint32_t subleaf)> fn);
    CpuidResult cpuid(std::uint32_t leaf, std::uint32_t subleaf) const;
    // Time-stamp counter frequency in Hz (0 models a counter the timer library cannot calibrate).
    void set_tsc_frequency(std::uint64_t hz) { tsc_hz_ = hz; }
    std::uint64_t tsc_frequency() const { return tsc_hz_; }
    std::uint32_t cpu_count() const { return cpu_count_; }
    void set_cpu_count(std::uint32_t n) { cpu_count_ = n; }

    // The BMC behind the code base's IPMI interface; nullptr means no BMC (no protocol or PPI).
    void attach_bmc(IpmiEndpoint *bmc) { bmc_ = bmc; }
    IpmiEndpoint *bmc() const { return bmc_; }

    // --- PCD database (uefi_host/pcd.h).
    PcdView &pcd();

    // --- Variable store (uefi_host/variables.h).
    VariableView &variables();

    // --- Performance measurements of this boot (uefi_host/performance.h).
    PerformanceView &performance();

    // --- HOB list capacity, seeded GUID HOBs and boot mode at the next boot (uefi_host/pei.h).
    PeiView &pei();

    // --- Faults the host firmware shows on demand (uefi_host/fault.h): arm_fault replaces the
    // site's setting (Fault::None(site) clears it), fault() reads it. Tests arm them through
    // ScopedFault, which puts the previous setting back.
    void arm_fault(const Fault &fault);
    Fault fault(FaultSite site) const;

    // --- The text console, the PEI text screen and the graphics console (uefi_host/console.h).
    ConsoleView &console();

    // --- Device models: called each time a boot enters a phase, after the phase's own services are
    // installed, so a model can publish its handles (block devices appear in DXE).
    void on_phase_entry(std::function<void(Phase)> hook) { phase_hooks_.push_back(std::move(hook)); }
    // The DXE handle database, as a device's driver fills it (uefi_host/dxe.h).
    DxeView &dxe();

    // --- The boot manager's boot options (uefi_host/boot_options.h).
    BootOptionsView &boot_options();

    // --- The reference code's system information and host data (uefi_host/reference_code.h).
    ReferenceCodeView &reference_code();

    // --- Resets asked for through ResetSystem (uefi_host/resets.h).
    ResetView &resets();

    // --- SMM: SMI sources, SMM processors, platform SMM services (uefi_host/smm.h).
    SmmView &smm();

    // --- The code base's firmware version table (uefi_host/firmware_versions.h).
    FirmwareVersionsView &firmware_versions();

    // --- The processor's random-number instruction (uefi_host/rdrand.h).
    RdrandView &rdrand();

    // --- Debug log and failed assertions (uefi_host/debug.h).
    DebugView &debug();

    // --- Firmware images (uefi_host/images.h).
    ImageView &images();

    // --- Phases. boot() = power_on + run_pei + run_dxe + run_smm + ready_to_boot.
    void boot();
    // Starts a boot: fresh PCD values, HOB list, protocol and PPI databases, events; keeps
    // non-volatile variables and the board. Phase becomes Pei.
    void power_on();
    void run_pei();
    void run_dxe();
    void run_smm();
    void ready_to_boot();
    void exit_boot_services();
    // Ends the current boot (images unloaded); the next power_on() starts the next boot.
    void reboot();
    // Moves to a phase without running images, so a test can call library code as a module of
    // that phase would (the phase's tables and globals are set up).
    void enter_phase(Phase phase);
    Phase phase() const { return phase_; }
    unsigned boot_count() const { return boot_count_; }

    struct Impl;
    Impl &impl() { return *impl_; }

  private:
    void run_phase_hooks(Phase phase);

    hwbus::Bus io_{"io"};
    hwbus::Bus mmio_{"mmio"};
    hwbus::Bus pci_{"pci"};
    hwbus::Bus csr_{"csr"};
    hwbus::Bus msr_{"msr"};
    hwbus::Bus sysreg_{"sysreg"};
    std::function<CpuidResult(std::uint32_t, std::uint32_t)> cpuid_;
    std::uint64_t tsc_hz_ = 2'000'000'000ULL;
    std::uint32_t cpu_count_ = 4;
    IpmiEndpoint *bmc_ = nullptr;
    std::array<Fault, kFaultSites> faults_ = DisarmedFaults();
    std::vector<std::function<void(Phase)>> phase_hooks_;
    Phase phase_ = Phase::Off;
    unsigned boot_count_ = 0;
    std::unique_ptr<Impl> impl_;
};

// Equality and formatting of GUIDs for host code and tests.
bool guid_equal(const EFI_GUID &a, const EFI_GUID &b);
std::string guid_text(const EFI_GUID &g);

}  // namespace uefi_host

#endif
