// BaseMemoryLib.
#include <Library/BaseMemoryLib.h>

#include <cstring>

// memmove lets the two buffers overlap. The length check keeps null pointers away from it when
// there is nothing to copy.
VOID *EFIAPI CopyMem(OUT VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length) {
    if (Length != 0) {
        std::memmove(DestinationBuffer, SourceBuffer, Length);
    }
    return DestinationBuffer;
}

VOID *EFIAPI SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value) {
    if (Length != 0) {
        std::memset(Buffer, Value, Length);
    }
    return Buffer;
}

// Length counts bytes, not values: 6 writes three values. Only whole values are written, so with 5
// the last byte stays as it was. memcpy allows a buffer that is not 2-byte aligned.
VOID *EFIAPI SetMem16(OUT VOID *Buffer, IN UINTN Length, IN UINT16 Value) {
    auto *p = static_cast<UINT8 *>(Buffer);
    for (UINTN i = 0; i + 1 < Length; i += 2) {
        std::memcpy(p + i, &Value, sizeof(Value));
    }
    return Buffer;
}

// As SetMem16 with 4-byte steps: a Length of 10 writes at offsets 0 and 4 and leaves bytes 8 and
// 9.
VOID *EFIAPI SetMem32(OUT VOID *Buffer, IN UINTN Length, IN UINT32 Value) {
    auto *p = static_cast<UINT8 *>(Buffer);
    for (UINTN i = 0; i + 3 < Length; i += 4) {
        std::memcpy(p + i, &Value, sizeof(Value));
    }
    return Buffer;
}

VOID *EFIAPI ZeroMem(OUT VOID *Buffer, IN UINTN Length) {
    return SetMem(Buffer, Length, 0);
}

INTN EFIAPI CompareMem(IN CONST VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length) {
    if (Length == 0) {
        return 0;
    }
    const auto *a = static_cast<const UINT8 *>(DestinationBuffer);
    const auto *b = static_cast<const UINT8 *>(SourceBuffer);
    for (UINTN i = 0; i < Length; ++i) {
        if (a[i] != b[i]) {
            // Both bytes are widened before the subtraction, so the sign is right: 0x01 against
            // 0xFF gives -254.
            return static_cast<INTN>(a[i]) - static_cast<INTN>(b[i]);
        }
    }
    return 0;
}

// TRUE means equal, the opposite sense to CompareMem, where equal is 0.
BOOLEAN EFIAPI CompareGuid(IN CONST GUID *Guid1, IN CONST GUID *Guid2) {
    return std::memcmp(Guid1, Guid2, sizeof(GUID)) == 0 ? TRUE : FALSE;
}

GUID *EFIAPI CopyGuid(OUT GUID *DestinationGuid, IN CONST GUID *SourceGuid) {
    std::memcpy(DestinationGuid, SourceGuid, sizeof(GUID));
    return DestinationGuid;
}

BOOLEAN EFIAPI IsZeroGuid(IN CONST GUID *Guid) {
    static const GUID zero = {};
    return CompareGuid(Guid, &zero);
}
