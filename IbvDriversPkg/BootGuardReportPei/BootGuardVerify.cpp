// The memory run's check: the volume the next phase runs from, hashed out of flash and compared with
// the manifest's digest. A failure turns the boot into a recovery boot.
#include "BootGuardReportPei.h"

#include <Library/BaseCryptLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PerformanceLib.h>
#include <Library/PostCodeLib.h>

// Hashes the flash volume that belongs to the boot mode and compares it with the digest from the
// manifest HOB. VerifyPostIbb drives this: it picks the volume, gets the expected digest through
// the manifest walk, has HashFlashVolume compute the actual one with a function from
// mHashAlgorithms, and records the outcome with StoreVerifyStatus. The manifest and status HOBs
// are its link to the first run and must have been built by then. A mismatch, an absent manifest
// or a failed hash leads to recovery mode, while a manifest without a boot IBB element ends the
// check early.
typedef BOOLEAN (EFIAPI *HASH_ALL) (IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue);

struct HASH_ALGORITHM {
  UINT16   HashAlg;
  UINTN    DigestSize;
  HASH_ALL HashAll;
};

// A digest size added here must not exceed BOOT_GUARD_MAX_DIGEST_SIZE, since VerifyPostIbb passes
// a buffer of that size; SHA-512 fills its 64 bytes exactly.
STATIC CONST HASH_ALGORITHM mHashAlgorithms[] = {
  { TPM_ALG_SHA1, SHA1_DIGEST_SIZE, Sha1HashAll },       { TPM_ALG_SHA256, SHA256_DIGEST_SIZE, Sha256HashAll },
  { TPM_ALG_SHA384, SHA384_DIGEST_SIZE, Sha384HashAll }, { TPM_ALG_SHA512, SHA512_DIGEST_SIZE, Sha512HashAll },
  { TPM_ALG_SM3_256, SM3_256_DIGEST_SIZE, Sm3HashAll },
};

// The interface pointer is NULL because the PPI is a pure signal: its presence is the message.
STATIC EFI_PEI_PPI_DESCRIPTOR mRecoveryModePpi = { EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                                   &gEfiPeiBootInRecoveryModePpiGuid, NULL };

// With Size 0 the loop does not run and the answer is TRUE.
STATIC BOOLEAN
IsZero (CONST UINT8 *Buffer, UINTN Size)
{
  for (UINTN Index = 0; Index < Size; Index++) {
    if (Buffer[Index] != 0) {
      return FALSE;
    }
  }
  return TRUE;
}

// Without the HOB the result is lost, and VerifyStatus then answers EFI_NOT_STARTED.
STATIC VOID
StoreVerifyStatus (EFI_STATUS Status)
{
  VOID *Hob = GetFirstGuidHob (&gBootGuardVerifyStatusHobGuid);
  if (Hob != NULL) {
    *(EFI_STATUS *)GET_GUID_HOB_DATA (Hob) = Status;
  }
}

EFI_STATUS EFIAPI
HashFlashVolume (IN UINT16 HashAlg, IN UINT32 Base, IN UINT32 Size, OUT UINT8 *Digest, OUT UINTN *DigestSize)
{
  CONST HASH_ALGORITHM *Algorithm = NULL;
  // The loop runs on after a match, which changes nothing as long as each id appears once in the
  // table.
  for (UINTN Index = 0; Index < ARRAY_SIZE (mHashAlgorithms); Index++) {
    if (mHashAlgorithms[Index].HashAlg == HashAlg) {
      Algorithm = &mHashAlgorithms[Index];
    }
  }
  if (Algorithm == NULL) {
    return EFI_UNSUPPORTED;
  }
  // Flash is reached by physical address: the volume is read into memory, then hashed.
  UINTN   Pages = EFI_SIZE_TO_PAGES (Size);
  // The main volume takes 0x961000 / 0x1000 = 2401 pages, so this depends on permanent memory
  // being installed.
  UINT32 *Copy = (UINT32 *)AllocatePages (Pages);
  if (Copy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  // Reading 32 bits at a time needs a base and size that are multiples of 4, as both volumes have.
  // DigestSize is written only on success; a failed read or hash leaves EFI_DEVICE_ERROR.
  if (MmioReadBuffer32 (Base, Size, Copy) != NULL && Algorithm->HashAll (Copy, Size, Digest)) {
    *DigestSize = Algorithm->DigestSize;
    Status = EFI_SUCCESS;
  }
  FreePages (Copy, Pages);
  return Status;
}

EFI_STATUS EFIAPI
VerifyPostIbb (IN CONST EFI_PEI_SERVICES **PeiServices)
{
  (VOID) PeiServices;
  // Ended at the verdict (pass or recovery); a skipped or impossible check leaves it open.
  PERF_START (NULL, "FvHash", NULL, 0);
  EFI_BOOT_MODE BootMode = BOOT_WITH_FULL_CONFIGURATION;
  PeiServicesGetBootMode (&BootMode);
  // Recovery selects a matching pair: the backup volume goes with PostIbbHash, the main volume
  // with ObbHash. Mixing them would make the comparison fail.
  BOOLEAN      Recovery = BootMode == BOOT_IN_RECOVERY_MODE;
  CONST CHAR8 *VolumeName = Recovery ? "FvBackup" : "FvMain";
  EFI_STATUS   Status;

  VOID *Hob = GetFirstGuidHob (&gBootGuardBpmHobGuid);
  // A missing HOB gives size 0, which skips the whole check and falls through to the recovery
  // steps.
  UINTN BpmSize = Hob != NULL ? GET_GUID_HOB_DATA_SIZE (Hob) : 0;
  if (Hob != NULL) {
    DEBUG ((DEBUG_INFO, "[BootGuard] Get HOB for BPM size:0x%x\n", (UINT32)BpmSize));
  }
  if (BpmSize != 0) {
    CONST UINT8 *Bpm = (CONST UINT8 *)GET_GUID_HOB_DATA (Hob);
    UINTN        ElementOffset = 0;
    INTN         Instance = BpmFindBootIbbInstance (Bpm, BpmSize, &ElementOffset);
    // Nothing is stored here, so the end-of-PEI report shows a failure although the boot mode
    // stays as it was.
    if (Instance < 0) {
      DEBUG ((DEBUG_ERROR, "[BootGuard] Fail to get the instance number of Ibb.\n"));
      return EFI_UNSUPPORTED;
    }
    DEBUG ((DEBUG_INFO, "[BootGuard] Instance = %xh.\n", (UINT32)Instance));

    BPM_HASH Hash;
    Status = BpmGetIbbHash (Bpm, BpmSize, ElementOffset, Recovery, &Hash);
    if (!EFI_ERROR (Status)) {
      DEBUG ((DEBUG_INFO,
              Recovery ? "[BootGuard] POST-IBB. (%08xh, %04xh, %xh\n" : "[BootGuard] OBB. (%08xh, %04xh, %xh\n",
              (UINT32)(UINTN)Hash.Digest, Hash.Size, Hash.HashAlg));
      // Such an entry holds no expected value. It must be caught before hashing, because
      // TPM_ALG_NULL has no table row and the resulting EFI_UNSUPPORTED would send the boot to
      // recovery.
      if (Hash.HashAlg == TPM_ALG_NULL || IsZero (Hash.Digest, Hash.Size)) {
        DEBUG ((DEBUG_INFO, "[BootGuard] Skip verify POST-IBB/OBB.\n"));
        StoreVerifyStatus (EFI_SUCCESS);
        return EFI_SUCCESS;
      }
      UINT8 Digest[BOOT_GUARD_MAX_DIGEST_SIZE];
      UINTN DigestSize = 0;
      Status = HashFlashVolume (Hash.HashAlg, Recovery ? FV_BACKUP_BASE : FV_MAIN_BASE,
                                Recovery ? FV_BACKUP_SIZE : FV_MAIN_SIZE, Digest, &DigestSize);
      // The sizes are compared before the contents, since CompareMem runs over the computed size
      // and would read past a shorter manifest digest.
      if (EFI_ERROR (Status)) {
        DEBUG ((DEBUG_ERROR, "[BootGuard] Get FIT BPM Entry fail.\n"));
      } else if (DigestSize != Hash.Size || CompareMem (Digest, Hash.Digest, DigestSize) != 0) {
        Status = EFI_SECURITY_VIOLATION;
      }
    }
    // This covers a mismatch as well as a hash structure beyond the BPM. Other errors skip the
    // message but still reach recovery.
    if (Status == EFI_SECURITY_VIOLATION) {
      DEBUG ((DEBUG_ERROR, "[BootGuard] HASH of %a verify fail.\n", VolumeName));
    }
    // Stored before the branch so that failures reach the report too.
    StoreVerifyStatus (Status);
    if (!EFI_ERROR (Status)) {
      DEBUG ((DEBUG_INFO, "[BootGuard] %a HASH verify PASS.\n", VolumeName));
      PERF_END (NULL, "FvHash", NULL, 0);
      return EFI_SUCCESS;
    }
  }

  // No manifest to check against, or the volume does not match it: boot the recovery way.
  PostCode (BOOT_GUARD_POST_CODE_RECOVERY);
  DEBUG ((DEBUG_ERROR, "[BootGuard] WARNING: %a HASH verify FAILURE.\n", VolumeName));
  // The mode is set before the PPI is installed, because installing can run waiting callbacks at
  // once and they should see recovery mode.
  Status = PeiServicesSetBootMode (BOOT_IN_RECOVERY_MODE);
  ASSERT_EFI_ERROR (Status);
  DEBUG ((DEBUG_INFO, "[BootGuard] WARNING: Enter Recovery Mode.\n"));
  Status = PeiServicesInstallPpi (&mRecoveryModePpi);
  ASSERT_EFI_ERROR (Status);
  DEBUG ((DEBUG_INFO, "[BootGuard] WARNING: Invoke Recovery Service.\n"));
  PERF_END (NULL, "FvHash", NULL, 0);
  // Recovery also returns success; the verdict travels in the status HOB and the boot mode.
  return EFI_SUCCESS;
}
