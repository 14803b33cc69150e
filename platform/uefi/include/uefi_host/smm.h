// Harness view of SMM as the board drives it: the SMIs its sources raise (software, GPI, power
// button, sleep entry) for the chipset's dispatchers, the SMM processors, and the platform SMM
// services a device model brings up once the SMM drivers ran.
#ifndef UEFI_HOST_SMM_H
#define UEFI_HOST_SMM_H

#include <PiSmm.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace uefi_host {

class Platform;

class SmmView {
  public:
    explicit SmmView(Platform &platform) : platform_(&platform) {}

    // Software SMIs raised by the board (port 0xB2), queued for the SMM core's dispatch. Each value
    // is kept here and dispatched to the software-SMI handlers; one raised while an SMI runs (or
    // while SMM drivers run) waits for that one's end.
    void raise_software(std::uint8_t value);
    const std::vector<std::uint8_t> &pending_software() const;

    // A GPI SMI raised by the board (a pad latched its GPI SMI status): the SMM core runs the GPI
    // handlers whose status bit is set and clears those bits. Nothing runs outside SMM's life.
    void raise_gpi();
    // The power button's SMI and a trapped sleep entry (type as in PM1_CNT SLP_TYP, 7 = S5): the
    // handlers run; after the sleep-entry handlers return, complete() finishes the entry (unless the
    // machine went off meanwhile).
    void raise_power_button();
    void raise_sx(unsigned sleep_type, std::function<void()> complete);

    // SMM processors: a power-off or reset stops every processor thread at its next step (a delay
    // or a halt); the caller's own thread goes on. Cleared when the next boot starts.
    void stop_processors();
    bool processors_stopped() const;
    // Waits (in virtual time) until no SMM processor runs a job, halted ones aside.
    void wait_processors_idle();
    // Processors that executed HLT in SMM this boot, ascending.
    std::vector<std::uint32_t> halted_processors() const;
    // Processors that ran WBINVD this boot, in order.
    std::vector<std::uint32_t> cache_flushes() const;

    // Platform SMM services that come up after the SMM drivers' entry points ran (run_smm()).
    void on_drivers_ran(std::function<void()> hook);
    // Installs a protocol in the SMM handle database as a device's driver would.
    EFI_STATUS install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
