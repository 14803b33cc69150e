// State of the SMM core: the SMM system table, its handle database, the SMI handlers by source and
// the cache flushes the processors ran. Private to platform/uefi.
#ifndef UEFI_HOST_CORE_SMM_SMM_CORE_H
#define UEFI_HOST_CORE_SMM_SMM_CORE_H

#include "Core/Common/protocol_database.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace uefi_host {

struct SmmCore {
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
    std::mutex cache_flush_lock;
    std::vector<std::uint32_t> cache_flushes;

    // A processor ran WBINVD.
    void RecordCacheFlush(std::uint32_t cpu);
    // A new boot: no handles, handlers or flushes.
    void Reset();
};

}  // namespace uefi_host

#endif
