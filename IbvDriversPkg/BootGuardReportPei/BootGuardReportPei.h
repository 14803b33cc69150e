// Boot Guard post-IBB verification: once memory is up the next firmware volume is hashed and checked
// against the Boot Policy Manifest's digest; the result goes to the BMC and the screen at the end
// of PEI.
#ifndef BOOT_GUARD_REPORT_PEI_H
#define BOOT_GUARD_REPORT_PEI_H

#include <PiPei.h>

// Firmware Interface Table.
#define FIT_POINTER_ADDRESS           0xFFFFFFC0u
#define FIT_SIGNATURE                 SIGNATURE_64 ('_', 'F', 'I', 'T', '_', ' ', ' ', ' ')
#define FIT_TYPE_HEADER               0x00
#define FIT_TYPE_BOOT_POLICY_MANIFEST 0x0C
#define FIT_MAX_ENTRIES               16

#pragma pack(push, 1)
typedef struct {
  UINT64 Address;
  UINT8  Size[3]; // header: the entry count, header included
  UINT8  Reserved;
  UINT16 Version;
  UINT8  Type; // bits 0 to 6; bit 7: checksum valid
  UINT8  Checksum;
} FIT_ENTRY;
#pragma pack(pop)
static_assert (sizeof (FIT_ENTRY) == 16, "FIT entries are 16 bytes");
static_assert (OFFSET_OF (FIT_ENTRY, Size) == 8, "size at 8");
static_assert (OFFSET_OF (FIT_ENTRY, Type) == 14, "type at 14");

// Boot Policy Manifest (2.1 and 2.2) as read here.
#define BPM_STRUCTURE_ID          SIGNATURE_64 ('_', '_', 'A', 'C', 'B', 'P', '_', '_')
#define BPM_IBB_ELEMENT_ID        SIGNATURE_64 ('_', '_', 'I', 'B', 'B', 'S', '_', '_')
#define BPM_TXT_ELEMENT_ID        SIGNATURE_64 ('_', '_', 'T', 'X', 'T', 'S', '_', '_')
#define BPM_STRUCT_VERSION_2_1    0x21
#define BPM_STRUCT_VERSION_2_2    0x22
#define BPM_OFFSET_STRUCT_VERSION 8
#define BPM_OFFSET_STRUCT_SIZE    10
#define BPM_MAX_INSTANCE          255
#define IBB_OFFSET_SET_TYPE       13
#define IBB_OFFSET_POST_IBB_HASH  60
#define IBB_OFFSET_DIGEST_LIST    68 // plus PostIbbHash.Size
#define IBB_SET_TYPE_BOOT         0
#define IBB_MAX_INSTANCE_TRIED    4

// TPM algorithm ids of the manifest's digests.
#define TPM_ALG_SHA1               0x0004
#define TPM_ALG_SHA256             0x000B
#define TPM_ALG_SHA384             0x000C
#define TPM_ALG_SHA512             0x000D
#define TPM_ALG_NULL               0x0010
#define TPM_ALG_SM3_256            0x0012
#define BOOT_GUARD_MAX_DIGEST_SIZE 64

// Volumes of the flash layout.
#define FV_MAIN_BASE   0xFF070000u
#define FV_MAIN_SIZE   0x961000u
#define FV_BACKUP_BASE 0xFFBB7000u
#define FV_BACKUP_SIZE 0xE000u

// Processor and ME state.
#define MSR_BOOT_GUARD_SACM_INFO  0x13A
#define B_BOOT_GUARD_PROFILE_MASK 0x70u
#define B_BOOT_GUARD_VERIFIED     0x40u
#define R_ME_HFSTS                0x64
#define B_ME_BOOT_GUARD_ACTIVE    0x1000u

#define BOOT_GUARD_POST_CODE_RECOVERY 0x84
#define BOOT_GUARD_SCREEN_COLUMN      43

// A hash structure of the IBB element, inside the BPM copy.
typedef struct {
  UINT16       HashAlg;
  UINT16       Size;
  CONST UINT8 *Digest;
} BPM_HASH;

extern EFI_GUID gBootGuardBpmHobGuid;
extern EFI_GUID gBootGuardVerifyStatusHobGuid;
extern EFI_GUID gEfiPeiBootInRecoveryModePpiGuid;

// Manifest walk (BootGuardBpm.cpp); every read stays inside Bpm[0, BpmSize).
// Finds the BPM through the FIT in flash: EFI_BAD_BUFFER_SIZE for an unusable header, EFI_NOT_FOUND
// without a BPM entry, EFI_ABORTED for a zero address.
EFI_STATUS EFIAPI FindBpmThroughFit (OUT UINT32 *BpmAddress, OUT UINT32 *BpmSize);
// Offset of the given instance of an element, or -1.
INTN EFIAPI BpmFindElement (IN CONST UINT8 *Bpm, IN UINTN BpmSize, IN UINT64 StructureId, IN UINTN Instance);
// The first IBB instance among 0 to 3 whose set type is 0, or -1.
INTN EFIAPI BpmFindBootIbbInstance (IN CONST UINT8 *Bpm, IN UINTN BpmSize, OUT UINTN *ElementOffset);
// PostIbbHash (PostIbb TRUE) or ObbHash of the IBB element at ElementOffset; EFI_SECURITY_VIOLATION
// when the structure or its digest lies beyond the BPM.
EFI_STATUS EFIAPI
BpmGetIbbHash (IN CONST UINT8 *Bpm, IN UINTN BpmSize, IN UINTN ElementOffset, IN BOOLEAN PostIbb, OUT BPM_HASH *Hash);

// Verification (BootGuardVerify.cpp).
// Digest of a volume read from flash: EFI_UNSUPPORTED for an algorithm without one.
EFI_STATUS EFIAPI
HashFlashVolume (IN UINT16 HashAlg, IN UINT32 Base, IN UINT32 Size, OUT UINT8 *Digest, OUT UINTN *DigestSize);
EFI_STATUS EFIAPI VerifyPostIbb (IN CONST EFI_PEI_SERVICES **PeiServices);

// Module flow (BootGuardReportPei.cpp).
EFI_STATUS EFIAPI CreateBpmHob (VOID);
EFI_STATUS EFIAPI BootGuardPostIbbMain (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);
EFI_STATUS EFIAPI BootGuardEndOfPeiNotify (IN EFI_PEI_SERVICES         **PeiServices,
                                           IN EFI_PEI_NOTIFY_DESCRIPTOR *NotifyDescriptor,
                                           IN VOID                      *Ppi);
EFI_STATUS EFIAPI BootGuardReportPeiEntry (IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES **PeiServices);

#endif
