// Linked into every DXE and SMM image: the image's own runtime-services pointer.
#include <Library/UefiRuntimeServicesTableLib.h>

EFI_RUNTIME_SERVICES *gRT = NULL;

EFI_STATUS EFIAPI UefiRuntimeServicesTableLibConstructor(IN EFI_HANDLE ImageHandle,
                                                         IN EFI_SYSTEM_TABLE *SystemTable) {
    (void)ImageHandle;
    gRT = SystemTable->RuntimeServices;
    return EFI_SUCCESS;
}
