// Memory copy, fill and compare.
#ifndef UEFI_HOST_BASE_MEMORY_LIB_H
#define UEFI_HOST_BASE_MEMORY_LIB_H

#include <Base.h>

// Declares the raw memory primitives, whose lengths count bytes and whose fill calls take the
// length before the value, the reverse of C's memset.
VOID *EFIAPI CopyMem(OUT VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length);
VOID *EFIAPI SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value);
// Length is still in bytes and must be a multiple of 2: 8 writes four values.
VOID *EFIAPI SetMem16(OUT VOID *Buffer, IN UINTN Length, IN UINT16 Value);
VOID *EFIAPI SetMem32(OUT VOID *Buffer, IN UINTN Length, IN UINT32 Value);
VOID *EFIAPI ZeroMem(OUT VOID *Buffer, IN UINTN Length);
INTN EFIAPI CompareMem(IN CONST VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length);
BOOLEAN EFIAPI CompareGuid(IN CONST GUID *Guid1, IN CONST GUID *Guid2);
GUID *EFIAPI CopyGuid(OUT GUID *DestinationGuid, IN CONST GUID *SourceGuid);
BOOLEAN EFIAPI IsZeroGuid(IN CONST GUID *Guid);

#endif
