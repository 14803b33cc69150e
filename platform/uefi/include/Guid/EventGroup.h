#ifndef UEFI_HOST_EVENT_GROUP_GUID_H
#define UEFI_HOST_EVENT_GROUP_GUID_H

#include <Uefi/UefiBaseType.h>

// {7CE88FB3-4BD7-4679-87A8-A8D8DEE50D2B}
extern EFI_GUID gEfiEventReadyToBootGuid;
// {27ABF055-B1B8-4C26-8048-748F37BAA2DF}
extern EFI_GUID gEfiEventExitBootServicesGuid;
// {13FA7698-C831-49C7-87EA-8F43FCC25196}
extern EFI_GUID gEfiEventVirtualAddressChangeGuid;

#endif
