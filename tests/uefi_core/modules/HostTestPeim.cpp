// A PEIM that asks to run again from permanent memory and records each run in a HOB.
#include <Library/HobLib.h>
#include <Library/PeiServicesLib.h>
#include <PiPei.h>

#include "HostTestModule.h"

STATIC UINT32 mRuns = 0;
STATIC EFI_GUID mRecordGuid = HOST_TEST_PEIM_HOB_GUID;

EFI_STATUS EFIAPI HostTestPeimEntry(IN EFI_PEI_FILE_HANDLE FileHandle,
                                    IN CONST EFI_PEI_SERVICES **PeiServices) {
    (void)PeiServices;
    mRuns++;
    HOST_TEST_PEIM_RECORD Record = {mRuns, 0, PeiServicesRegisterForShadow(FileHandle)};
    if (BuildGuidDataHob(&mRecordGuid, &Record, sizeof(Record)) == NULL) {
        return EFI_OUT_OF_RESOURCES;
    }
    return EFI_SUCCESS;
}
