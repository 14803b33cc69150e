// Harness view of SMM as the board drives it: the SMIs its sources raise (software, GPI, power
// button, sleep entry) for the chipset's dispatchers, the SMM processors, and the platform SMM
// services a device model brings up once the SMM drivers ran. The SMM core (private to
// platform/uefi) keeps the state behind it.
#ifndef UEFI_HOST_SMM_H
#define UEFI_HOST_SMM_H

#include <PiSmm.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace uefi_host {

class SmmView {
  public:
    SmmView(const SmmView &) = delete;
    SmmView &operator=(const SmmView &) = delete;

    // Software SMIs raised by the board (port 0xB2), queued for the SMM core's dispatch. Each value
    // is kept here and dispatched to the software-SMI handlers; one raised while an SMI runs (or
    // while SMM drivers run) waits for that one's end.
    virtual void raise_software(std::uint8_t value) = 0;
    virtual const std::vector<std::uint8_t> &pending_software() const = 0;

    // A GPI SMI raised by the board (a pad latched its GPI SMI status): the SMM core runs the GPI
    // handlers whose status bit is set and clears those bits. Nothing runs outside SMM's life.
    virtual void raise_gpi() = 0;
    // The power button's SMI and a trapped sleep entry (type as in PM1_CNT SLP_TYP, 7 = S5): the
    // handlers run; after the sleep-entry handlers return, complete() finishes the entry (unless the
    // machine went off meanwhile).
    virtual void raise_power_button() = 0;
    virtual void raise_sx(unsigned sleep_type, std::function<void()> complete) = 0;

    // SMM processors: a power-off or reset stops every processor thread at its next step (a delay
    // or a halt); the caller's own thread goes on. Cleared when the next boot starts.
    virtual void stop_processors() = 0;
    virtual bool processors_stopped() const = 0;
    // Waits (in virtual time) until no SMM processor runs a job, halted ones aside.
    virtual void wait_processors_idle() = 0;
    // Processors that executed HLT in SMM this boot, ascending.
    virtual std::vector<std::uint32_t> halted_processors() const = 0;
    // Processors that ran WBINVD this boot, in order.
    virtual std::vector<std::uint32_t> cache_flushes() const = 0;

    // Platform SMM services that come up after the SMM drivers' entry points ran (run_smm()).
    virtual void on_drivers_ran(std::function<void()> hook) = 0;
    // Installs a protocol in the SMM handle database as a device's driver would.
    virtual EFI_STATUS install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) = 0;

  protected:
    SmmView() = default;
    ~SmmView() = default;
};

}  // namespace uefi_host

#endif
