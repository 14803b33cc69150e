// The host's own runtime-services pointer; the machine sets it as the phase changes.
#include <Library/UefiRuntimeServicesTableLib.h>

EFI_RUNTIME_SERVICES *gRT = nullptr;
