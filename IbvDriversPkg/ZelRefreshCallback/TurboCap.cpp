// The turbo-capable byte of the power-management storage, from what the processor reports.
#include "ZelRefreshCallback.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/PcdLib.h>
#include <Library/SetupLib.h>
#include <Library/SetupVariableServicesLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/H2OSetupBrowserData.h>

// Sets the turbo-capable byte of SocketPowerManagementConfig to what the processor reports.
// UpdateTurboCapVariable patches the stored variable, while UpdateTurboCap patches a copy of the
// defaults and hands it to WriteStorage. The first runs from TurboCapNotify when the signal
// protocol is installed, provided RegisterTurboCapNotify was called before. Both take the value
// from IsTurboCapable and leave the other bytes as read.
STATIC EFI_EVENT mTurboCapEvent = NULL;
STATIC VOID     *mTurboCapRegistration = NULL;
STATIC EFI_GUID  mH2OSetupTokenSpace = H2O_SETUP_TOKEN_SPACE_GUID;

BOOLEAN
IsTurboCapable (VOID)
{
  UINT32 Eax = 0;
  AsmCpuid (6, &Eax, NULL, NULL, NULL);
  // CPUID leaf 6 shows this bit only while turbo is available, so a clear bit alone doesn't prove
  // that the processor lacks it.
  if ((Eax & BIT1) != 0) {
    return TRUE;
  }
  // Turbo present but switched off.
  return (AsmReadMsr64 (0x1A0) & (1ULL << 38)) != 0 ? TRUE : FALSE;
}

VOID
UpdateTurboCapVariable (VOID)
{
  UINT8      Pm[PM_CONFIG_SIZE];
  UINTN      Size = sizeof (Pm);
  UINT32     Attributes = 0;
  EFI_STATUS Status = gRT->GetVariable ((CHAR16 *)u"SocketPowerManagementConfig", &gEfiSocketPowermanagementVarGuid,
                                        &Attributes, &Size, Pm);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "UpdateTurboCapVariable CommonGetVariable Status = %r.\n", Status));
    return;
  }
  Pm[PM_TURBO_CAPABLE] = IsTurboCapable ();
  // Attributes and Size go back as they were read, so only the one byte changes.
  Status = SetVariableToSensitiveVariable ((CHAR16 *)u"SocketPowerManagementConfig", &gEfiSocketPowermanagementVarGuid,
                                           Attributes, Size, Pm);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "UpdateTurboCapVariable SetVariableToSensitiveVariable Status = %r.\n", Status));
  }
}

VOID
UpdateTurboCap (VOID)
{
  UINT8      Pm[PM_CONFIG_SIZE];
  UINTN      Size = sizeof (Pm);
  UINT16     Store = LibPcdGetEx16 (&mH2OSetupTokenSpace, H2O_SETUP_PCD_DEFAULT_STORE_ID);
  EFI_STATUS Status =
    CommonGetDefaultVariable (u"SocketPowerManagementConfig", &gEfiSocketPowermanagementVarGuid, Store, &Size, Pm);
  if (EFI_ERROR (Status)) {
    // Size was passed by pointer to the failed call, so it is set to the full buffer again before
    // store 0 is tried.
    Size = sizeof (Pm);
    Status = CommonGetDefaultVariable (u"SocketPowerManagementConfig", &gEfiSocketPowermanagementVarGuid, 0, &Size, Pm);
  }
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "UpdateTurboCap CommonGetDefaultVariable FALL, Status = %r.\n", Status));
    return;
  }
  Pm[PM_TURBO_CAPABLE] = IsTurboCapable ();
  WriteStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm);
}

VOID EFIAPI
TurboCapNotify (IN EFI_EVENT Event, IN VOID *Context)
{
  (VOID) Context;
  // Closed first, so the handler runs once even if the protocol can't be found.
  gBS->CloseEvent (Event);
  SETUP_SIGNAL_PROTOCOL *Signal = NULL;
  if (EFI_ERROR (gBS->LocateProtocol (&gTurboCapSignalProtocolGuid, NULL, (VOID **)&Signal))) {
    return;
  }
  // Bit 1 is ignored: a Word of 0 or 2 passes, 1 or 3 doesn't.
  if ((Signal->Word & ~(UINT32)BIT1) == 0) {
    UpdateTurboCapVariable ();
  }
}

VOID
RegisterTurboCapNotify (VOID)
{
  if (EFI_ERROR (gBS->CreateEvent (EVT_NOTIFY_SIGNAL, 7, TurboCapNotify, NULL, &mTurboCapEvent))) {
    return;
  }
  gBS->RegisterProtocolNotify (&gTurboCapSignalProtocolGuid, mTurboCapEvent, &mTurboCapRegistration);
}
