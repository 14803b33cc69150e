// A PEIM that asks to run again from permanent memory and records each run in a HOB.
#include <Library/HobLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/EndOfPeiPhase.h>
#include <PiPei.h>

#include "HostTestModule.h"

STATIC UINT32 mRuns = 0;
STATIC EFI_GUID mRecordGuid = HOST_TEST_PEIM_HOB_GUID;

// Runs in the copy that registered it, which must still be loaded when PEI ends.
STATIC EFI_STATUS EFIAPI OnEndOfPei(IN EFI_PEI_SERVICES **, IN EFI_PEI_NOTIFY_DESCRIPTOR *, IN VOID *) {
    HOST_TEST_PEIM_RECORD Record = {mRuns + HOST_TEST_END_OF_PEI_MARK, 0, EFI_SUCCESS};
    return BuildGuidDataHob(&mRecordGuid, &Record, sizeof(Record)) == NULL ? EFI_OUT_OF_RESOURCES
                                                                           : EFI_SUCCESS;
}
STATIC EFI_PEI_NOTIFY_DESCRIPTOR mEndOfPeiNotify = {
    EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
    &gEfiEndOfPeiSignalPpiGuid, OnEndOfPei};

EFI_STATUS EFIAPI HostTestPeimEntry(IN EFI_PEI_FILE_HANDLE FileHandle,
                                    IN CONST EFI_PEI_SERVICES **PeiServices) {
    (void)PeiServices;
    mRuns++;
    HOST_TEST_PEIM_RECORD Record = {mRuns, 0, PeiServicesRegisterForShadow(FileHandle)};
    if (BuildGuidDataHob(&mRecordGuid, &Record, sizeof(Record)) == NULL) {
        return EFI_OUT_OF_RESOURCES;
    }
    // Only the pre-memory run (the one whose shadow request succeeds) asks for End of PEI.
    return Record.ShadowStatus == EFI_SUCCESS ? PeiServicesNotifyPpi(&mEndOfPeiNotify) : EFI_SUCCESS;
}
