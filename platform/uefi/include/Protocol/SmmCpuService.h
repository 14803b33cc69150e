// SMM CPU service: which processor runs the caller. Only WhoAmI is served; the other members
// answer EFI_UNSUPPORTED (nothing on this platform adds, removes or switches processors in SMM).
#ifndef UEFI_HOST_SMM_CPU_SERVICE_H
#define UEFI_HOST_SMM_CPU_SERVICE_H

#include <Pi/PiSmmCis.h>

typedef struct _EFI_SMM_CPU_SERVICE_PROTOCOL EFI_SMM_CPU_SERVICE_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_SMM_CPU_SERVICE_UNSUPPORTED)(IN CONST EFI_SMM_CPU_SERVICE_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *EFI_SMM_WHOAMI)(IN CONST EFI_SMM_CPU_SERVICE_PROTOCOL *This,
                                           OUT UINTN *ProcessorNumber);

struct _EFI_SMM_CPU_SERVICE_PROTOCOL {
    EFI_SMM_CPU_SERVICE_UNSUPPORTED GetProcessorInfo;
    EFI_SMM_CPU_SERVICE_UNSUPPORTED SwitchBsp;
    EFI_SMM_CPU_SERVICE_UNSUPPORTED AddProcessor;
    EFI_SMM_CPU_SERVICE_UNSUPPORTED RemoveProcessor;
    EFI_SMM_WHOAMI WhoAmI;
    EFI_SMM_CPU_SERVICE_UNSUPPORTED RegisterExceptionHandler;
};

extern EFI_GUID gEfiSmmCpuServiceProtocolGuid;

#endif
