// SMM core skeleton: the SMM system table with its own protocol database, pool, SMI handler
// registry and CPU I/O. A procedure started on an application processor runs on a thread of its
// own that names that processor (Core/Smm/processors.cpp); the dispatch of SMIs to registered handlers
// is SmiManage's.
#include "Core/Smm/smm_core.h"
#include "Core/Common/protocol_services.h"
#include "Core/Smm/processors.h"
#include "Host/host_memory.h"

#include <Library/IoLib.h>
#include <uefi_host/platform.h>

#include <algorithm>
#include <cstring>

#include "vclock/clock.h"

namespace uefi_host {

namespace {

// Supplies the functions behind the SMM system table and the state they work on. InitSmst wires
// them into the table; each then finds its target at call time through CurrentSmm(),
// CurrentMemory() or Platform::current(), as the table's C signatures leave no room for an owner.
// SMI handlers live in one list that registration extends, unregistration marks and SmiManage
// walks. Processor starts are checked here and handed to StartupThisAp, whose threads are told
// apart by a thread-local number.
ProtocolDatabase &SmmProtocols() {
    return CurrentSmm().db;
}

using SmmProtocolServices = ProtocolServices<SmmProtocols>;

// One copy per thread, because jobs run side by side: with a shared variable, starting a second
// processor would change the number the first one reads.
thread_local UINTN tCurrentProcessor = 0;

EFI_STATUS EFIAPI SmmInstallConfigurationTable(IN CONST EFI_SMM_SYSTEM_TABLE2 *, IN CONST EFI_GUID *,
                                               IN VOID *, IN UINTN) {
    return EFI_UNSUPPORTED;
}

// The width is the base-2 logarithm of the access size: SMM_IO_UINT32 is 2, so 1 << 2 gives 4
// bytes. A write hands its value back unchanged, and CpuIo ignores it.
UINT64 IoAccess(bool memory, bool write, EFI_SMM_IO_WIDTH width, UINT64 address, UINT64 value) {
    auto &p = Platform::current();
    hwbus::Bus &bus = memory ? p.mmio() : p.io();
    unsigned bytes = 1u << static_cast<unsigned>(width);
    if (write) {
        bus.write(address, bytes, value);
        return value;
    }
    return bus.read(address, bytes);
}

EFI_STATUS CpuIo(bool memory, bool write, EFI_SMM_IO_WIDTH Width, UINT64 Address, UINTN Count, VOID *Buffer) {
    // Port accesses stop at 32 bits, so the 64-bit width is accepted for memory only. The upper
    // bound also keeps the byte count at 8 or less, the size of the value that memcpy fills below.
    if (Buffer == nullptr || Width > SMM_IO_UINT64 || (!memory && Width == SMM_IO_UINT64)) {
        return EFI_INVALID_PARAMETER;
    }
    unsigned bytes = 1u << static_cast<unsigned>(Width);
    auto *data = static_cast<UINT8 *>(Buffer);
    for (UINTN i = 0; i < Count; ++i) {
        // Cleared each round so that the bytes above a narrow access are zero. The copies by
        // memcpy allow a buffer that is not aligned to the width.
        UINT64 value = 0;
        if (write) {
            std::memcpy(&value, data + i * bytes, bytes);
        }
        // Memory addresses advance with the buffer while a port stays put. Three 16-bit reads at
        // 0x1000 touch 0x1000, 0x1002 and 0x1004 in memory, but port 0x1000 three times. A count
        // of zero succeeds without any access.
        value = IoAccess(memory, write, Width, Address + (memory ? i * bytes : 0), value);
        if (!write) {
            std::memcpy(data + i * bytes, &value, bytes);
        }
    }
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmMemRead(IN CONST EFI_SMM_CPU_IO2_PROTOCOL *, IN EFI_SMM_IO_WIDTH Width,
                             IN UINT64 Address, IN UINTN Count, IN OUT VOID *Buffer) {
    return CpuIo(true, false, Width, Address, Count, Buffer);
}

EFI_STATUS EFIAPI SmmMemWrite(IN CONST EFI_SMM_CPU_IO2_PROTOCOL *, IN EFI_SMM_IO_WIDTH Width,
                              IN UINT64 Address, IN UINTN Count, IN OUT VOID *Buffer) {
    return CpuIo(true, true, Width, Address, Count, Buffer);
}

EFI_STATUS EFIAPI SmmIoRead(IN CONST EFI_SMM_CPU_IO2_PROTOCOL *, IN EFI_SMM_IO_WIDTH Width, IN UINT64 Address,
                            IN UINTN Count, IN OUT VOID *Buffer) {
    return CpuIo(false, false, Width, Address, Count, Buffer);
}

EFI_STATUS EFIAPI SmmIoWrite(IN CONST EFI_SMM_CPU_IO2_PROTOCOL *, IN EFI_SMM_IO_WIDTH Width,
                             IN UINT64 Address, IN UINTN Count, IN OUT VOID *Buffer) {
    return CpuIo(false, true, Width, Address, Count, Buffer);
}

EFI_STATUS EFIAPI SmmAllocatePool(IN EFI_MEMORY_TYPE PoolType, IN UINTN Size, OUT VOID **Buffer) {
    // The pool type is only checked for range; it has no influence on where the memory comes from.
    if (Buffer == nullptr || PoolType >= EfiMaxMemoryType) {
        return EFI_INVALID_PARAMETER;
    }
    *Buffer = CurrentMemory().AllocPool(Size);
    return *Buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI SmmFreePool(IN VOID *Buffer) {
    return CurrentMemory().FreePool(Buffer) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI SmmAllocatePages(IN EFI_ALLOCATE_TYPE Type, IN EFI_MEMORY_TYPE, IN UINTN Pages,
                                   IN OUT EFI_PHYSICAL_ADDRESS *Memory) {
    // A caller cannot choose the address, since AllocPages picks the place itself.
    if (Memory == nullptr || Type == AllocateAddress) {
        return EFI_INVALID_PARAMETER;
    }
    void *p = CurrentMemory().AllocPages(Pages);
    if (p == nullptr) {
        return EFI_OUT_OF_RESOURCES;
    }
    *Memory = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(p);
    return EFI_SUCCESS;
}

// The block is found by its start address alone; the page count is not used.
EFI_STATUS EFIAPI SmmFreePages(IN EFI_PHYSICAL_ADDRESS Memory, IN UINTN) {
    return CurrentMemory().FreePages(reinterpret_cast<void *>(Memory)) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// With four processors and 0 executing, 1 to 3 are accepted. The range check matters further down,
// where the processor records grow to fit whatever index they are given. EFI_SUCCESS means that
// the job started, not that it ended, so ProcArguments must stay valid until it has. A halted
// processor gives EFI_NOT_READY.
EFI_STATUS EFIAPI SmmStartupThisAp(IN EFI_AP_PROCEDURE Procedure, IN UINTN CpuNumber,
                                   IN OUT VOID *ProcArguments) {
    SmmCore &smm = CurrentSmm();
    if (Procedure == nullptr || CpuNumber >= smm.smst.NumberOfCpus ||
        CpuNumber == smm.smst.CurrentlyExecutingCpu) {
        return EFI_INVALID_PARAMETER;
    }
    return StartupThisAp(Procedure, CpuNumber, ProcArguments);
}

EFI_STATUS EFIAPI SmmRegisterProtocolNotify(IN CONST EFI_GUID *Protocol, IN EFI_SMM_NOTIFY_FN Function,
                                            OUT VOID **Registration) {
    if (Protocol == nullptr || Function == nullptr || Registration == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *Registration = CurrentSmm().db.AddNotify(*Protocol, nullptr, Function);
    return EFI_SUCCESS;
}

// A null HandlerType selects the handlers registered without a type, not all of them.
// EFI_NOT_FOUND stands both for no match and for every matching handler having failed.
EFI_STATUS EFIAPI SmiManage(IN CONST EFI_GUID *HandlerType, IN CONST VOID *Context, IN OUT VOID *CommBuffer,
                            IN OUT UINTN *CommBufferSize) {
    SmmCore &smm = CurrentSmm();
    // Collected first, so that a handler registering another one does not disturb the walk. The
    // pointers hold because unregistering leaves the records in place until Reset.
    std::vector<SmmCore::SmiHandler *> due;
    for (auto &h : smm.smi_handlers) {
        bool match =
            HandlerType == nullptr ? !h->has_type : (h->has_type && guid_equal(h->type, *HandlerType));
        if (!h->removed && match) {
            due.push_back(h.get());
        }
    }
    if (due.empty()) {
        return EFI_NOT_FOUND;
    }
    EFI_STATUS result = EFI_NOT_FOUND;
    for (auto *h : due) {
        // All handlers share the caller's buffer and size pointer, so each sees what the previous
        // one wrote.
        EFI_STATUS status = h->handler(h, Context, CommBuffer, CommBufferSize);
        if (!EFI_ERROR(status)) {
            // One success is enough and is not taken back: a success followed by an error still
            // returns EFI_SUCCESS. The remaining handlers run either way.
            result = EFI_SUCCESS;
        }
    }
    return result;
}

EFI_STATUS EFIAPI SmiHandlerRegister(IN EFI_SMM_HANDLER_ENTRY_POINT2 Handler, IN CONST EFI_GUID *HandlerType,
                                     OUT EFI_HANDLE *DispatchHandle) {
    if (Handler == nullptr || DispatchHandle == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    auto h = std::make_unique<SmmCore::SmiHandler>();
    h->handler = Handler;
    // Kept apart from the GUID because a handler without a type leaves that field unset, and
    // SmiManage has to tell the two kinds apart.
    h->has_type = HandlerType != nullptr;
    if (HandlerType != nullptr) {
        h->type = *HandlerType;
    }
    *DispatchHandle = h.get();
    CurrentSmm().smi_handlers.push_back(std::move(h));
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmiHandlerUnRegister(IN EFI_HANDLE DispatchHandle) {
    for (auto &h : CurrentSmm().smi_handlers) {
        if (h.get() == DispatchHandle && !h->removed) {
            // Only marked, as SmiManage may be holding a pointer to this record while its handler
            // unregisters itself.
            h->removed = true;
            return EFI_SUCCESS;
        }
    }
    return EFI_INVALID_PARAMETER;
}

}  // namespace

UINTN CurrentProcessor() {
    return tCurrentProcessor;
}

// Affects the calling thread only, so a processor's thread has to call it itself, before its job
// runs.
void SetCurrentProcessor(UINTN cpu) {
    tCurrentProcessor = cpu;
}

// Destroys the handler records, so every handle given out earlier dangles afterwards, and no
// handler may still be running.
void SmmCore::Reset() {
    db.Clear();
    smi_handlers.clear();
    gpi_handlers.clear();
    source_handlers.clear();
    std::lock_guard<std::mutex> lock(cache_flush_lock);
    flushes.clear();
}

void SmmCore::RecordCacheFlush(std::uint32_t cpu) {
    // Processors run on separate threads and may record flushes at the same moment. Repeats are
    // kept, in order of arrival.
    std::lock_guard<std::mutex> lock(cache_flush_lock);
    flushes.push_back(cpu);
}

void InitSmst(SmmCore &smm, std::uint32_t cpu_count) {
    EFI_SMM_SYSTEM_TABLE2 &smst = smm.smst;
    // Static because the table keeps only a pointer to it.
    static CHAR16 vendor[] = u"Host firmware";
    smst.Hdr.Signature = SMM_SMST_SIGNATURE;
    // Major revision in the upper half, minor in the lower: 1 and 70 give 0x00010046.
    smst.Hdr.Revision = (1u << 16) | 70u;
    smst.Hdr.HeaderSize = sizeof(EFI_SMM_SYSTEM_TABLE2);
    smst.SmmFirmwareVendor = vendor;
    smst.SmmFirmwareRevision = 0x00010000;
    smst.SmmInstallConfigurationTable = SmmInstallConfigurationTable;
    smst.SmmIo.Mem.Read = SmmMemRead;
    smst.SmmIo.Mem.Write = SmmMemWrite;
    smst.SmmIo.Io.Read = SmmIoRead;
    smst.SmmIo.Io.Write = SmmIoWrite;
    smst.SmmAllocatePool = SmmAllocatePool;
    smst.SmmFreePool = SmmFreePool;
    smst.SmmAllocatePages = SmmAllocatePages;
    smst.SmmFreePages = SmmFreePages;
    smst.SmmStartupThisAp = SmmStartupThisAp;
    // RunSmi runs each SMI on this processor, and SmmStartupThisAp refuses to start it.
    smst.CurrentlyExecutingCpu = 0;
    smst.NumberOfCpus = cpu_count;
    smst.SmmInstallProtocolInterface = SmmProtocolServices::Install;
    smst.SmmUninstallProtocolInterface = SmmProtocolServices::Uninstall;
    smst.SmmHandleProtocol = SmmProtocolServices::HandleProtocol;
    smst.SmmRegisterProtocolNotify = SmmRegisterProtocolNotify;
    smst.SmmLocateHandle = SmmProtocolServices::LocateHandle;
    smst.SmmLocateProtocol = SmmProtocolServices::LocateProtocol;
    smst.SmiManage = SmiManage;
    smst.SmiHandlerRegister = SmiHandlerRegister;
    smst.SmiHandlerUnRegister = SmiHandlerUnRegister;
}

void SmmCore::DriversRan() {
    // A hook must not add to this list, as it is being walked while the hook runs.
    for (auto &hook : drivers_ran_) {
        hook();
    }
}

EFI_STATUS SmmCore::install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) {
    return db.Install(handle, guid, iface);
}

}  // namespace uefi_host
