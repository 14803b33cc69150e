// The AArch64 processor's identification registers, as the ARM library reads them.
#ifndef UEFI_HOST_ARM_LIB_H
#define UEFI_HOST_ARM_LIB_H

#include <Base.h>

// ID_PFR1_EL1: the GenTimer field says whether the generic timer is implemented.
#define ARM_PFR1_TIMER (0xFUL << 16)

UINTN EFIAPI ArmReadIdPfr1(VOID);
BOOLEAN EFIAPI ArmIsArchTimerImplemented(VOID);

#endif
