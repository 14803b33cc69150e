// BMC feature services of the BIOS code base in PEI.
#ifndef UEFI_HOST_IPMI_BMC_FEATURE_PPI_H
#define UEFI_HOST_IPMI_BMC_FEATURE_PPI_H

#include <Uefi/UefiBaseType.h>

typedef struct _IPMI_BMC_FEATURE_PPI IPMI_BMC_FEATURE_PPI;

typedef EFI_STATUS(EFIAPI *IPMI_BMC_FEATURE_SET_RECOVERY_STATUS)(IN IPMI_BMC_FEATURE_PPI *This,
                                                                 IN UINT8 Status, IN UINT8 Type,
                                                                 OUT UINT8 *Result);

struct _IPMI_BMC_FEATURE_PPI {
    IPMI_BMC_FEATURE_SET_RECOVERY_STATUS SetRecoveryStatus;
};

// {7759DB5C-EED9-4268-9B48-DBEE7CE06CB3}
extern EFI_GUID gIpmiBmcFeaturePpiGuid;

// Token space of the code base's IPMI settings; boolean token 1 enables the BMC boot-option query.
// {4CE9AC10-FADB-4AAA-94A1-F8DDE75EFA69}
extern EFI_GUID gIpmiFeatureTokenSpaceGuid;
#define IPMI_FEATURE_PCD_BOOT_OPTION_QUERY 1

#endif
