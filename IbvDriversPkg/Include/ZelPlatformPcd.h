// Dynamic PCDs of the OEM token space gZelPlatformTokenSpaceGuid, read with PcdGet*(Name).
#ifndef ZEL_PLATFORM_PCD_H
#define ZEL_PLATFORM_PCD_H

#include <Uefi/UefiBaseType.h>

// {439D2607-0940-4EB4-9BF4-B61F17FE6572}
extern EFI_GUID gZelPlatformTokenSpaceGuid;

// Each PCD needs two macros with the same suffix, one for its token number and one for the GUID of
// its token space, because PcdLib builds such macro names by pasting the PCD's name onto a fixed
// prefix. Renaming one half alone breaks the pair. Within this one GUID a token number must stay
// unique, since the GUID and the number together select the PCD.
#define _PCD_TOKEN_PcdBiosId                  0x10001002
#define _PCD_GUID_PcdBiosId                   gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdBoardGroup              0x10001003
#define _PCD_GUID_PcdBoardGroup               gZelPlatformTokenSpaceGuid
// Token numbers need not follow the order of the list: this one lies outside the 0x100010xx run
// around it, and that run skips 0x10001004 and 0x10001007. Take a number from its macro, never by
// counting from a neighbour.
#define _PCD_TOKEN_PcdBoardSecondaryGroup     0x10000004
#define _PCD_GUID_PcdBoardSecondaryGroup      gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdBootType                0x10001005
#define _PCD_GUID_PcdBootType                 gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdBmcDebugMainSwitch      0x10001006
#define _PCD_GUID_PcdBmcDebugMainSwitch       gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdTlsCertExpired          0x10001008
#define _PCD_GUID_PcdTlsCertExpired           gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdTlsCertWeak             0x10001009
#define _PCD_GUID_PcdTlsCertWeak              gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRasDebugPrintEnable     0x1000100A
#define _PCD_GUID_PcdRasDebugPrintEnable      gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdBootOSFail              0x10002001
#define _PCD_GUID_PcdBootOSFail               gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdDiskSwap                0x10002002
#define _PCD_GUID_PcdDiskSwap                 gZelPlatformTokenSpaceGuid
// The RAM backup tokens run from 0x10003000 to 0x10003008 without a gap, so 0x10003009 is the next
// number this list leaves free in the run.
#define _PCD_TOKEN_PcdRamBackupSize           0x10003000
#define _PCD_GUID_PcdRamBackupSize            gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupStartAddr      0x10003001
#define _PCD_GUID_PcdRamBackupStartAddr       gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupConfigDataAddr 0x10003002
#define _PCD_GUID_PcdRamBackupConfigDataAddr  gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupAhciPoolAddr   0x10003003
#define _PCD_GUID_PcdRamBackupAhciPoolAddr    gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupNormalOffArmed 0x10003004
#define _PCD_GUID_PcdRamBackupNormalOffArmed  gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupReady          0x10003005
#define _PCD_GUID_PcdRamBackupReady           gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupContinueNow    0x10003006
#define _PCD_GUID_PcdRamBackupContinueNow     gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupOnInit         0x10003007
#define _PCD_GUID_PcdRamBackupOnInit          gZelPlatformTokenSpaceGuid
#define _PCD_TOKEN_PcdRamBackupClearUce       0x10003008
#define _PCD_GUID_PcdRamBackupClearUce        gZelPlatformTokenSpaceGuid

#endif
