// Board identity from the strapping pads, the board-group tables and the debug switch.
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/GpioLib.h>

typedef struct {
  UINT16 BiosId;
  UINT8  Value;
  UINT8  Reserved;
} BOARD_GROUP_ROW;
static_assert (sizeof (BOARD_GROUP_ROW) == 4, "board group row is 4 bytes");

// Each listed BiosId belongs to group 1; any other id ends as 0xFF in LookUpGroup.
STATIC CONST BOARD_GROUP_ROW mBoardGroupTable[] = {
  { 0x20, 1, 0 }, { 0x05, 1, 0 }, { 0x03, 1, 0 }, { 0x02, 1, 0 }, { 0x07, 1, 0 }, { 0x06, 1, 0 }, { 0x86, 1, 0 },
};
STATIC CONST BOARD_GROUP_ROW mBoardSecondaryGroupTable[] = {
  { 0x0000, 0, 0 },
};

STATIC CONST GPIO_PAD mBiosIdLowPads[] = { 0x0102000F, 0x01020010, 0x01020011, 0x01020012, 0x01020013 };
STATIC CONST GPIO_PAD mBiosIdHighPads[] = { 0x01030010, 0x01030011, 0x01030012 };
STATIC CONST GPIO_PAD mBiosIdExtendPads[] = { 0x01040004, 0x01060005, 0x01060002, 0x01060001 };
#define BMC_DEBUG_SWITCH_PAD 0x01060000
// Row of the card whose id 0x8F marks a board of BiosId 2.
#define BIOS_ID_CARD_ROW  8
#define BIOS_ID_CARD_MARK 0x8F
#define BIOS_ID_FROM_CARD 2

// Builds the id from eight pads, the low five giving bits 0 to 4 and the high three bits 5 to 7.
// With only low pads 1 and 2 and high pad 2 reading 1, the id is 0x02 + 0x04 + 0x80 = 0x86.
UINT8 EFIAPI
GetBiosId (VOID)
{
  UINT8 CardId = PCIE_CARD_BOARD_ID_UNKNOWN;
  for (UINTN Row = 0; Row < PCIE_CARD_SLOT_COUNT; Row++) {
    UINT8 Id = GetPcieCardBoardId (&gPcieCardDescriptors[Row]);
    if (Row == BIOS_ID_CARD_ROW) {
      CardId = Id;
    }
  }
  UINT8      BiosId = 0;
  UINT32     Value = 0;
  EFI_STATUS Status;
  for (UINTN Index = 0; Index < ARRAY_SIZE (mBiosIdLowPads); Index++) {
    Status = GpioGetInputValue (mBiosIdLowPads[Index], &Value);
    if (EFI_ERROR (Status)) {
      DEBUG ((EFI_D_ERROR, "Get BiosId low 5 bit Gpio error : %r Index : %d\n ", Status, (INT32)Index));
      BiosId = 0xFF;
      // The jump drops the bits gathered so far but still passes the card check, so a marked card
      // yields 2 even after a failed pad read.
      goto Done;
    }
    BiosId |= (UINT8)((Value & 1) << Index);
  }
  for (UINTN Index = 0; Index < ARRAY_SIZE (mBiosIdHighPads); Index++) {
    Status = GpioGetInputValue (mBiosIdHighPads[Index], &Value);
    if (EFI_ERROR (Status)) {
      DEBUG ((EFI_D_ERROR, "Get BiosId High 3 bit Gpio error : %r Index : %d\n ", Status, (INT32)Index));
      BiosId = 0xFF;
      goto Done;
    }
    BiosId |= (UINT8)((Value & 1) << (Index + ARRAY_SIZE (mBiosIdLowPads)));
  }
Done:
  if (CardId == BIOS_ID_CARD_MARK) {
    BiosId = BIOS_ID_FROM_CARD;
  }
  return BiosId;
}

// Four pads give 0 to 15, so 0xFF cannot be a real reading and marks a failed one.
UINT8 EFIAPI
GetBiosIdExtendBits (VOID)
{
  UINT8 Bits = 0;
  for (UINTN Index = 0; Index < ARRAY_SIZE (mBiosIdExtendPads); Index++) {
    UINT32     Value = 0;
    EFI_STATUS Status = GpioGetInputValue (mBiosIdExtendPads[Index], &Value);
    if (EFI_ERROR (Status)) {
      DEBUG ((EFI_D_ERROR, "Get BiosId Extend bit Gpio error : %r Index : %d\n ", Status, (INT32)Index));
      return 0xFF;
    }
    Bits |= (UINT8)((Value & 1) << Index);
  }
  return Bits;
}

UINT32 EFIAPI
GetBoardId (VOID)
{
  return GetBiosId ();
}

// Found tells a missing row apart from a row whose Value happens to be 0xFF.
STATIC UINT8
LookUpGroup (IN CONST BOARD_GROUP_ROW *Table, IN UINTN Rows, IN UINT8 BiosId, OUT BOOLEAN *Found)
{
  for (UINTN Row = 0; Row < Rows; Row++) {
    if (Table[Row].BiosId == BiosId) {
      *Found = TRUE;
      return Table[Row].Value;
    }
  }
  *Found = FALSE;
  return 0xFF;
}

// Each call reads the pads again through GetBiosId. Id 0x86 gives 1, while 0x04, or the 0xFF of a
// failed read, gives 0xFF and an error line.
UINT8 EFIAPI
GetBoardGroup (VOID)
{
  UINT8   BiosId = GetBiosId ();
  BOOLEAN Found;
  UINT8   Group = LookUpGroup (mBoardGroupTable, ARRAY_SIZE (mBoardGroupTable), BiosId, &Found);
  if (!Found) {
    DEBUG ((EFI_D_ERROR, "Can't find Board Group matches BiosId:0x%x\n", BiosId));
  }
  return Group;
}

// Only BiosId 0 has a row, giving 0; other ids give 0xFF without a message.
UINT8 EFIAPI
GetBoardSecondaryGroup (VOID)
{
  BOOLEAN Found;
  return LookUpGroup (mBoardSecondaryGroupTable, ARRAY_SIZE (mBoardSecondaryGroupTable), GetBiosId (), &Found);
}

BOOLEAN EFIAPI
GetBmcDebugMainSwitch (VOID)
{
  UINT32     Value = 0;
  EFI_STATUS Status = GpioGetInputValue (BMC_DEBUG_SWITCH_PAD, &Value);
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_ERROR, "Get DEBUG Gpio(GPP_G0) error:%r\n", Status));
    return FALSE;
  }
  // The switch is active low: a pad reading 0 means on, and a failed read above counts as off.
  return Value == 0;
}
