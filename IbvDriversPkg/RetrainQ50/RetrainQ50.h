// Link retrain of root port 0:C2:02.0.
#ifndef RETRAIN_Q50_H
#define RETRAIN_Q50_H

#include <PiPei.h>

// TRUE when the link is active at 8 GT/s.
BOOLEAN EFIAPI CheckLinkStatus (VOID);
// One slot power cycle and link retrain, 200 ms after each step.
VOID EFIAPI       RetrainLink (VOID);
EFI_STATUS EFIAPI RetrainQ50Entry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

#endif
