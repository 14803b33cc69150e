// The code base's TLS driver as it hosts the certificate manager: its service binding protocol,
// then the manager's form; TLS works on when the form cannot start.
#include "TlsCertManager.h"

#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>

// {952CB795-FF36-48CF-A249-4DF486D6AB8D}
STATIC EFI_GUID mTlsServiceBindingProtocolGuid = { 0x952CB795,
                                                   0xFF36,
                                                   0x48CF,
                                                   { 0xA2, 0x49, 0x4D, 0xF4, 0x86, 0xD6, 0xAB, 0x8D } };

// Callers reach the functions by position, so the member order is part of the protocol's
// interface.
typedef struct {
  EFI_STATUS (EFIAPI *CreateChild) (IN VOID *This, IN OUT EFI_HANDLE *ChildHandle);
  EFI_STATUS (EFIAPI *DestroyChild) (IN VOID *This, IN EFI_HANDLE ChildHandle);
} TLS_SERVICE_BINDING;

// TLS sessions themselves are not part of this image's work here.
STATIC EFI_STATUS EFIAPI
TlsCreateChild (IN VOID *This, IN OUT EFI_HANDLE *ChildHandle)
{
  (VOID) This;
  (VOID) ChildHandle;
  return EFI_UNSUPPORTED;
}

// No child can exist, since TlsCreateChild makes none, so there is nothing to destroy.
STATIC EFI_STATUS EFIAPI
TlsDestroyChild (IN VOID *This, IN EFI_HANDLE ChildHandle)
{
  (VOID) This;
  (VOID) ChildHandle;
  return EFI_UNSUPPORTED;
}

// Static because the protocol database keeps the pointer itself, and TlsDriverUnload must pass the
// same pointer to uninstall it.
STATIC TLS_SERVICE_BINDING       mTlsServiceBinding = { TlsCreateChild, TlsDestroyChild };
STATIC EFI_HANDLE                mTlsServiceHandle = NULL;
STATIC TLS_CERT_MANAGER_CONTEXT *mTlsCertManager = NULL;

EFI_STATUS EFIAPI
TlsDriverUnload (IN EFI_HANDLE ImageHandle)
{
  (VOID) ImageHandle;
  TlsCertManagerFormUnload (mTlsCertManager);
  mTlsCertManager = NULL;
  // The handle is cleared after the uninstall, so a second call skips it.
  if (mTlsServiceHandle != NULL) {
    gBS->UninstallProtocolInterface (mTlsServiceHandle, &mTlsServiceBindingProtocolGuid, &mTlsServiceBinding);
    mTlsServiceHandle = NULL;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
TlsDriverEntryPoint (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) SystemTable;
  // A handle that is already set makes the call add the protocol to the image's own handle; NULL
  // would create a new one.
  mTlsServiceHandle = ImageHandle;
  EFI_STATUS Status = gBS->InstallProtocolInterface (&mTlsServiceHandle, &mTlsServiceBindingProtocolGuid,
                                                     EFI_NATIVE_INTERFACE, &mTlsServiceBinding);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // The failure is kept out of the return value: an error from the entry point would get the image
  // unloaded while its protocol is still installed.
  if (EFI_ERROR (TlsCertManagerFormInit (&mTlsCertManager))) {
    mTlsCertManager = NULL;
    DEBUG ((DEBUG_ERROR, "TLS certificate manager not started\n"));
  }
  return EFI_SUCCESS;
}
