// Recovery status through the code base's BMC-feature PPI.
#include "OemIpmiLibInternal.h"

#include <Library/PeiServicesLib.h>
#include <Ppi/IpmiBmcFeature.h>

// Passes a recovery status and type to the BMC-feature PPI, which is located anew on each call. If
// the PPI is not there, the locate error goes back to the caller; otherwise the caller gets the
// status of the PPI call.
EFI_STATUS EFIAPI
IpmiBmcFeatureLibSetRecoveryStatus (IN UINT8 RecoveryStatus, IN UINT8 RecoveryType)
{
  IPMI_BMC_FEATURE_PPI *Feature = NULL;
  EFI_STATUS            Status = PeiServicesLocatePpi (&gIpmiBmcFeaturePpiGuid, 0, NULL, (VOID **)&Feature);
  DEBUG ((EFI_D_INFO, "[PeiIpmiBmcFeatureLib]IpmiBmcFeatureLibSetRecoveryStatus Locate PPI %r\n", Status));
  if (EFI_ERROR (Status)) {
    return Status;
  }
  UINT8 Result = 0;
  Status = Feature->SetRecoveryStatus (Feature, RecoveryStatus, RecoveryType, &Result);
  DEBUG ((EFI_D_INFO, "[PeiIpmiBmcFeatureLib]IpmiBmcFeatureLibSetRecoveryStatus %r\n", Status));
  return Status;
}
