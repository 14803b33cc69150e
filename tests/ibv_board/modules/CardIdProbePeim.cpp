// Test image: a PEIM that identifies the board, as the early board module does.
#include <Library/BoardPlatformLib.h>
#include <Library/PcdLib.h>
#include <ZelPlatformPcd.h>

EFI_STATUS EFIAPI CardIdProbePeimEntry(IN EFI_PEI_FILE_HANDLE, IN CONST EFI_PEI_SERVICES **) {
    return PcdSet16S(PcdBiosId, GetBiosId());
}
