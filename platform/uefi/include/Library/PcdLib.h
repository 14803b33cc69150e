// Platform configuration database access. A package declares each PCD it uses as
//   #define _PCD_TOKEN_<Name> <token number>
//   #define _PCD_GUID_<Name>  <token-space GUID variable>
// and reads it with PcdGet32(<Name>), as the build tools' generated names would. The *Ex forms name
// the token space themselves. Dynamic PCDs without a token space share one token-number space.
#ifndef UEFI_HOST_PCD_LIB_H
#define UEFI_HOST_PCD_LIB_H

#include <Uefi/UefiBaseType.h>

// Maps a PCD name to its token number and token-space GUID by pasting the name onto two prefixes,
// then calls the accessor of the chosen width. PcdGet32(PcdPerformanceLibraryPropertyMask), for
// one, becomes LibPcdGetEx32(&gEfiMdePkgTokenSpaceGuid, 0x00000009). Both defines must be visible
// where a get or set macro is used, or the pasted name is an undeclared identifier. The caller
// picks the width, since nothing here ties a name to its type.
#define PcdToken(TokenName) _PCD_TOKEN_##TokenName
#define PcdGet8(TokenName) LibPcdGetEx8(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName)
#define PcdGet16(TokenName) LibPcdGetEx16(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName)
#define PcdGet32(TokenName) LibPcdGetEx32(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName)
#define PcdGet64(TokenName) LibPcdGetEx64(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName)
#define PcdGetBool(TokenName) LibPcdGetExBool(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName)
// Yields only a pointer; LibPcdGetExSize with the same GUID and token number gives the length of
// the data.
#define PcdGetPtr(TokenName) LibPcdGetExPtr(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName)
// Value passes through a UINT8 parameter, so 0x1FF would arrive as 0xFF; choose the width that
// holds the value. Failure shows only in the returned status.
#define PcdSet8S(TokenName, Value) LibPcdSetEx8S(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName, (Value))
#define PcdSet16S(TokenName, Value) LibPcdSetEx16S(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName, (Value))
#define PcdSet32S(TokenName, Value) LibPcdSetEx32S(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName, (Value))
#define PcdSet64S(TokenName, Value) LibPcdSetEx64S(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName, (Value))
#define PcdSetBoolS(TokenName, Value) \
    LibPcdSetExBoolS(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName, (Value))
// SizeOfBuffer is a UINTN pointer that the call may write through, so pass the address of a
// variable, not a sizeof expression.
#define PcdSetPtrS(TokenName, SizeOfBuffer, Buffer) \
    LibPcdSetExPtrS(&_PCD_GUID_##TokenName, _PCD_TOKEN_##TokenName, (SizeOfBuffer), (Buffer))

// These forms take no GUID, so a token number that is only unique within its own token space must
// go through the Ex forms instead.
UINT8 EFIAPI LibPcdGet8(IN UINTN TokenNumber);
UINT16 EFIAPI LibPcdGet16(IN UINTN TokenNumber);
UINT32 EFIAPI LibPcdGet32(IN UINTN TokenNumber);
UINT64 EFIAPI LibPcdGet64(IN UINTN TokenNumber);
BOOLEAN EFIAPI LibPcdGetBool(IN UINTN TokenNumber);
VOID *EFIAPI LibPcdGetPtr(IN UINTN TokenNumber);
UINTN EFIAPI LibPcdGetSize(IN UINTN TokenNumber);
RETURN_STATUS EFIAPI LibPcdSet8S(IN UINTN TokenNumber, IN UINT8 Value);
RETURN_STATUS EFIAPI LibPcdSet32S(IN UINTN TokenNumber, IN UINT32 Value);
RETURN_STATUS EFIAPI LibPcdSet64S(IN UINTN TokenNumber, IN UINT64 Value);
RETURN_STATUS EFIAPI LibPcdSetBoolS(IN UINTN TokenNumber, IN BOOLEAN Value);

UINT8 EFIAPI LibPcdGetEx8(IN CONST GUID *Guid, IN UINTN TokenNumber);
UINT16 EFIAPI LibPcdGetEx16(IN CONST GUID *Guid, IN UINTN TokenNumber);
UINT32 EFIAPI LibPcdGetEx32(IN CONST GUID *Guid, IN UINTN TokenNumber);
UINT64 EFIAPI LibPcdGetEx64(IN CONST GUID *Guid, IN UINTN TokenNumber);
BOOLEAN EFIAPI LibPcdGetExBool(IN CONST GUID *Guid, IN UINTN TokenNumber);
VOID *EFIAPI LibPcdGetExPtr(IN CONST GUID *Guid, IN UINTN TokenNumber);
UINTN EFIAPI LibPcdGetExSize(IN CONST GUID *Guid, IN UINTN TokenNumber);
RETURN_STATUS EFIAPI LibPcdSetEx8S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT8 Value);
RETURN_STATUS EFIAPI LibPcdSetEx16S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT16 Value);
RETURN_STATUS EFIAPI LibPcdSetEx32S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT32 Value);
RETURN_STATUS EFIAPI LibPcdSetEx64S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT64 Value);
RETURN_STATUS EFIAPI LibPcdSetExBoolS(IN CONST GUID *Guid, IN UINTN TokenNumber, IN BOOLEAN Value);
RETURN_STATUS EFIAPI LibPcdSetExPtrS(IN CONST GUID *Guid, IN UINTN TokenNumber, IN OUT UINTN *SizeOfBuffer,
                                     IN VOID *Buffer);

#endif
