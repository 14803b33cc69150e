// Delays and the processor's time-stamp counter, both on the machine's virtual clock.
#ifndef UEFI_HOST_TIMER_LIB_H
#define UEFI_HOST_TIMER_LIB_H

#include <Base.h>

UINTN EFIAPI MicroSecondDelay(IN UINTN MicroSeconds);
UINTN EFIAPI NanoSecondDelay(IN UINTN NanoSeconds);
UINT64 EFIAPI GetPerformanceCounter(VOID);
// Returns the counter frequency in Hz; StartValue and EndValue are the counter's range.
UINT64 EFIAPI GetPerformanceCounterProperties(OUT UINT64 *StartValue OPTIONAL, OUT UINT64 *EndValue OPTIONAL);
UINT64 EFIAPI GetTimeInNanoSecond(IN UINT64 Ticks);

#endif
