// MemoryAllocationLib: pool and pages from the phase's allocator (all phases share the machine's
// tracked host memory, released when the machine reboots).
#include "Host/host_memory.h"

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include <cstring>

// Forwards pool and page requests to the current memory tracker, which also decides whether a
// pointer may be freed. The zeroing and copying forms add their work on top of AllocatePool, and
// the reserved forms are plain aliases, so no separate memory type is recorded.
VOID *EFIAPI AllocatePool(IN UINTN AllocationSize) {
    return uefi_host::CurrentMemory().AllocPool(AllocationSize);
}

VOID *EFIAPI AllocateZeroPool(IN UINTN AllocationSize) {
    void *p = AllocatePool(AllocationSize);
    if (p != nullptr && AllocationSize != 0) {
        std::memset(p, 0, AllocationSize);
    }
    return p;
}

VOID *EFIAPI AllocateCopyPool(IN UINTN AllocationSize, IN CONST VOID *Buffer) {
    void *p = AllocatePool(AllocationSize);
    // A failed allocation is passed on as null, and for size 0 Buffer is not read.
    if (p != nullptr && AllocationSize != 0) {
        std::memcpy(p, Buffer, AllocationSize);
    }
    return p;
}

VOID *EFIAPI AllocateReservedPool(IN UINTN AllocationSize) {
    return AllocatePool(AllocationSize);
}

VOID *EFIAPI AllocateReservedZeroPool(IN UINTN AllocationSize) {
    return AllocateZeroPool(AllocationSize);
}

VOID EFIAPI FreePool(IN VOID *Buffer) {
    if (!uefi_host::CurrentMemory().FreePool(Buffer)) {
        DebugAssert(__FILE__, __LINE__, "FreePool of a buffer not from the pool");
    }
}

VOID *EFIAPI AllocatePages(IN UINTN Pages) {
    return uefi_host::CurrentMemory().AllocPages(Pages);
}

VOID *EFIAPI AllocateReservedPages(IN UINTN Pages) {
    return AllocatePages(Pages);
}

VOID *EFIAPI AllocateAlignedPages(IN UINTN Pages, IN UINTN Alignment) {
    // No extra alignment is arranged, so a request above one page is refused instead of being met
    // by chance: 4096 is accepted, 8192 returns null.
    if (Alignment > EFI_PAGE_SIZE) {
        return nullptr;
    }
    return AllocatePages(Pages);
}

// The page count is ignored: the tracker is given only the address, so a caller cannot release
// part of an allocation through the count.
VOID EFIAPI FreePages(IN VOID *Buffer, IN UINTN) {
    if (!uefi_host::CurrentMemory().FreePages(Buffer)) {
        DebugAssert(__FILE__, __LINE__, "FreePages of pages not allocated");
    }
}
