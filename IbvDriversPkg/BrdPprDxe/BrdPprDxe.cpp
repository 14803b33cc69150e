// Post-package repair: hands the PPR list of this boot's memory code to the next boot through the
// PprAddress variable, marks the repair in the CPLD and resets once so it takes place.
#include "BrdPprLayout.h"

#include <Library/BaseMemoryLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/IoLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZelCommonLib.h>

// Turns the repair list in the PPR HOB into the PprAddress variable, marks the CPLD register and
// resets the machine. OemPprEntry runs the whole sequence and uses CopyPprEntry to convert each
// entry. The mark is what prevents a reset loop: while it is set, later boots log the list and
// leave. The order is fixed as entries, CRC, variable, mark, reset, because each step relies on
// the one before.
#define CPLD_REG_PPR_BITMAP  0xDFF2
#define PPR_BITMAP_DONE_MASK 0xFE // bits 7:1; every entry shares them

// {88A3F3DA-996E-4E43-BBB5-5ED0070BBE61}
STATIC EFI_GUID mPprHobGuid = { 0x88A3F3DA, 0x996E, 0x4E43, { 0xBB, 0xB5, 0x5E, 0xD0, 0x07, 0x0B, 0xBE, 0x61 } };
// {6A159D4F-6E6B-4523-AEB5-F7AF1C444B0F}
STATIC EFI_GUID mPprAddressGuid = { 0x6A159D4F, 0x6E6B, 0x4523, { 0xAE, 0xB5, 0xF7, 0xAF, 0x1C, 0x44, 0x4B, 0x0F } };

// Copies field by field because the two layouts differ in size, 20 bytes against 24. The fillers
// of To are left alone, so the caller must have filled them beforehand.
STATIC VOID
CopyPprEntry (IN CONST PPR_HOB_ENTRY *From, OUT PPR_ADDRESS_ENTRY *To, IN UINT32 Index)
{
  To->pprAddrStatus = From->pprAddrStatus;
  To->socket = From->socket;
  To->mc = From->mc;
  To->ch = From->ch;
  To->dimm = From->dimm;
  To->rank = From->rank;
  To->subRank = From->subRank;
  To->nibbleMask = From->nibbleMask;
  To->bank = From->bank;
  To->row = From->row;
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].pprAddrStatus    %d\n", Index, From->pprAddrStatus));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].socket    %02d\n", Index, From->socket));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].mc    %02d\n", Index, From->mc));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].ch    %02d\n", Index, From->ch));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].dimm    %02d\n", Index, From->dimm));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].rank    %02d\n", Index, From->rank));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].subRank    %02d\n", Index, From->subRank));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].bank    %02d\n", Index, From->bank));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].row    %x\n", Index, From->row));
  DEBUG ((DEBUG_INFO, "  PprHobData->PprData[%d].nibbleMask    %x\n", Index, From->nibbleMask));
  DEBUG ((DEBUG_INFO, "  *********************************************\n"));
}

EFI_STATUS EFIAPI
OemPprEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  DEBUG ((DEBUG_INFO, "OemPprEntry\n"));
  VOID *Hob = GetFirstGuidHob (&mPprHobGuid);
  // No HOB means there is no list to hand over, which is a normal boot and not an error.
  if (Hob == NULL) {
    return EFI_SUCCESS;
  }
  // A short HOB would have the list read past its end.
  if (GET_GUID_HOB_DATA_SIZE (Hob) < sizeof (PPR_HOB_DATA)) {
    DEBUG ((DEBUG_ERROR, "OemPpr PprHobData too small:%d\n", (UINT32)GET_GUID_HOB_DATA_SIZE (Hob)));
    return EFI_SUCCESS;
  }
  CONST PPR_HOB_DATA *PprHobData = (CONST PPR_HOB_DATA *)GET_GUID_HOB_DATA (Hob);

  PPR_ADDRESS_VARIABLE PprAddress;
  // Must come before the copying: it gives the fillers their 0xFF, and they are covered by the
  // CRC.
  SetMem (&PprAddress, sizeof (PprAddress), 0xFF);
  // Read once before the loop, so every entry is judged by the same value and either all of them
  // count as new or none does.
  UINT8 BitMap = CpldRead (CPLD_REG_PPR_BITMAP);
  DEBUG ((DEBUG_INFO, "  ============OemPprHobData====================\n"));
  BOOLEAN NewlyMarked = FALSE;
  for (UINTN Index = 0; Index < PPR_ENTRY_COUNT; Index++) {
    CopyPprEntry (&PprHobData->PprData[Index], &PprAddress.Entry[Index], (UINT32)Index);
    // Bit 0 is ignored: 0x00 and 0x01 both mean the repair is still to be done, while 0x02 already
    // means it is done.
    if ((BitMap & PPR_BITMAP_DONE_MASK) == 0) {
      NewlyMarked = TRUE;
    }
  }
  if (!NewlyMarked) {
    DEBUG ((DEBUG_INFO, "Already Done PPR OemPprBitMap:0x%x\n", BitMap));
    return EFI_SUCCESS;
  }

  // The CRC runs over all 772 bytes with its own field at zero, so a reader has to zero the field
  // again to get the same value. Nothing in the structure may change after this except the field
  // itself.
  PprAddress.Crc = 0;
  UINT16 Crc = 0;
  CalculateCrc16 (&PprAddress, sizeof (PprAddress), &Crc);
  PprAddress.Crc = Crc;
  // Non-volatile storage is what carries the list across the reset below.
  EFI_STATUS Status =
    gRT->SetVariable ((CHAR16 *)u"PprAddress", &mPprAddressGuid,
                      EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                      sizeof (PprAddress), &PprAddress);
  DEBUG ((DEBUG_INFO, "OemPprEntry SetVariable:%r\n", Status));
  // The repair counts as done only once the list is stored: otherwise the next boot tries again.
  if (EFI_ERROR (Status)) {
    return EFI_SUCCESS;
  }
  // OR keeps bit 0 as it was: 0x00 becomes 0xFE and 0x01 becomes 0xFF. The write has to precede
  // the reset, or the next boot would start the same sequence again.
  CpldWrite (CPLD_REG_PPR_BITMAP, (UINT8)(BitMap | PPR_BITMAP_DONE_MASK));
  DEBUG ((DEBUG_INFO, "OemPpr ResetSystem\n"));
  // Port 0xCF9 is the chipset's reset control register; the return below matters only until the
  // reset takes hold.
  IoWrite8 (0xCF9, 0x0E);
  return EFI_SUCCESS;
}
