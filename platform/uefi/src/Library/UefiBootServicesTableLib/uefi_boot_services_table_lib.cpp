// The host's own image handle and table pointers; the machine sets them as the phase changes (an
// image carries its own copies, set by its generated entry).
#include <Library/UefiBootServicesTableLib.h>

EFI_HANDLE gImageHandle = nullptr;
EFI_SYSTEM_TABLE *gST = nullptr;
EFI_BOOT_SERVICES *gBS = nullptr;
