// Entry, registrations and the set-up that waits for the SMM ATA pass-through.
#include "ZelRamBackup.h"

#include <Guid/MemoryInitData.h>
#include <Library/BaseMemoryLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/GpioLib.h>
#include <Library/IoLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PcdLib.h>
#include <Library/PmcLib.h>
#include <Library/PrintLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/AtaPassThru.h>
#include <Protocol/SmmExitBootServices.h>
#include <Protocol/SmmGpiDispatch2.h>
#include <Protocol/SmmPowerButtonDispatch2.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmmSxDispatch2.h>
#include <Protocol/SmmVariable.h>
#include <ZelPlatformPcd.h>

// Prepares the RAM backup at boot and connects its callbacks to the SMIs that can start it. The
// entry loads the setup bytes and registers the GPI handler, then leaves the rest to
// RamBackupAtaProtocolNotify, because the disks are reachable only once the ATA pass-through
// exists. That notification deals with an unfinished backup, registers the other SMI sources and
// reports the node ready. The helpers for the stored backup state need mSmmVariable, so the entry
// locates it before calling them.
RAM_BACKUP_PRIVATE_DATA    mRamBackupPrivate;
EFI_SMM_VARIABLE_PROTOCOL *mSmmVariable;

// Set when the first notification begins its work, so later ones return at once, even if the first
// ended in an error.
STATIC BOOLEAN mAtaNotifyDone;

#define GPIO_PAD_AC_DOWN_AND_MASK       0xFFECBAC1u
#define GPIO_PAD_AC_DOWN_OR_MASK        0x000CA2C1u
#define MEMORY_INIT_DATA_UCE_RAM_BACKUP 0x2C4C8u

// The disk bytes are read and changed through SynchronizationLib (ports write side by side): a
// compare-exchange that would store what it finds reads, a change repeats until nothing came between.
UINT8
RamBackupHddExist (VOID)
{
  return InterlockedCompareExchange8 (&mRamBackupDisks.HddExist, 0, 0);
}

UINT8
RamBackupHddCount (VOID)
{
  return InterlockedCompareExchange8 (&mRamBackupDisks.HddCount, 0, 0);
}

// Port is a slot index, 0 or 1. Call this once for a slot that is still counted, because the count
// goes down without a look at the slot's bit. The count changes before the bitmap, so a reader in
// between can see a count of 1 with both bits set.
VOID
RamBackupDropPort (IN UINT16 Port)
{
  UINT8 Seen;
  UINT8 Count = RamBackupHddCount ();
  // The exchange returns what it found. If that equals Count, the new value is stored; otherwise
  // another processor came first, and the step is repeated from the value seen.
  while ((Seen = InterlockedCompareExchange8 (&mRamBackupDisks.HddCount, Count, (UINT8)(Count - 1))) != Count) {
    Count = Seen;
  }
  // Slot 1 gives 0xFD, which clears bit 1 and keeps bit 0.
  UINT8 Kept = (UINT8) ~(1u << Port);
  UINT8 Exist = RamBackupHddExist ();
  while ((Seen = InterlockedCompareExchange8 (&mRamBackupDisks.HddExist, Exist, (UINT8)(Exist & Kept))) != Exist) {
    Exist = Seen;
  }
}

// --- RamBackupInfo: read whole, change one field, write whole.
EFI_STATUS
ReadRamBackupInfo (OUT RAM_BACKUP_INFO *Info)
{
  UINTN      Size = sizeof (*Info);
  EFI_STATUS Status = mSmmVariable->SmmGetVariable ((CHAR16 *)RAM_BACKUP_INFO_VARIABLE_NAME,
                                                    &gRamBackupInfoVariableGuid, NULL, &Size, Info);
  // A record of another size is treated as unreadable. Zeroing it lets the setters below ignore
  // the status and still write back defined fields.
  if (EFI_ERROR (Status) || Size != sizeof (*Info)) {
    ZeroMem (Info, sizeof (*Info));
    return EFI_ERROR (Status) ? Status : EFI_BAD_BUFFER_SIZE;
  }
  return EFI_SUCCESS;
}

EFI_STATUS
WriteRamBackupInfo (IN RAM_BACKUP_INFO *Info)
{
  return mSmmVariable->SmmSetVariable ((CHAR16 *)RAM_BACKUP_INFO_VARIABLE_NAME, &gRamBackupInfoVariableGuid,
                                       RAM_BACKUP_INFO_ATTRIBUTES, sizeof (*Info), Info);
}

UINT32
GetRamBackupType (VOID)
{
  RAM_BACKUP_INFO Info;
  // A missing or unreadable record counts as no backup pending and is written back in that state,
  // so the next read finds a valid one.
  if (EFI_ERROR (ReadRamBackupInfo (&Info))) {
    Info.RamBackupType = RAM_BACKUP_TYPE_NONE;
    WriteRamBackupInfo (&Info);
  }
  return Info.RamBackupType;
}

EFI_STATUS
SetRamBackupType (IN UINT32 Type)
{
  RAM_BACKUP_INFO Info;
  // If the read fails, the new type is stored with the other fields at zero.
  ReadRamBackupInfo (&Info);
  Info.RamBackupType = Type;
  return WriteRamBackupInfo (&Info);
}

EFI_STATUS
SetUceRamBackupInLastBoot (IN UINT8 Value)
{
  RAM_BACKUP_INFO Info;
  ReadRamBackupInfo (&Info);
  Info.UceRamBackupInLastBoot = Value;
  return WriteRamBackupInfo (&Info);
}

// RAM_BACKUP_TYPE_NONE is not in the list, so the notification tests for it before asking here.
BOOLEAN
RamBackupTypeIsKnown (IN UINT32 Type)
{
  return Type == RAM_BACKUP_TYPE_FORCED_OFF || Type == RAM_BACKUP_TYPE_NORMAL_OFF
         || Type == RAM_BACKUP_TYPE_UCE_COLD_RESET;
}

EFI_STATUS
InitRamBackupGpio (VOID)
{
  GPIO_CONFIG PadConfig;
  EFI_STATUS  Status = GpioGetPadConfig (RAM_BACKUP_GPI_PAD, &PadConfig);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, " [%a] GpioGetPadConfig GPIO_SKL_H_GPP_E4 failed:%r\n", __FUNCTION__, Status));
    return Status;
  }
  // The AND mask clears the bits 0x0013453E, and the OR mask sets none of them again. They end at
  // 0, the bits 0x000CA2C1 end at 1, and the others keep their value.
  PadConfig.Word[0] = (PadConfig.Word[0] & GPIO_PAD_AC_DOWN_AND_MASK) | GPIO_PAD_AC_DOWN_OR_MASK;
  GpioSetPadConfig (RAM_BACKUP_GPI_PAD, &PadConfig);
  // Combined by OR, so the SMI sources already enabled stay enabled.
  IoOr32 (PmcGetAcpiBase () + R_ACPI_IO_SMI_EN, B_ACPI_IO_SMI_EN_GBL_SMI);
  // Done last, to drop a status latched before or during the change of the pad. Its result becomes
  // the result of the whole set-up.
  return GpioClearGpiSmiSts (RAM_BACKUP_GPI_PAD);
}

EFI_STATUS EFIAPI
ExitBootServiceNotify (IN CONST EFI_GUID *Protocol, IN VOID *Interface, IN EFI_HANDLE Handle)
{
  (VOID) Protocol;
  (VOID) Interface;
  (VOID) Handle;
  // Only the flag changes here; the registration in the entry is made just when the backup is
  // enabled.
  mRamBackupPrivate.OsReached = TRUE;
  return EFI_SUCCESS;
}

STATIC VOID
CheckUceRamBackup (VOID)
{
  // The PCD holds an address, and zero means there is no data to look at.
  CONST UINT8 *Data =
    (CONST UINT8 *)(UINTN)LibPcdGetEx64 (&gReferenceCodeTokenSpaceGuid, REFERENCE_CODE_PCD_MEMORY_INIT_DATA);
  if (Data == NULL) {
    return;
  }
  UINT8 Uce = Data[MEMORY_INIT_DATA_UCE_RAM_BACKUP];
  DEBUG ((DEBUG_INFO, "[%a][%d]UceRamBackupForSavingData: %d\n", __FUNCTION__, __LINE__, Uce));
  if (Uce == 1) {
    // Recorded before the software SMI is raised, so the note is already stored when the backup is
    // requested.
    SetUceRamBackupInLastBoot (1);
    RamBackupBmcLine ("UCE occurred in last boot, need to RAM Backup and do Cold Reset");
    // Raises the SMI that RegisterSwSmi attached to RamBackupEnableCallback. The notification must
    // therefore register that source before it calls this function.
    IoWrite8 (SW_SMI_PORT, RAM_BACKUP_SW_SMI);
  }
}

// The SMI sources the enable callback is registered with once the disks are there: a dispatch
// protocol, one registration through it, and the name a failed locate or registration is logged
// with (a %x there stands for the software SMI number).
typedef EFI_STATUS (*RAM_BACKUP_SMI_REGISTER) (IN VOID *Dispatch, OUT EFI_HANDLE *Handle);

typedef struct {
  EFI_GUID               *Protocol;
  RAM_BACKUP_SMI_REGISTER Register;
  CONST CHAR8            *Name;
  BOOLEAN                 DisarmsNormalOff; // a failure leaves the normal power-off backup unarmed
} RAM_BACKUP_SMI_SOURCE;

STATIC EFI_STATUS
RegisterSwSmi (IN VOID *Dispatch, OUT EFI_HANDLE *Handle)
{
  EFI_SMM_SW_DISPATCH2_PROTOCOL *Sw = (EFI_SMM_SW_DISPATCH2_PROTOCOL *)Dispatch;
  EFI_SMM_SW_REGISTER_CONTEXT    Context = { RAM_BACKUP_SW_SMI };
  return Sw->Register (Sw, RamBackupEnableCallback, &Context, Handle);
}

STATIC EFI_STATUS
RegisterPowerButtonSmi (IN VOID *Dispatch, OUT EFI_HANDLE *Handle)
{
  EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *Button = (EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL *)Dispatch;
  EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT    Context = { EfiPowerButtonEntry };
  return Button->Register (Button, RamBackupEnableCallback, &Context, Handle);
}

STATIC EFI_STATUS
RegisterS5Smi (IN VOID *Dispatch, OUT EFI_HANDLE *Handle)
{
  EFI_SMM_SX_DISPATCH2_PROTOCOL *Sx = (EFI_SMM_SX_DISPATCH2_PROTOCOL *)Dispatch;
  // Fires on the way into S5, not on the way out.
  EFI_SMM_SX_REGISTER_CONTEXT    Context = { SxS5, SxEntry };
  return Sx->Register (Sx, RamBackupEnableCallback, &Context, Handle);
}

STATIC CONST RAM_BACKUP_SMI_SOURCE mRamBackupSwSmiSource = { &gEfiSmmSwDispatch2ProtocolGuid, RegisterSwSmi,
                                                             "Register Sw SMI 0x%x", FALSE };

// Only while the backup on a normal power-off is enabled.
STATIC CONST RAM_BACKUP_SMI_SOURCE mRamBackupNormalOffSources[] = {
  { &gEfiSmmPowerButtonDispatch2ProtocolGuid, RegisterPowerButtonSmi, "Register power button SMI", TRUE },
  { &gEfiSmmSxDispatch2ProtocolGuid, RegisterS5Smi, "Register S5 SMI", FALSE },
};

STATIC VOID
RegisterSmiSource (IN CONST CHAR8 *Caller, IN CONST RAM_BACKUP_SMI_SOURCE *Source)
{
  VOID      *Dispatch = NULL;
  EFI_STATUS Status = gSmst->SmmLocateProtocol (Source->Protocol, NULL, &Dispatch);
  if (!EFI_ERROR (Status)) {
    EFI_HANDLE Handle = NULL;
    // A failed locate skips this call, and both kinds of failure end in the one error branch
    // below.
    Status = Source->Register (Dispatch, &Handle);
  }
  if (EFI_ERROR (Status)) {
    CHAR8 Name[48];
    // The number is consumed only by a name that contains %x. The other names ignore the extra
    // argument.
    AsciiSPrint (Name, sizeof (Name), Source->Name, RAM_BACKUP_SW_SMI);
    DEBUG ((DEBUG_ERROR, "[%a] %a failed:%r\n", Caller, Name, Status));
    // Takes back the TRUE that the entry stores. In the tables above only the power button source
    // asks for this; a failed S5 registration is just logged.
    if (Source->DisarmsNormalOff) {
      PcdSetBoolS (PcdRamBackupNormalOffArmed, FALSE);
    }
  }
}

// The second half of the start-up, run when an ATA pass-through instance appears in SMM. The order
// matters: pad and memory address are checked first, an unfinished backup is dealt with next, and
// new SMI sources are connected after that. An early return leaves PcdRamBackupReady and InitDone
// untouched.
EFI_STATUS EFIAPI
RamBackupAtaProtocolNotify (IN CONST EFI_GUID *Protocol, IN VOID *Interface, IN EFI_HANDLE Handle)
{
  (VOID) Protocol;
  (VOID) Interface;
  (VOID) Handle;
  if (mAtaNotifyDone) {
    return EFI_SUCCESS;
  }
  mAtaNotifyDone = TRUE;
  EFI_STATUS Status = InitRamBackupGpio ();
  if (EFI_ERROR (Status)) {
    RamBackupBmcLine ("Init RAM Backup GPIO failed:%r", Status);
    return Status;
  }
  if (PcdGet64 (PcdRamBackupStartAddr) == 0) {
    RamBackupBmcLine ("Obtain NV-Memory start address or allocate NV-Memory failed");
    return EFI_INVALID_PARAMETER;
  }
  // A type other than NONE means an earlier backup did not reach its end.
  UINT32 Type = GetRamBackupType ();
  if (Type != RAM_BACKUP_TYPE_NONE) {
    // Only a backup of a type this driver starts can be continued; anything else is damage.
    if (RamBackupTypeIsKnown (Type) && GetRamBackupContinueNow ()) {
      // Called directly, with no dispatch handle or context, to continue that backup.
      RamBackupEnableCallback (NULL, NULL, NULL, NULL);
    } else {
      RamBackupBmcLine ("Last RAM Backup is not finished and data has been corrupted.");
      SetRamBackupType (RAM_BACKUP_TYPE_NONE);
    }
  }
  // Has to come before CheckUceRamBackup, which may raise this very SMI.
  RegisterSmiSource (__FUNCTION__, &mRamBackupSwSmiSource);
  CheckUceRamBackup ();
  if (mRamBackupPrivate.Setup[RAM_BACKUP_SETUP_NORMAL_OFF_OFFSET] == 1) {
    if (PcdGetBool (PcdRamBackupOnInit)) {
      // Passed by address as the context, so the callback receives a pointer to zero here, where
      // the continued backup above passes NULL.
      UINT32 NormalOff = 0;
      RamBackupEnableCallback (NULL, &NormalOff, NULL, NULL);
    }
    for (UINTN Index = 0; Index < ARRAY_SIZE (mRamBackupNormalOffSources); Index++) {
      RegisterSmiSource (__FUNCTION__, &mRamBackupNormalOffSources[Index]);
    }
  } else {
    RamBackupBmcLine ("RAM Backup when normal power off is disabled");
  }
  RamBackupBmcLine ("Current node is ready for RAM Backup");
  // Set after the registrations have been tried. A source that failed was logged and does not hold
  // this back.
  PcdSetBoolS (PcdRamBackupReady, TRUE);
  mRamBackupPrivate.InitDone = TRUE;
  return EFI_SUCCESS;
}

STATIC EFI_STATUS
GpiRegisterRamBackup (VOID)
{
  EFI_SMM_GPI_DISPATCH2_PROTOCOL *GpiDispatch = NULL;
  EFI_STATUS Status = gSmst->SmmLocateProtocol (&gEfiSmmGpiDispatch2ProtocolGuid, NULL, (VOID **)&GpiDispatch);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a] Locate GpiDispatch Protocol failed:%r\n", __FUNCTION__, Status));
    return Status;
  }
  EFI_SMM_GPI_REGISTER_CONTEXT Context;
  // The dispatcher works with SMI numbers, so the pad has to be translated first.
  Status = GpioGetGpiSmiNum (RAM_BACKUP_GPI_PAD, &Context.GpiNum);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  EFI_HANDLE Handle = NULL;
  BOOLEAN    Enabled = mRamBackupPrivate.Setup[RAM_BACKUP_SETUP_ENABLE_OFFSET] == 1;
  // The GPI gets a handler in both cases: with the backup switched off, the disable callback
  // answers it.
  return GpiDispatch->Register (GpiDispatch, Enabled ? RamBackupEnableCallback : RamBackupDisableCallback, &Context,
                                &Handle);
}

EFI_STATUS EFIAPI
ZelRamBackupEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  DEBUG ((DEBUG_ERROR, "RAM Backup driver version:%a\n", RAM_BACKUP_DRIVER_VERSION));
  if (gSmst == NULL) {
    return EFI_NOT_READY;
  }
  // First of the services, because the record helpers and the setup read below go through this
  // pointer.
  EFI_STATUS Status = gSmst->SmmLocateProtocol (&gEfiSmmVariableProtocolGuid, NULL, (VOID **)&mSmmVariable);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a] Locate SmmVariable Protocol failed:%r\n", __FUNCTION__, Status));
    return Status;
  }
  if (!ZelNodeIsSupportRamBackup ()) {
    RamBackupBmcLine ("RAM Backup is unsupported in compute node");
    return EFI_UNSUPPORTED;
  }
  // Resets the mark CheckUceRamBackup left in an earlier boot. It runs before the notification is
  // registered, so a mark set in this boot is not lost.
  if (PcdGetBool (PcdRamBackupClearUce)) {
    SetUceRamBackupInLastBoot (0);
  }
  UINTN Size = RAM_BACKUP_SETUP_SIZE;
  // Must precede GpiRegisterRamBackup and the tests below, which read their switches from these
  // bytes. A failure ends the driver before a handler is registered.
  Status = mSmmVariable->SmmGetVariable ((CHAR16 *)RAM_BACKUP_SETUP_VARIABLE_NAME, &gZelSetupVariableGuid, NULL, &Size,
                                         mRamBackupPrivate.Setup);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a] SmmGetVariable SystemConfigurationVar failed:%r\n", __FUNCTION__, Status));
    return Status;
  }
  mRamBackupPrivate.NodeVariant =
    GetBoardGroup () == 0xFF ? RAM_BACKUP_NODE_VARIANT_NO_GROUP : RAM_BACKUP_NODE_VARIANT_GROUP;
  Status = GpiRegisterRamBackup ();
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // With the backup enabled, the pad is configured later by the ATA notification. Otherwise no
  // such notification is registered, and the else branch configures it at once.
  if (mRamBackupPrivate.Setup[RAM_BACKUP_SETUP_ENABLE_OFFSET] == 1) {
    VOID *Registration = NULL;
    Status = gSmst->SmmRegisterProtocolNotify (&gEfiAtaPassThruProtocolGuid, RamBackupAtaProtocolNotify, &Registration);
    // A failed registration is logged, and the entry goes on with the GPI handler already in
    // place.
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "[%a] Register ATA pass-through notify failed:%r\n", __FUNCTION__, Status));
    }
    Status =
      gSmst->SmmRegisterProtocolNotify (&gEdkiiSmmExitBootServicesProtocolGuid, ExitBootServiceNotify, &Registration);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "[%a] Register exit boot services notify failed:%r\n", __FUNCTION__, Status));
    }
  } else {
    RamBackupBmcLine ("RAM Backup is disabled\n");
    Status = InitRamBackupGpio ();
    if (EFI_ERROR (Status)) {
      RamBackupBmcLine ("Init RAM Backup GPIO failed:%r\n", Status);
      return Status;
    }
  }
  if (mRamBackupPrivate.Setup[RAM_BACKUP_SETUP_NORMAL_OFF_OFFSET] == 1) {
    // May be withdrawn later, when RegisterSmiSource fails on the power button.
    PcdSetBoolS (PcdRamBackupNormalOffArmed, TRUE);
  }
  return EFI_SUCCESS;
}
