// The generic timer's counter as the processor sees it (system-register interface).
#ifndef UEFI_HOST_ARM_GENERIC_TIMER_COUNTER_LIB_H
#define UEFI_HOST_ARM_GENERIC_TIMER_COUNTER_LIB_H

#include <Base.h>

// CNTFRQ_EL0: the counter frequency in Hz that the secure firmware programmed (0 when it did not).
UINTN EFIAPI ArmGenericTimerGetTimerFreq(VOID);

#endif
