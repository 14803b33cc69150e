// State of the SMM core: the SMM system table, its handle database, the SMI handlers by source, the
// cache flushes the processors ran, the software SMIs the board raised and the platform services
// that come up once the SMM drivers ran. The board, device models and tests reach it through
// SmmView. Private to platform/uefi.
#ifndef UEFI_HOST_CORE_SMM_SMM_CORE_H
#define UEFI_HOST_CORE_SMM_SMM_CORE_H

#include <uefi_host/smm.h>

#include "Core/Common/protocol_database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace uefi_host {

class Platform;
enum class Phase;

struct SmmCore final : SmmView {
    explicit SmmCore(Platform &platform) : platform_(platform) {}

    void raise_software(std::uint8_t value) override;
    const std::vector<std::uint8_t> &pending_software() const override { return pending_software_; }
    void raise_gpi() override;
    void raise_power_button() override;
    void raise_sx(unsigned sleep_type, std::function<void()> complete) override;
    void stop_processors() override;
    bool processors_stopped() const override;
    void wait_processors_idle() override;
    std::vector<std::uint32_t> halted_processors() const override;
    std::vector<std::uint32_t> cache_flushes() const override;
    void on_drivers_ran(std::function<void()> hook) override { drivers_ran_.push_back(std::move(hook)); }
    EFI_STATUS install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) override;

    // The SMM drivers' entry points ran: the platform services come up.
    void DriversRan();

    ProtocolDatabase db;
    EFI_SMM_SYSTEM_TABLE2 smst{};

    struct SmiHandler {
        EFI_SMM_HANDLER_ENTRY_POINT2 handler;
        bool has_type;
        EFI_GUID type;
        bool removed = false;
    };
    std::vector<std::unique_ptr<SmiHandler>> smi_handlers;
    struct GpiHandler {
        EFI_SMM_HANDLER_ENTRY_POINT2 handler;
        UINTN gpi;
        bool removed = false;
    };
    std::vector<std::unique_ptr<GpiHandler>> gpi_handlers;
    // Software-SMI, power-button and sleep-entry handlers with their register context.
    enum class SmiSource { Software, PowerButton, Sx };
    struct SourceHandler {
        SmiSource source;
        EFI_SMM_HANDLER_ENTRY_POINT2 handler;
        UINT64 context[2];
        bool removed = false;
    };
    std::vector<std::unique_ptr<SourceHandler>> source_handlers;

    // Processors that ran WBINVD, in order (application processors run on their own threads).
    mutable std::mutex cache_flush_lock;
    std::vector<std::uint32_t> flushes;

    // A processor ran WBINVD.
    void RecordCacheFlush(std::uint32_t cpu);
    // A new boot: no handles, handlers or flushes.
    void Reset();

  private:
    Platform &platform_;
    // Kept for the machine's life.
    std::vector<std::uint8_t> pending_software_;
    std::vector<std::function<void()>> drivers_ran_;
};

// The running machine's SMM core.
SmmCore &CurrentSmm();

void InitSmst(SmmCore &smm, std::uint32_t cpu_count);
// The SMM dispatch protocols of the chipset for software SMIs, the power button and sleep entry.
void InstallSmmSmiSources(SmmCore &smm);
// SMM lives from its phase on, and on under the operating system; outside that life no SMI handler runs.
bool SmmAlive(Phase phase);

}  // namespace uefi_host

#endif
