// Early board identification: identity pads, board-identity PCDs, BIOS version text and the boot
// type of the setup configuration (told to the BMC after a boot with default settings).
#include "ZelPreInit.h"

#include <Library/BaseMemoryLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/FirmwareVersionLib.h>
#include <Library/GpioLib.h>
#include <Library/KernelConfigLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PcdLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <ZelPlatformPcd.h>

// Sets up the identity pads and, only if that worked, publishes board id, board groups and the BMC
// debug switch in PCDs. PreInitPeim drives the order: pads first, then the identity reads, then
// the version text, which goes to the log only, and last the boot type. The last two steps run
// even after a pad failure. Results leave through PCDs and, in one case, an IPMI message; the
// module keeps no state of its own.
#define VERSION_TEXT_BUFFER_SIZE   64
// The 64-byte buffer holds exactly 32 CHAR16, so the two sizes must change together.
#define VERSION_TEXT_LENGTH        32
#define BOOT_TYPE_UNREADABLE       2
#define BOOT_MODE_DEFAULT_SETTINGS 4
#define BOARD_GROUP_NONE           0xFF
// Pad record of every identity pad: GPIO mode, input, no change of the other settings.
#define IDENTITY_PAD_CONFIG_WORD0       0x032022F1u
#define IDENTITY_PAD_CONFIG_WORD1_CLEAR 0x1Fu

STATIC CONST GPIO_PAD mBiosIdPads[] = { 0x0102000F, 0x01020010, 0x01020011, 0x01020012, 0x01020013 };
STATIC CONST GPIO_PAD mBiosIdExtensionPads[] = { 0x01030010, 0x01030011, 0x01030012 };
#define BMC_DEBUG_SWITCH_PAD 0x01060000

// All pads get the same configuration. A failing id or extension pad ends the function at once and
// leaves the later pads as they were. The debug switch pad comes last; its failure is logged and
// returned as well, so the caller then skips the identity PCDs.
EFI_STATUS EFIAPI
ZelPreInitGpio (VOID)
{
  GPIO_CONFIG Config;
  ZeroMem (&Config, sizeof (Config));
  Config.Word[0] = IDENTITY_PAD_CONFIG_WORD0;
  // Word 1 is already zero from ZeroMem, so the mask matters only if a non-zero start value is
  // ever put there.
  Config.Word[1] &= ~IDENTITY_PAD_CONFIG_WORD1_CLEAR;
  EFI_STATUS Status;
  for (UINTN Index = 0; Index < ARRAY_SIZE (mBiosIdPads); Index++) {
    Status = GpioSetPadConfig (mBiosIdPads[Index], &Config);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "Set BioId Gpio error:%r Index:%d\n", Status, (INT32)Index));
      return Status;
    }
  }
  for (UINTN Index = 0; Index < ARRAY_SIZE (mBiosIdExtensionPads); Index++) {
    Status = GpioSetPadConfig (mBiosIdExtensionPads[Index], &Config);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "Set BioId Extension bit Gpio error:%r Index:%d\n", Status, (INT32)Index));
      return Status;
    }
  }
  Status = GpioSetPadConfig (BMC_DEBUG_SWITCH_PAD, &Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Set DEBUG Gpio(GPP_C0) error:%r \n", Status));
  }
  return Status;
}

VOID EFIAPI
ReportBootTypeToBmc (VOID)
{
  UINT8 KernelConfig[KERNEL_CONFIGURATION_SIZE];
  ZeroMem (KernelConfig, sizeof (KernelConfig));
  UINT8 BootType = BOOT_TYPE_UNREADABLE;
  // When the configuration cannot be read, BootType keeps the value 2, and that is what the PCD
  // then receives.
  if (!EFI_ERROR (GetKernelConfigurationData (GetPeiServicesTablePointer (), KernelConfig))) {
    BootType = KernelConfig[KERNEL_CONFIGURATION_BOOT_TYPE];
  }
  DEBUG ((DEBUG_INFO, "BootType:0x%02x \n\n", BootType));
  PcdSet8S (PcdBootType, BootType);

  EFI_BOOT_MODE BootMode = 0;
  // EFI_MEDIA_CHANGED is the answer looked for here, not a failure: BootMode counts only together
  // with it.
  if (GetDefaultJumperBootMode (&BootMode) == EFI_MEDIA_CHANGED && BootMode == BOOT_MODE_DEFAULT_SETTINGS) {
    // The BMC gets a number one lower than the PCD: boot type 2 is sent as 1.
    EFI_STATUS Status = IpmiLibSetShowBootModeToBMC ((UINT8)(BootType - 1));
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "Ipmi send BootType to Bmc Fail : %r.\n", Status));
    }
  }
}

EFI_STATUS EFIAPI
PreInitPeim (VOID)
{
  CHAR16 Version[VERSION_TEXT_BUFFER_SIZE / sizeof (CHAR16)];
  ZeroMem (Version, sizeof (Version));

  EFI_STATUS Status = ZelPreInitGpio ();
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "ZelPreInitGpio ERROR:%r\n", Status));
  } else {
    UINT16 BiosId = (UINT16)GetBoardId ();
    DEBUG ((DEBUG_INFO, "BiosID:0x%04x\n", BiosId));
    PcdSet16S (PcdBiosId, BiosId);
    UINT8 Group = GetBoardGroup ();
    // Only logged: 0xFF is still written to PcdBoardGroup below, so readers of that PCD must
    // expect it.
    if (Group == BOARD_GROUP_NONE) {
      DEBUG ((DEBUG_INFO, "Can't find Board Group\n"));
    }
    UINT8 Secondary = GetBoardSecondaryGroup ();
    PcdSet8S (PcdBoardGroup, Group);
    PcdSet8S (PcdBoardSecondaryGroup, Secondary);
    BOOLEAN DebugSwitch = GetBmcDebugMainSwitch ();
    if (!DebugSwitch) {
      DEBUG ((DEBUG_INFO, "\nBMC Debug Main Switch : Default Debug Level\n"));
    } else {
      DEBUG ((DEBUG_INFO, "BMC Debug Main Switch : Force BIOS Print Debug\n"));
    }
    PcdSetBoolS (PcdBmcDebugMainSwitch, DebugSwitch);
  }

  // Status is reused here, so the result of the pad setup no longer reaches the return value.
  Status = GetFirmwareVersionString (FIRMWARE_VERSION_ITEM_BIOS, Version, VERSION_TEXT_LENGTH);
  if (!EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "BiosVersion: %s\n", Version));
  } else {
    DEBUG ((DEBUG_ERROR, "[%a] %d Cannot Get Bios Version String :%r", "PreInitPeim", __LINE__, Status));
  }
  ReportBootTypeToBmc ();
  return Status;
}

EFI_STATUS EFIAPI
ZelPreInitEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID) FileHandle;
  (VOID) PeiServices;
  return PreInitPeim ();
}
