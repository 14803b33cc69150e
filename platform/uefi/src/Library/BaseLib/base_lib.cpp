// BaseLib: strings, unaligned access, arithmetic and the processor instructions the machine models.
#include "Core/Dxe/dxe_core.h"
#include "Core/Smm/processors.h"
#include "Core/Smm/smm_core.h"
#include "Library/DebugLib/debug_log.h"

#include <Library/BaseLib.h>
#include <uefi_host/platform.h>

#include <atomic>
#include <cstring>

// Gives firmware code host versions of string, unaligned access, arithmetic and processor helpers.
// The narrow string copies build on one another: concatenation hands the rest of its buffer to the
// plain copy, which is the bounded copy with the largest possible bound. The processor helpers do
// not execute the instructions: CPUID and MSR calls go to the current platform, a cache flush is
// recorded in the SMM state, and the interrupt calls share one flag in the DXE state. Those need a
// running machine, while the string and arithmetic helpers keep no state.
UINTN EFIAPI AsciiStrLen(IN CONST CHAR8 *String) {
    return String != nullptr ? std::strlen(String) : 0;
}

UINTN EFIAPI AsciiStrnLenS(IN CONST CHAR8 *String, IN UINTN MaxSize) {
    if (String == nullptr || MaxSize == 0) {
        return 0;
    }
    UINTN n = 0;
    // The bound is tested before the character is read, so an unterminated buffer is not read past
    // MaxSize. The result is then MaxSize itself, which AsciiStrCatS uses to detect a missing
    // terminator.
    while (n < MaxSize && String[n] != 0) {
        ++n;
    }
    return n;
}

UINTN EFIAPI AsciiStrSize(IN CONST CHAR8 *String) {
    return String != nullptr ? std::strlen(String) + 1 : 0;
}

INTN EFIAPI AsciiStrCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString) {
    return std::strcmp(FirstString, SecondString);
}

INTN EFIAPI AsciiStrnCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString, IN UINTN Length) {
    return std::strncmp(FirstString, SecondString, Length);
}

// DestMax counts the terminator and Length does not. Copying "abcdef" with Length 3 gives n = 3
// and needs a DestMax of at least 4; with 3 the destination becomes an empty string and the call
// fails, rather than cutting the text short.
RETURN_STATUS EFIAPI AsciiStrnCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source,
                                   IN UINTN Length) {
    if (Destination == nullptr || Source == nullptr || DestMax == 0) {
        return RETURN_INVALID_PARAMETER;
    }
    UINTN n = AsciiStrnLenS(Source, Length);
    if (n >= DestMax) {
        Destination[0] = 0;
        return RETURN_BUFFER_TOO_SMALL;
    }
    std::memmove(Destination, Source, n);
    // Written separately because a source cut off by Length has no terminator at that point.
    Destination[n] = 0;
    return RETURN_SUCCESS;
}

RETURN_STATUS EFIAPI AsciiStrCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source) {
    return AsciiStrnCpyS(Destination, DestMax, Source, ~UINTN{0});
}

RETURN_STATUS EFIAPI AsciiStrCatS(IN OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source) {
    if (Destination == nullptr || Source == nullptr || DestMax == 0) {
        return RETURN_INVALID_PARAMETER;
    }
    UINTN used = AsciiStrnLenS(Destination, DestMax);
    // Without a terminator inside DestMax there is no end to append at, so nothing is written.
    if (used == DestMax) {
        return RETURN_BAD_BUFFER_SIZE;
    }
    // If Source does not fit, the copy puts its terminator at the old end, so the existing text
    // survives a failed append. With "abc" in a buffer of 8, used is 3 and the copy gets 5 places:
    // four characters and the terminator.
    return AsciiStrCpyS(Destination + used, DestMax - used, Source);
}

UINTN EFIAPI StrLen(IN CONST CHAR16 *String) {
    return StrnLenS(String, ~UINTN{0});
}

UINTN EFIAPI StrnLenS(IN CONST CHAR16 *String, IN UINTN MaxSize) {
    if (String == nullptr) {
        return 0;
    }
    UINTN n = 0;
    while (n < MaxSize && String[n] != 0) {
        ++n;
    }
    return n;
}

// The size is in bytes and includes the terminator: two characters give (2 + 1) * 2 = 6.
UINTN EFIAPI StrSize(IN CONST CHAR16 *String) {
    return String != nullptr ? (StrLen(String) + 1) * sizeof(CHAR16) : 0;
}

INTN EFIAPI StrCmp(IN CONST CHAR16 *FirstString, IN CONST CHAR16 *SecondString) {
    // Testing the first string's terminator is enough: if the second ends sooner, its zero differs
    // from the first's character and stops the loop.
    while (*FirstString != 0 && *FirstString == *SecondString) {
        ++FirstString;
        ++SecondString;
    }
    return static_cast<INTN>(*FirstString) - static_cast<INTN>(*SecondString);
}

RETURN_STATUS EFIAPI StrCpyS(OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source) {
    if (Destination == nullptr || Source == nullptr || DestMax == 0) {
        return RETURN_INVALID_PARAMETER;
    }
    UINTN n = StrLen(Source);
    if (n >= DestMax) {
        Destination[0] = 0;
        return RETURN_BUFFER_TOO_SMALL;
    }
    std::memmove(Destination, Source, (n + 1) * sizeof(CHAR16));
    return RETURN_SUCCESS;
}

// The unaligned helpers copy bytes because dereferencing a misaligned pointer is undefined in C++.
UINT16 EFIAPI ReadUnaligned16(IN CONST UINT16 *Buffer) {
    UINT16 v;
    std::memcpy(&v, Buffer, sizeof(v));
    return v;
}

UINT32 EFIAPI ReadUnaligned32(IN CONST UINT32 *Buffer) {
    UINT32 v;
    std::memcpy(&v, Buffer, sizeof(v));
    return v;
}

UINT64 EFIAPI ReadUnaligned64(IN CONST UINT64 *Buffer) {
    UINT64 v;
    std::memcpy(&v, Buffer, sizeof(v));
    return v;
}

UINT16 EFIAPI WriteUnaligned16(OUT UINT16 *Buffer, IN UINT16 Value) {
    std::memcpy(Buffer, &Value, sizeof(Value));
    return Value;
}

UINT32 EFIAPI WriteUnaligned32(OUT UINT32 *Buffer, IN UINT32 Value) {
    std::memcpy(Buffer, &Value, sizeof(Value));
    return Value;
}

UINT64 EFIAPI WriteUnaligned64(OUT UINT64 *Buffer, IN UINT64 Value) {
    std::memcpy(Buffer, &Value, sizeof(Value));
    return Value;
}

// C++ leaves a shift by 64 or more undefined for a 64-bit operand, so such counts give 0
// explicitly, here and in RShiftU64.
UINT64 EFIAPI LShiftU64(IN UINT64 Operand, IN UINTN Count) {
    return Count >= 64 ? 0 : Operand << Count;
}

UINT64 EFIAPI RShiftU64(IN UINT64 Operand, IN UINTN Count) {
    return Count >= 64 ? 0 : Operand >> Count;
}

UINT64 EFIAPI MultU64x32(IN UINT64 Multiplicand, IN UINT32 Multiplier) {
    return Multiplicand * Multiplier;
}

UINT64 EFIAPI MultU64x64(IN UINT64 Multiplicand, IN UINT64 Multiplier) {
    return Multiplicand * Multiplier;
}

UINT64 EFIAPI DivU64x32(IN UINT64 Dividend, IN UINT32 Divisor) {
    return Dividend / Divisor;
}

UINT64 EFIAPI DivU64x64Remainder(IN UINT64 Dividend, IN UINT64 Divisor, OUT UINT64 *Remainder) {
    if (Remainder != nullptr) {
        *Remainder = Dividend % Divisor;
    }
    return Dividend / Divisor;
}

// A caller may pass null for registers it does not want. The return value is the requested leaf,
// not a register.
UINT32 EFIAPI AsmCpuidEx(IN UINT32 Index, IN UINT32 SubIndex, OUT UINT32 *Eax, OUT UINT32 *Ebx,
                         OUT UINT32 *Ecx, OUT UINT32 *Edx) {
    uefi_host::CpuidResult r = uefi_host::Platform::current().cpuid(Index, SubIndex);
    if (Eax != nullptr) {
        *Eax = r.eax;
    }
    if (Ebx != nullptr) {
        *Ebx = r.ebx;
    }
    if (Ecx != nullptr) {
        *Ecx = r.ecx;
    }
    if (Edx != nullptr) {
        *Edx = r.edx;
    }
    return Index;
}

UINT32 EFIAPI AsmCpuid(IN UINT32 Index, OUT UINT32 *Eax, OUT UINT32 *Ebx, OUT UINT32 *Ecx, OUT UINT32 *Edx) {
    return AsmCpuidEx(Index, 0, Eax, Ebx, Ecx, Edx);
}

UINT64 EFIAPI AsmReadMsr64(IN UINT32 Index) {
    return uefi_host::Platform::current().msr().read(Index, 8);
}

UINT64 EFIAPI AsmWriteMsr64(IN UINT32 Index, IN UINT64 Value) {
    uefi_host::Platform::current().msr().write(Index, 8, Value);
    return Value;
}

UINT32 EFIAPI AsmReadMsr32(IN UINT32 Index) {
    return static_cast<UINT32>(AsmReadMsr64(Index));
}

VOID EFIAPI AsmWbinvd(VOID) {
    uefi_host::CurrentSmm().RecordCacheFlush(static_cast<std::uint32_t>(uefi_host::CurrentProcessor()));
}

VOID EFIAPI CpuPause(VOID) {}

VOID EFIAPI CpuDeadLoop(VOID) {
    // A real processor would spin here for ever; the machine records it and lets the test go on.
    uefi_host::CurrentDebugLog().add_assertion("CpuDeadLoop");
}

VOID EFIAPI EnableInterrupts(VOID) {
    uefi_host::CurrentDxe().interrupts_enabled = true;
}

VOID EFIAPI DisableInterrupts(VOID) {
    uefi_host::CurrentDxe().interrupts_enabled = false;
}

BOOLEAN EFIAPI GetInterruptState(VOID) {
    return uefi_host::CurrentDxe().interrupts_enabled ? TRUE : FALSE;
}

// The state is read before the flag is cleared. Passing the result to SetInterruptState lets such
// sections nest: an inner one that found interrupts off leaves them off.
BOOLEAN EFIAPI SaveAndDisableInterrupts(VOID) {
    BOOLEAN state = GetInterruptState();
    DisableInterrupts();
    return state;
}

BOOLEAN EFIAPI SetInterruptState(IN BOOLEAN InterruptState) {
    if (InterruptState) {
        EnableInterrupts();
    } else {
        DisableInterrupts();
    }
    return InterruptState;
}

UINT32 EFIAPI CalculateCrc32(IN VOID *Buffer, IN UINTN Length) {
    const auto *p = static_cast<const UINT8 *>(Buffer);
    UINT32 crc = 0xFFFFFFFFu;
    for (UINTN i = 0; i < Length; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Bit-reflected CRC-32 step: 0 - (crc & 1) is all ones when the low bit is set and
            // zero otherwise, so the polynomial is applied without a branch. With Length 0 the
            // loop is skipped and the result is ~0xFFFFFFFF = 0.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Device accesses reach the models through the bus, which serialises them; the fence only has to
// keep the compiler from moving accesses across it.
VOID EFIAPI MemoryFence(VOID) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
