// The manager's start and end, its configuration access functions and the page start.
#include "CertificateCheck.h"
#include "TlsCertManager.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>

// Starts and stops the manager and answers the browser's calls. TlsCertManagerFormInit builds the
// context, installs the device path and configuration access on a new handle, and only then
// registers the packages for that handle. Selecting import or delete reaches
// TlsCertManagerCallback, which records the mode and lets StartPage reset the menus and show the
// first list; later selections go to the file or the certificate list by ListKind.
// TlsCertManagerFormUnload undoes the start and also serves as its error path.
EFI_GUID gTlsCertManagerFormSetGuid = TLS_CERT_MANAGER_FORMSET_GUID;
EFI_GUID gTlsCaCertificateGuid = TLS_CA_CERTIFICATE_GUID;

STATIC EFI_GUID mFormSetPcdTokenSpace = TLS_CERT_FORMSET_PCD_TOKEN_SPACE;

// Template for the pool copy made at start. Node lengths are stored as low and high byte: 20 for
// the vendor node (4 header bytes and a 16-byte GUID) and 4 for the end node.
STATIC CONST TLS_CERT_VENDOR_DEVICE_PATH mVendorDevicePath = {
  { { HARDWARE_DEVICE_PATH, HW_VENDOR_DP, { (UINT8)sizeof (VENDOR_DEVICE_PATH), 0 } }, TLS_CERT_MANAGER_VENDOR_GUID },
  { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, { 4, 0 } }
};

// Opens the import or delete page for the PageMode the callback has just stored. Protocols come
// first, then the old menus are dropped, then the list is built with question 0. A missing dialog
// protocol ends it before any menu is touched, and that status goes back to the browser.
STATIC EFI_STATUS
StartPage (TLS_CERT_MANAGER_CONTEXT *Context)
{
  if (EFI_ERROR (gBS->LocateProtocol (&gCryptoServicesProtocolGuid, NULL, (VOID **)&Context->Crypto))) {
    Context->Crypto = NULL; // the steps that need it report EFI_NOT_READY
  }
  // Kept once found; a failed lookup leaves NULL, so the next page start tries again.
  if (Context->Dialog == NULL) {
    EFI_STATUS Status = gBS->LocateProtocol (&gH2ODialogProtocolGuid, NULL, (VOID **)&Context->Dialog);
    if (EFI_ERROR (Status)) {
      Context->Dialog = NULL;
      return Status;
    }
  }
  // Entries of an earlier visit are released before a new list is built; TRUE marks them as file
  // entries.
  FreeMenu (&Context->VolumeMenu, TRUE);
  FreeMenu (&Context->DirectoryMenu, TRUE);
  if (Context->PageMode == PageModeDelete) {
    DEBUG ((DEBUG_INFO, "InitializeCertificateListMenu\n"));
    Context->ListKind = ListKindCertificates;
    return UpdateEmCertFileExplorer (Context, 0);
  }
  DEBUG ((DEBUG_INFO, "InitializeFileListMenu\n"));
  // Must be set before the call below, which gets question 0 and so has no selection to go by.
  Context->ExplorerState = ExplorerRelist;
  Context->ListKind = ListKindFiles;
  return UpdateEmFileExplorer (Context, 0);
}

// The form set declares no variable store, so there is nothing to extract. Progress points to the
// start of the request to show that none of it was processed.
EFI_STATUS EFIAPI
TlsCertManagerExtractConfig (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *,
                             IN CONST EFI_STRING Request,
                             OUT EFI_STRING     *Progress,
                             OUT EFI_STRING     *Results)
{
  if (Progress == NULL || Results == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  *Progress = Request;
  return EFI_NOT_FOUND;
}

// Checks only whether the configuration header names this form set and store; no setting is saved.
// The expected header is built as text and compared character by character.
EFI_STATUS EFIAPI
TlsCertManagerRouteConfig (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                           IN CONST EFI_STRING                      Configuration,
                           OUT EFI_STRING                          *Progress)
{
  if (This == NULL || Progress == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  *Progress = Configuration;
  if (Configuration == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  // "GUID=<32 hex digits of the GUID's bytes>&NAME=<name as hex UCS-2>": the header names this
  // form set and its variable-store name.
  CHAR16        Expected[5 + 32 + 6 + 31 * 4 + 1];
  UINTN         At = 0;
  CONST CHAR16 *Prefix = u"GUID=";
  for (UINTN I = 0; Prefix[I] != 0; ++I) {
    Expected[At++] = Prefix[I];
  }
  STATIC CONST CHAR16 Hex[] = u"0123456789abcdef";
  CONST UINT8        *Guid = (CONST UINT8 *)&gTlsCertManagerFormSetGuid;
  for (UINTN I = 0; I < sizeof (EFI_GUID); ++I) {
    // The GUID is written in memory order, high nibble first. Its first field 0xB0EAE4F8 is stored
    // little-endian and gives "f8e4eab0".
    Expected[At++] = Hex[Guid[I] >> 4];
    Expected[At++] = Hex[Guid[I] & 0x0F];
  }
  CONST CHAR16 *NameKey = u"&NAME=";
  for (UINTN I = 0; NameKey[I] != 0; ++I) {
    Expected[At++] = NameKey[I];
  }
  CONST CHAR16 *Name = TLS_CERT_VARSTORE_NAME;
  for (UINTN I = 0; Name[I] != 0; ++I) {
    for (INTN Shift = 12; Shift >= 0; Shift -= 4) {
      // Each UCS-2 character becomes four digits, highest nibble first: 'T' is 0x0054 and gives
      // "0054".
      Expected[At++] = Hex[(Name[I] >> Shift) & 0x0F];
    }
  }
  Expected[At] = 0;
  // Hex digits may come in either case.
  for (UINTN I = 0; I < At; ++I) {
    CHAR16 C = Configuration[I];
    // Only positions where a lower-case hex letter is expected are folded. The capitals in "GUID="
    // and "&NAME=" must match exactly.
    if (C >= u'A' && C <= u'F' && Expected[I] >= u'a' && Expected[I] <= u'f') {
      C = (CHAR16)(C - u'A' + u'a');
    }
    // Also stops at the end of a short string: its terminator differs from every expected
    // character, so nothing behind it is read.
    if (C != Expected[I]) {
      return EFI_NOT_FOUND;
    }
  }
  // The name must end here or be followed by the next element. Without this test a longer name
  // with the same beginning would match.
  return (Configuration[At] == 0 || Configuration[At] == u'&') ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Handles only the CHANGING action. The two goto questions start a page and return its status;
// list entries return success whatever the list code reports.
EFI_STATUS EFIAPI
TlsCertManagerCallback (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                        IN EFI_BROWSER_ACTION                    Action,
                        IN EFI_QUESTION_ID                       QuestionId,
                        IN UINT8                                 Type,
                        IN OUT EFI_IFR_TYPE_VALUE               *Value,
                        OUT EFI_BROWSER_ACTION_REQUEST *)
{
  if (This == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  if (Action != EFI_BROWSER_ACTION_CHANGING) {
    return EFI_UNSUPPORTED;
  }
  DEBUG ((DEBUG_INFO, "Callback Action: %d QuestionId: %08x\n", 0, QuestionId));
  if (Value == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  TLS_CERT_MANAGER_CONTEXT *Context = TLS_CERT_MANAGER_FROM_CONFIG_ACCESS (This);
  // Mode, value and explorer state are stored before StartPage, which reads PageMode to choose the
  // list.
  if (QuestionId == TLS_CERT_QUESTION_IMPORT || QuestionId == TLS_CERT_QUESTION_DELETE) {
    Context->PageMode = QuestionId == TLS_CERT_QUESTION_IMPORT ? PageModeImport : PageModeDelete;
    Context->ValueType = Type;
    Context->Value = *Value;
    Context->ExplorerState = 0;
    return StartPage (Context);
  }
  DEBUG ((DEBUG_INFO, "Callback Action: %d QuestionId: %08x DEFAULT\n", 0, QuestionId));
  if (QuestionId < TLS_CERT_QUESTION_FILE_BASE) {
    return EFI_SUCCESS;
  }
  // ListKind decides, not the id's range, so the id is taken as belonging to the list shown last.
  if (Context->ListKind == ListKindCertificates) {
    UpdateEmCertFileExplorer (Context, QuestionId);
  } else if (EFI_ERROR (UpdateEmFileExplorer (Context, QuestionId))) {
    // When a file selection fails, the explorer falls back to a fresh listing, the same state and
    // question 0 that a page start uses.
    Context->ExplorerState = ExplorerRelist;
    UpdateEmFileExplorer (Context, 0);
  }
  return EFI_SUCCESS;
}

// Releases whatever a complete or partial start has acquired, testing each member first. The
// protocols and packages go before the memory behind them is freed, and the context goes last
// because the steps before read it.
EFI_STATUS EFIAPI
TlsCertManagerFormUnload (IN TLS_CERT_MANAGER_CONTEXT *Context)
{
  if (Context == NULL) {
    return EFI_SUCCESS;
  }
  if (Context->DriverHandle != NULL) {
    gBS->UninstallMultipleProtocolInterfaces (Context->DriverHandle, &gEfiDevicePathProtocolGuid, Context->DevicePath,
                                              &gEfiHiiConfigAccessProtocolGuid, &Context->ConfigAccess, NULL);
  }
  if (Context->HiiHandle != NULL) {
    HiiRemovePackages (Context->HiiHandle);
  }
  FreeMenu (&Context->VolumeMenu, TRUE);
  FreeMenu (&Context->DirectoryMenu, TRUE);
  FreeMenu (&Context->CertificateMenu, FALSE);
  if (Context->StringPackages != NULL) {
    FreePool (Context->StringPackages);
  }
  if (Context->DevicePath != NULL) {
    FreePool (Context->DevicePath);
  }
  FreePool (Context);
  return EFI_SUCCESS;
}

// Sets *Context only once protocols and packages are in place; on an error return the caller's
// pointer is left unchanged. Failures after the first two allocations are cleaned up through
// TlsCertManagerFormUnload.
EFI_STATUS EFIAPI
TlsCertManagerFormInit (OUT TLS_CERT_MANAGER_CONTEXT **Context)
{
  TLS_CERT_MANAGER_CONTEXT *Private = (TLS_CERT_MANAGER_CONTEXT *)AllocateZeroPool (sizeof (*Private));
  if (Private == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  Private->DevicePath =
    (TLS_CERT_VENDOR_DEVICE_PATH *)AllocateCopyPool (sizeof (mVendorDevicePath), &mVendorDevicePath);
  if (Private->DevicePath == NULL) {
    FreePool (Private);
    return EFI_OUT_OF_RESOURCES;
  }
  Private->Signature = TLS_CERT_MANAGER_SIGNATURE;
  Private->FormSetGuid = gTlsCertManagerFormSetGuid;
  Private->ConfigAccess.ExtractConfig = TlsCertManagerExtractConfig;
  Private->ConfigAccess.RouteConfig = TlsCertManagerRouteConfig;
  Private->ConfigAccess.Callback = TlsCertManagerCallback;

  // DriverHandle is still NULL from the zeroed allocation, which makes the boot service create a
  // new handle.
  EFI_STATUS Status =
    gBS->InstallMultipleProtocolInterfaces (&Private->DriverHandle, &gEfiDevicePathProtocolGuid, Private->DevicePath,
                                            &gEfiHiiConfigAccessProtocolGuid, &Private->ConfigAccess, NULL);
  if (EFI_ERROR (Status)) {
    // Keeps the unload from uninstalling protocols that were never installed.
    Private->DriverHandle = NULL;
    TlsCertManagerFormUnload (Private);
    return Status;
  }
  Private->StringPackages = TlsCertManagerBuildStrings ();
  // A failed string build is turned into a NULL handle, so both failures share the one exit below.
  Private->HiiHandle = Private->StringPackages == NULL
                         ? NULL
                         : HiiAddPackages (&Private->FormSetGuid, Private->DriverHandle, TlsCertManagerVfrBin,
                                           Private->StringPackages, NULL);
  if (Private->HiiHandle == NULL) {
    TlsCertManagerFormUnload (Private);
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN GuidSize = sizeof (EFI_GUID);
  // A failure trips the assertion where assertions are enabled; otherwise the start goes on
  // without it.
  Status = LibPcdSetExPtrS (&mFormSetPcdTokenSpace, TLS_CERT_FORMSET_PCD_TOKEN, &GuidSize, &Private->FormSetGuid);
  ASSERT_EFI_ERROR (Status);
  *Context = Private;

  UINT8 *Data = NULL;
  UINTN  Size = 0;
  // Existing certificates are checked once at start. Neither an unreadable variable nor the
  // outcome of the check changes the return status, and the buffer is freed here.
  if (!EFI_ERROR (GetCaCertificateVariable (&Data, &Size))) {
    DEBUG ((DEBUG_INFO, "Check TLS Certificate - START\n"));
    UINT8 Flags = ZEL_CERT_FLAG_REPORT;
    ZelCheckCertificateWhetherValid (Data, Size, &Flags);
    DEBUG ((DEBUG_INFO, "Check TLS Certificate - END\n"));
    FreePool (Data);
  }
  return EFI_SUCCESS;
}
