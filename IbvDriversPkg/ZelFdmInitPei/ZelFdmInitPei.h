// Fault-diagnosis records of PEI: CPU stacks, RAS setup switches, CPU type.
#ifndef ZEL_FDM_INIT_PEI_H
#define ZEL_FDM_INIT_PEI_H

#include <PiPei.h>

// Fixes the payload lengths of the three records and declares their senders. The 57 bytes of the
// CPU record are one count byte plus 7 bytes for each of 8 sockets, so length and slot size must
// change together.
#define FDM_CPU_STACK_LENGTH 57
#define FDM_RAS_SETUP_LENGTH 8
#define FDM_PLATFORM_LENGTH  1

EFI_STATUS EFIAPI GetSetupVariablePei (IN CONST CHAR16   *Name,
                                       IN CONST EFI_GUID *Guid,
                                       OUT UINTN         *Size,
                                       OUT VOID         **Buffer);
VOID EFIAPI       ZelFDMCpuStackInfoReport (VOID);
VOID EFIAPI       ZelFDMSetupInfoReport (VOID);
VOID EFIAPI       ZelFDMPlateformInfoReport (VOID);
EFI_STATUS EFIAPI ZelFdmInitPeimEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

#endif
