// Base library: strings, CPU instructions and 64-bit arithmetic. CPU instructions (CPUID, MSRs,
// interrupt flag) reach the machine's processor model.
#ifndef UEFI_HOST_BASE_LIB_H
#define UEFI_HOST_BASE_LIB_H

#include <Base.h>

// Declares the primitives that firmware modules use in place of a C runtime and compiler
// intrinsics. The plain string calls need terminated input, while those ending in S take a limit
// and the copying ones report failure through a status. The interrupt calls act on processor state
// shared by all code running there, so a caller that changes it has to restore it.
UINTN EFIAPI AsciiStrLen(IN CONST CHAR8 *String);
UINTN EFIAPI AsciiStrnLenS(IN CONST CHAR8 *String, IN UINTN MaxSize);
// Counts the terminator, unlike AsciiStrLen: "abc" gives 4 and 3.
UINTN EFIAPI AsciiStrSize(IN CONST CHAR8 *String);
INTN EFIAPI AsciiStrCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString);
INTN EFIAPI AsciiStrnCmp(IN CONST CHAR8 *FirstString, IN CONST CHAR8 *SecondString, IN UINTN Length);
// DestMax counts the terminator too, so a five-character source needs at least 6.
RETURN_STATUS EFIAPI AsciiStrCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source);
RETURN_STATUS EFIAPI AsciiStrnCpyS(OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source,
                                   IN UINTN Length);
RETURN_STATUS EFIAPI AsciiStrCatS(IN OUT CHAR8 *Destination, IN UINTN DestMax, IN CONST CHAR8 *Source);
UINTN EFIAPI StrLen(IN CONST CHAR16 *String);
UINTN EFIAPI StrnLenS(IN CONST CHAR16 *String, IN UINTN MaxSize);
// In bytes with the terminator: three CHAR16 characters give 8, whereas StrLen gives 3.
UINTN EFIAPI StrSize(IN CONST CHAR16 *String);
INTN EFIAPI StrCmp(IN CONST CHAR16 *FirstString, IN CONST CHAR16 *SecondString);
RETURN_STATUS EFIAPI StrCpyS(OUT CHAR16 *Destination, IN UINTN DestMax, IN CONST CHAR16 *Source);

// For fields that packed layouts leave misaligned, such as a 64-bit value at offset 60.
UINT16 EFIAPI ReadUnaligned16(IN CONST UINT16 *Buffer);
UINT32 EFIAPI ReadUnaligned32(IN CONST UINT32 *Buffer);
UINT64 EFIAPI ReadUnaligned64(IN CONST UINT64 *Buffer);
UINT16 EFIAPI WriteUnaligned16(OUT UINT16 *Buffer, IN UINT16 Value);
UINT32 EFIAPI WriteUnaligned32(OUT UINT32 *Buffer, IN UINT32 Value);
UINT64 EFIAPI WriteUnaligned64(OUT UINT64 *Buffer, IN UINT64 Value);

UINT64 EFIAPI LShiftU64(IN UINT64 Operand, IN UINTN Count);
UINT64 EFIAPI RShiftU64(IN UINT64 Operand, IN UINTN Count);
UINT64 EFIAPI MultU64x32(IN UINT64 Multiplicand, IN UINT32 Multiplier);
UINT64 EFIAPI MultU64x64(IN UINT64 Multiplicand, IN UINT64 Multiplier);
UINT64 EFIAPI DivU64x32(IN UINT64 Dividend, IN UINT32 Divisor);
// Remainder may be NULL when only the quotient is wanted.
UINT64 EFIAPI DivU64x64Remainder(IN UINT64 Dividend, IN UINT64 Divisor, OUT UINT64 *Remainder OPTIONAL);

UINT32 EFIAPI AsmCpuid(IN UINT32 Index, OUT UINT32 *Eax OPTIONAL, OUT UINT32 *Ebx OPTIONAL,
                       OUT UINT32 *Ecx OPTIONAL, OUT UINT32 *Edx OPTIONAL);
// For leaves that also depend on ECX, which SubIndex supplies.
UINT32 EFIAPI AsmCpuidEx(IN UINT32 Index, IN UINT32 SubIndex, OUT UINT32 *Eax OPTIONAL,
                         OUT UINT32 *Ebx OPTIONAL, OUT UINT32 *Ecx OPTIONAL, OUT UINT32 *Edx OPTIONAL);
UINT64 EFIAPI AsmReadMsr64(IN UINT32 Index);
UINT64 EFIAPI AsmWriteMsr64(IN UINT32 Index, IN UINT64 Value);
UINT32 EFIAPI AsmReadMsr32(IN UINT32 Index);
VOID EFIAPI AsmWbinvd(VOID);
VOID EFIAPI CpuPause(VOID);
VOID EFIAPI CpuDeadLoop(VOID);
// HLT: an SMM processor stops here until the machine powers off or resets.
VOID EFIAPI CpuSleep(VOID);

VOID EFIAPI EnableInterrupts(VOID);
VOID EFIAPI DisableInterrupts(VOID);
BOOLEAN EFIAPI GetInterruptState(VOID);
// Returns the earlier state; handing that to SetInterruptState afterwards lets critical sections
// nest without enabling interrupts too early.
BOOLEAN EFIAPI SaveAndDisableInterrupts(VOID);
BOOLEAN EFIAPI SetInterruptState(IN BOOLEAN InterruptState);

UINT32 EFIAPI CalculateCrc32(IN VOID *Buffer, IN UINTN Length);

// Orders memory accesses before and after the call (the data and instruction barriers).
VOID EFIAPI MemoryFence(VOID);

#endif
