// BaseMemoryLib.
#include <Library/BaseMemoryLib.h>

#include <cstring>

VOID *EFIAPI CopyMem(OUT VOID *DestinationBuffer, IN CONST VOID *SourceBuffer, IN UINTN Length) {
    if (Length != 0) {
        std::memmove(DestinationBuffer, SourceBuffer, Length);
    }
    return DestinationBuffer;
}

namespace {

// A large zero fill leaves 4 KiB pieces that already read zero untouched: the result is the same,
// and memory the machine maps sparsely (the NV memory) keeps no host pages for untouched zeros.
constexpr UINTN kSparseFillThreshold = 1u << 20;
constexpr UINTN kSparsePiece = 4096;

// The C library's compare: many times the speed of a word loop, and of any loop the sanitizers
// instrument (a boot scans GiBs of NV memory here).
bool PieceIsZero(const UINT8 *p, UINTN n) {
    static const UINT8 kZeros[kSparsePiece] = {};
    return std::memcmp(p, kZeros, n) == 0;
}

}  // namespace

VOID *EFIAPI SetMem(OUT VOID *Buffer, IN UINTN Length, IN UINT8 Value) {
    if (Length == 0) {
        return Buffer;
    }
    if (Value != 0 || Length < kSparseFillThreshold) {
        std::memset(Buffer, Value, Length);
        return Buffer;
    }
    auto *p = static_cast<UINT8 *>(Buffer);
    for (UINTN done = 0; done < Length; done += kSparsePiece) {
        UINTN n = Length - done < kSparsePiece ? Length - done : kSparsePiece;
        if (!PieceIsZero(p + done, n)) {
            std::memset(p + done, 0, n);
        }
    }
    return Buffer;
}

VOID *EFIAPI SetMem16(OUT VOID *Buffer, IN UINTN Length, IN UINT16 Value) {
    auto *p = static_cast<UINT8 *>(Buffer);
    for (UINTN i = 0; i + 1 < Length; i += 2) {
        std::memcpy(p + i, &Value, sizeof(Value));
    }
    return Buffer;
}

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
            return static_cast<INTN>(a[i]) - static_cast<INTN>(b[i]);
        }
    }
    return 0;
}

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
