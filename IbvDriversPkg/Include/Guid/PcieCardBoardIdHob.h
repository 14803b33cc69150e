// PCIe card board-id HOB: one GUID HOB per card, built in PEI, read in DXE and SMM.
#ifndef ZEL_PCIE_CARD_BOARD_ID_HOB_H
#define ZEL_PCIE_CARD_BOARD_ID_HOB_H

#include <Uefi/UefiBaseType.h>

#define PCIE_CARD_DESCRIPTOR_SIZE 18

#pragma pack(push, 1)
// Slot descriptor: slot index, descriptor type (0 none, 1 or 2, 3), data only the BMC interprets.
typedef struct {
  UINT8 SlotIndex;
  UINT8 Type;
  UINT8 Data[16];
} PCIE_CARD_DESCRIPTOR;

typedef struct {
  PCIE_CARD_DESCRIPTOR Descriptor;
  UINT8                BoardId; // 0xFF when the BMC did not answer
} PCIE_CARD_BOARD_ID_HOB_DATA;
#pragma pack(pop)
static_assert (OFFSET_OF (PCIE_CARD_DESCRIPTOR, SlotIndex) == 0, "descriptor layout");
static_assert (OFFSET_OF (PCIE_CARD_DESCRIPTOR, Type) == 1, "descriptor layout");
static_assert (OFFSET_OF (PCIE_CARD_DESCRIPTOR, Data) == 2, "descriptor layout");
static_assert (sizeof (PCIE_CARD_DESCRIPTOR) == PCIE_CARD_DESCRIPTOR_SIZE, "descriptor is 18 bytes");
static_assert (OFFSET_OF (PCIE_CARD_BOARD_ID_HOB_DATA, BoardId) == 18, "board id at byte 18");
static_assert (sizeof (PCIE_CARD_BOARD_ID_HOB_DATA) == 19, "HOB data is 19 bytes");

// {9F47BD63-24D4-45D1-AD0E-33BC71997348}
extern EFI_GUID gPcieCardBoardIdHobGuid;

#endif
