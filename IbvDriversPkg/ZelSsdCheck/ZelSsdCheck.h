// Disk swap after a failed OS boot: the CPLD's record of the last reset decides PcdBootOSFail.
#ifndef ZEL_SSD_CHECK_H
#define ZEL_SSD_CHECK_H

#include <Library/H2OCpLib.h>

#define CPLD_LAST_1ST_RESET_REASON_REG 0x18
#define CPLD_LAST_1ST_RESET_TYPE_REG   0x28
#define RESET_REASON_BOOT_OS_FAIL      2
#define RESET_TYPE_MASK                0x0C
#define RESET_TYPE_BOOT_OS_FAIL        0x08
#define SETUP_DISK_SWAP_OFFSET         11217 // in the combined setup data

VOID EFIAPI ReadyToBootBeforeCallback (IN EFI_EVENT Event, IN H2O_CP_HANDLE Handle);

#endif
