// The boot flag in the CPLD: set at ReadyToBoot so the board knows the firmware got that far.
#ifndef ZEL_BOOT_FLAG_H
#define ZEL_BOOT_FLAG_H

#include <Uefi.h>

#define CPLD_REG_BOOT_FLAG 0x06

VOID EFIAPI SetBootFlag (IN EFI_EVENT Event, IN VOID *Context);

#endif
