// Module entry: boot-mode hook, debug COM base, LPC decode, SIO set-up and the signal PPI.
#include "SioK7Pei.h"

#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PciLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PostCodeLib.h>
#include <Ppi/ReadOnlyVariable2.h>

// Settles the debug COM base, opens its LPC decode, sets up the super-I/O chip's UART and KCS
// logical devices, and leaves the watchdog to a callback that waits for readable variables.
// SioK7PeiEntry drives the sequence and uses GetOemBootMode only to learn whether the stored COM
// base must be reset. Its register writes fall between SioFindConfigPort and SioExitConfigMode,
// and the signal PPI is installed after that.
#define BOOT_MODE_DEFAULT_SETTINGS 4
#define BOOT_MODE_RECOVERY         0x20
#define BOOT_MODE_NONE             0xFF
#define CMOS_RECOVERY_REQUESTED    0xCC
#define RTC_YEAR_REGISTER          9
#define PMC_POWER_FAILURE_STATUS   PCI_LIB_ADDRESS (0, 31, 2, 0xA4)
#define PMC_RTC_POWER_FAILURE      BIT2
#define DEFAULT_SETTINGS_HOB_BYTE  1
#define SIO_POST_CODE              0x70

// Logical device 0x0D at 0x0CA2, activated; register 0x00 closes the sequence.
STATIC CONST UINT8 mKcsSetup[][2] = { { SIO_REG_LDN, 0x0D },
                                      { SIO_REG_BASE_HIGH, 0x0C },
                                      { SIO_REG_BASE_LOW, 0xA2 },
                                      { SIO_REG_ACTIVATE, 0x01 },
                                      { 0x00, 0x00 } };

STATIC EFI_PEI_NOTIFY_DESCRIPTOR mWdtNotify = { EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK
                                                  | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                                &gEfiPeiReadOnlyVariable2PpiGuid, WdtPeiNotify };

STATIC EFI_PEI_PPI_DESCRIPTOR mSignalPpi = { EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                             &gSioK7PeiSignalPpiGuid, NULL };

UINT8 EFIAPI
GetBmcRecoveryBootMode (VOID)
{
  UINT8 Response[2] = { 0, 0 };
  if (!EFI_ERROR (IpmiLibGetBmcBootOption (Response)) && (Response[1] & BIT0) != 0) {
    return BOOT_MODE_RECOVERY;
  }
  return BOOT_MODE_NONE;
}

// The first source that asks for a mode wins: the default-settings HOB, the CMOS request, the BMC,
// then the jumper. EFI_MEDIA_CHANGED reports that a source was found; any other jumper result
// becomes EFI_UNSUPPORTED.
EFI_STATUS EFIAPI
GetOemBootMode (OUT EFI_BOOT_MODE *BootMode)
{
  VOID *Hob = GetFirstGuidHob (&gOemDefaultSettingsHobGuid);
  if (Hob != NULL && GET_GUID_HOB_DATA_SIZE (Hob) > DEFAULT_SETTINGS_HOB_BYTE
      && ((UINT8 *)GET_GUID_HOB_DATA (Hob))[DEFAULT_SETTINGS_HOB_BYTE] == 1) {
    *BootMode = BOOT_MODE_DEFAULT_SETTINGS;
    return EFI_MEDIA_CHANGED;
  }
  if (CmosRead8 (CMOS_EXT_INDEX_PORT, CMOS_EXT_DATA_PORT, CmosRecoveryRequest) == CMOS_RECOVERY_REQUESTED) {
    *BootMode = BOOT_MODE_RECOVERY;
    return EFI_MEDIA_CHANGED;
  }
  // An RTC power failure does not choose a mode: the year register is overwritten and the search
  // goes on to the BMC.
  if ((PciRead8 (PMC_POWER_FAILURE_STATUS) & PMC_RTC_POWER_FAILURE) != 0) {
    StdCmosWrite8 (RTC_YEAR_REGISTER, 0xFF);
  }
  if (GetBmcRecoveryBootMode () != BOOT_MODE_NONE) {
    *BootMode = GetBmcRecoveryBootMode ();
    IpmiBmcFeatureLibSetRecoveryStatus (0, 0);
    DEBUG ((DEBUG_INFO | DEBUG_LOAD, "Ipmi Recovery Init \n"));
    return EFI_MEDIA_CHANGED;
  }
  return GetDefaultJumperBootMode (BootMode) == EFI_MEDIA_CHANGED ? EFI_MEDIA_CHANGED : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI
SioK7PeiEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID) FileHandle;
  (VOID) PeiServices;
  EFI_BOOT_MODE BootMode = 0;
  BOOLEAN DefaultSettings = GetOemBootMode (&BootMode) == EFI_MEDIA_CHANGED && BootMode == BOOT_MODE_DEFAULT_SETTINGS;
  PostCode (SIO_POST_CODE);

  UINT16 ComBase = CmosRead16 (CMOS_EXT_INDEX_PORT, CMOS_EXT_DATA_PORT, CmosComBase);
  // A stored base other than these two, such as 0xFFFF, becomes 0x3F8 and is written back, so the
  // next boot reads a usable value.
  if (DefaultSettings || (ComBase != COM_BASE_3F8 && ComBase != COM_BASE_2F8)) {
    ComBase = COM_BASE_3F8;
    CmosWrite16 (CMOS_EXT_INDEX_PORT, CMOS_EXT_DATA_PORT, CmosComBase, ComBase);
  }
  SetLpcComDecode (ComBase);

  UINT8  ChipInstance = 0;
  UINT16 ConfigPort = SioFindConfigPort (&ChipInstance);
  // Without a configuration port the watchdog callback is not registered and the signal PPI is not
  // installed, though the LPC decode is already set.
  if (ConfigPort == 0) {
    return EFI_UNSUPPORTED;
  }
  SioBoardHook ();
  SioInitUartLdn (ConfigPort, ComBase);
  SioBoardHook ();
  SIO_CONFIG_ACCESS Access = { ConfigPort, FALSE };
  // The device select in the first row must come before the base and activate rows, which act on
  // the selected device. The closing 0x00 row is written too, making five writes.
  for (UINTN Index = 0; Index < ARRAY_SIZE (mKcsSetup); Index++) {
    SioWriteReg (mKcsSetup[Index][0], mKcsSetup[Index][1], &Access);
  }
  // If the variable PPI is already installed, the callback runs inside this call; it finds and
  // leaves the configuration port itself.
  PeiServicesNotifyPpi (&mWdtNotify);
  SioExitConfigMode (ConfigPort);
  EFI_STATUS Status = PeiServicesInstallPpi (&mSignalPpi);
  UartEnableFifo (ComBase);
  return Status;
}
