// Early board identification.
#ifndef ZEL_PRE_INIT_H
#define ZEL_PRE_INIT_H

#include <PiPei.h>

// Configures the identity pads; the first failing pad's status.
EFI_STATUS EFIAPI ZelPreInitGpio (VOID);
// Publishes the boot type and tells the BMC after a boot with default settings.
VOID EFIAPI ReportBootTypeToBmc (VOID);
// The module's work; the status of the BIOS version-text read.
EFI_STATUS EFIAPI PreInitPeim (VOID);
EFI_STATUS EFIAPI ZelPreInitEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

#endif
