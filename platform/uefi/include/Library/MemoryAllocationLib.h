// Pool and page allocation through the current phase's services.
#ifndef UEFI_HOST_MEMORY_ALLOCATION_LIB_H
#define UEFI_HOST_MEMORY_ALLOCATION_LIB_H

#include <Uefi/UefiBaseType.h>

// Hands out pool by byte count and pages by page count. A pool buffer goes back through FreePool,
// a page buffer through FreePages, which needs the page count again, so the caller must keep it.
VOID *EFIAPI AllocatePool(IN UINTN AllocationSize);
VOID *EFIAPI AllocateZeroPool(IN UINTN AllocationSize);
VOID *EFIAPI AllocateCopyPool(IN UINTN AllocationSize, IN CONST VOID *Buffer);
VOID *EFIAPI AllocateReservedPool(IN UINTN AllocationSize);
VOID *EFIAPI AllocateReservedZeroPool(IN UINTN AllocationSize);
VOID EFIAPI FreePool(IN VOID *Buffer);
VOID *EFIAPI AllocatePages(IN UINTN Pages);
VOID *EFIAPI AllocateReservedPages(IN UINTN Pages);
VOID *EFIAPI AllocateAlignedPages(IN UINTN Pages, IN UINTN Alignment);
VOID EFIAPI FreePages(IN VOID *Buffer, IN UINTN Pages);

#endif
