// Boot Guard report PEIM. The first run (from flash, before memory) copies the BPM into a HOB,
// leaves a "not verified" status HOB and registers for the end of PEI; the second run (shadowed to
// memory, fresh globals) verifies and writes its result into that HOB, where the notification of
// the first run's copy finds it.
#include "BootGuardReportPei.h"

#include <Library/BaseLib.h>
#include <Library/BmcEventLogLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/IoLib.h>
#include <Library/PciSegmentLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/EndOfPeiPhase.h>
#include <Ppi/TextOutput.h>

// {36C3CAA1-26CF-48AF-A0FE-D5105136AACB}
EFI_GUID gBootGuardBpmHobGuid = { 0x36C3CAA1, 0x26CF, 0x48AF, { 0xA0, 0xFE, 0xD5, 0x10, 0x51, 0x36, 0xAA, 0xCB } };
// {C8C6D1F2-4B7E-4E5A-9D63-2F1A0B84E3D7}
EFI_GUID gBootGuardVerifyStatusHobGuid = { 0xC8C6D1F2,
                                           0x4B7E,
                                           0x4E5A,
                                           { 0x9D, 0x63, 0x2F, 0x1A, 0x0B, 0x84, 0xE3, 0xD7 } };
// {17EE496A-D8E4-4B9A-94D1-CE8272300850}
EFI_GUID gEfiPeiBootInRecoveryModePpiGuid = { 0x17EE496A,
                                              0xD8E4,
                                              0x4B9A,
                                              { 0x94, 0xD1, 0xCE, 0x82, 0x72, 0x30, 0x08, 0x50 } };

STATIC BOOLEAN mShadowedRun = FALSE;

// Registration hands over this descriptor by pointer, so it needs static storage that outlives the
// call.
STATIC EFI_PEI_NOTIFY_DESCRIPTOR mEndOfPeiNotify = { EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK
                                                       | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                                     &gEfiEndOfPeiSignalPpiGuid, BootGuardEndOfPeiNotify };

// Both success lines carry the same event code, so only their text tells IBB from Post-IBB.
STATIC CONST CHAR8 mIbbSuccessLine[] = "BIOS,Boot Guard IBB Verify Success!,EvtCode:21700BE0";
STATIC CONST CHAR8 mPostIbbSuccessLine[] = "BIOS,Boot Guard Post-IBB Verify Success!,EvtCode:21700BE0";
STATIC CONST CHAR8 mPostIbbFailLine[] = "BIOS,Boot Guard Post-IBB Verify Fail!,EvtCode:21700BE1";

// Legacy needs both sources to agree: the ME bit is clear and so are all three profile bits of the
// MSR. A profile value of 0x10 is therefore not legacy, but it still fails IsVerifiedBoot and ends
// as a measured boot.
STATIC BOOLEAN
IsLegacyBoot (VOID)
{
  UINT32 MeStatus = PciSegmentRead32 (PCI_SEGMENT_LIB_ADDRESS (0, 0, 22, 0, R_ME_HFSTS));
  UINT64 AcmStatus = AsmReadMsr64 (MSR_BOOT_GUARD_SACM_INFO);
  return (MeStatus & B_ME_BOOT_GUARD_ACTIVE) == 0 && (AcmStatus & B_BOOT_GUARD_PROFILE_MASK) == 0;
}

// The verified bit, 0x40, is one of the bits in the profile mask 0x70, so a boot that passes here
// cannot have counted as legacy.
STATIC BOOLEAN
IsVerifiedBoot (VOID)
{
  return (AsmReadMsr64 (MSR_BOOT_GUARD_SACM_INFO) & B_BOOT_GUARD_VERIFIED) != 0;
}

// The screen is optional: without the text output PPI the line is dropped and the caller is not
// told.
STATIC VOID
ShowLine (IN CONST EFI_PEI_SERVICES **PeiServices, IN UINTN Row, IN CONST CHAR8 *Text)
{
  PEI_TEXT_OUTPUT_PPI *TextOutput = NULL;
  if (!EFI_ERROR (PeiServicesLocatePpi (&gPeiTextOutputPpiGuid, 0, NULL, (VOID **)&TextOutput)) && TextOutput != NULL) {
    TextOutput->WriteStringAt (TextOutput, PeiServices, BOOT_GUARD_SCREEN_COLUMN, Row, 0xFFFF0000, 0, Text);
  }
}

// "Not verified" until the memory run stores its result.
STATIC EFI_STATUS
CreateVerifyStatusHob (VOID)
{
  // EFI_NOT_STARTED is an error code, so a HOB that nobody updates is reported as a failure.
  EFI_STATUS NotVerified = EFI_NOT_STARTED;
  return BuildGuidDataHob (&gBootGuardVerifyStatusHobGuid, &NotVerified, sizeof (NotVerified)) != NULL
           ? EFI_SUCCESS
           : EFI_OUT_OF_RESOURCES;
}

// A missing or short HOB gives the same EFI_NOT_STARTED as an untouched one, which keeps the
// end-of-PEI report from reading past the data or claiming success.
STATIC EFI_STATUS
VerifyStatus (VOID)
{
  VOID *Hob = GetFirstGuidHob (&gBootGuardVerifyStatusHobGuid);
  if (Hob == NULL || GET_GUID_HOB_DATA_SIZE (Hob) < sizeof (EFI_STATUS)) {
    return EFI_NOT_STARTED;
  }
  return *(EFI_STATUS *)GET_GUID_HOB_DATA (Hob);
}

// Copies the manifest straight into the HOB's data area. The later run parses this copy and not
// the flash, so its bounds checks and its reads see the same bytes.
EFI_STATUS EFIAPI
CreateBpmHob (VOID)
{
  UINT32     BpmAddress = 0;
  UINT32     BpmSize = 0;
  EFI_STATUS Status = FindBpmThroughFit (&BpmAddress, &BpmSize);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  DEBUG ((DEBUG_INFO, "[BootGuard] Create HOB for BPM size:0x%x\n", BpmSize));
  VOID *Copy = BuildGuidHob (&gBootGuardBpmHobGuid, BpmSize);
  if (Copy == NULL) {
    return EFI_UNSUPPORTED;
  }
  MmioReadBuffer8 (BpmAddress, BpmSize, (UINT8 *)Copy);
  return EFI_SUCCESS;
}

// Runs twice for one boot. The early exits come before the shadow registration, so legacy,
// measured-only and S3 boots create no HOBs, register no callback and report nothing.
EFI_STATUS EFIAPI
BootGuardPostIbbMain (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  if (IsLegacyBoot ()) {
    DEBUG ((DEBUG_INFO, "[BootGuard] Legacy boot.\n"));
    return EFI_ABORTED;
  }
  if (!IsVerifiedBoot ()) {
    DEBUG ((DEBUG_INFO, "[BootGuard] Only measured boot.\n"));
    return EFI_ABORTED;
  }
  // This default stands if the boot mode cannot be read, so such a boot is not taken for an S3
  // resume.
  EFI_BOOT_MODE BootMode = BOOT_WITH_FULL_CONFIGURATION;
  PeiServicesGetBootMode (&BootMode);
  if (BootMode == BOOT_ON_S3_RESUME) {
    DEBUG ((DEBUG_INFO, "[BootGuard] S3.\n"));
    return EFI_ABORTED;
  }
  DEBUG ((DEBUG_INFO, "[BootGuard] Verified boot.\n"));
  // The first call registers the module to be loaded again in memory; the same call from that
  // second run returns EFI_ALREADY_STARTED, which is how the two runs are told apart.
  EFI_STATUS Status = PeiServicesRegisterForShadow (FileHandle);
  if (Status == EFI_ALREADY_STARTED) {
    mShadowedRun = TRUE;
    return VerifyPostIbb (PeiServices);
  }
  ASSERT (Status != EFI_NOT_FOUND);
  // The status HOB has to exist before the second run, because StoreVerifyStatus only updates it
  // and does not create one.
  Status = CreateVerifyStatusHob ();
  ASSERT_EFI_ERROR (Status);
  // Where asserts are compiled out, a failed copy does not stop the flow: the second run finds no
  // BPM HOB and takes the recovery path.
  Status = CreateBpmHob ();
  ASSERT_EFI_ERROR (Status);
  Status = PeiServicesNotifyPpi (&mEndOfPeiNotify);
  ASSERT_EFI_ERROR (Status);
  return Status;
}

// Reports two results, IBB on row 0 and Post-IBB on row 1, each to the debug log, the BMC and the
// screen. The IBB line needs no test here, since the callback is registered only after
// IsVerifiedBoot has returned TRUE.
EFI_STATUS EFIAPI
BootGuardEndOfPeiNotify (IN EFI_PEI_SERVICES         **PeiServices,
                         IN EFI_PEI_NOTIFY_DESCRIPTOR *NotifyDescriptor,
                         IN VOID                      *Ppi)
{
  (VOID) NotifyDescriptor;
  (VOID) Ppi;
  CONST EFI_PEI_SERVICES **Services = (CONST EFI_PEI_SERVICES **)PeiServices;
  DEBUG ((DEBUG_OEM, "[BootGuard] Boot Guard IBB Verify Success!\n"));
  BootGuardReportLogToBmc (mIbbSuccessLine);
  ShowLine (Services, 0, "Boot Guard IBB Verify Success!");
  // Any error counts as a failure, including the initial EFI_NOT_STARTED when the second run
  // stored nothing.
  if (EFI_ERROR (VerifyStatus ())) {
    DEBUG ((DEBUG_OEM, "[BootGuard] Boot Guard Post-IBB Verify Fail!\n"));
    BootGuardReportLogToBmc (mPostIbbFailLine);
    ShowLine (Services, 1, "Boot Guard Post-IBB Verify Fail!");
  } else {
    DEBUG ((DEBUG_OEM, "[BootGuard] Boot Guard Post-IBB Verify Success!\n"));
    BootGuardReportLogToBmc (mPostIbbSuccessLine);
    ShowLine (Services, 1, "Boot Guard Post-IBB Verify Success!");
  }
  return EFI_SUCCESS;
}

// The result of the main flow is dropped on purpose of control flow alone: EFI_ABORTED there just
// means a boot without a check, and the dispatcher gets success either way.
EFI_STATUS EFIAPI
BootGuardReportPeiEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices)
{
  BootGuardPostIbbMain (FileHandle, PeiServices);
  return EFI_SUCCESS;
}
