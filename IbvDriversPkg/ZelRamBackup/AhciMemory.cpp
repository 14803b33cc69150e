// The AHCI pool: one arena per port index, whole pages handed out from the arena's range.
#include "AhciRamBackup.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

// Base address of the pool that holds both port arenas, and a bump allocator over it. Each arena
// carries its port context at a fixed offset and hands out zeroed pages behind it. The base must
// be set before any call here, as even the context pointer is computed from it. AhciInitPort then
// rewinds the arena, allocates the port's structures, configures the port and identifies the disk.
UINT64 mInitEndAddr;

// Port index 0: pages from pool + 0x1000 to pool + 0x12BFFF; index 1: pool + 0x12D000 to pool + 0x256FFF.
STATIC CONST UINT64 mArenaEnd[RAM_BACKUP_PORT_COUNT] = { 0x12C000, 0x257000 };

AHCI_PORT_CONTEXT *
AhciPortContext (IN UINT8 PortIndex)
{
  return (AHCI_PORT_CONTEXT *)(UINTN)(mInitEndAddr + (UINT64)PortIndex * AHCI_ARENA_SIZE + AHCI_CONTEXT_OFFSET);
}

// Rewinds the arena, so initialising a port again hands out the same pages and pointers from the
// earlier run must no longer be used. Index 0 has 0x12B000 bytes, or 299 pages; index 1 has 298.
STATIC VOID
SetAllocatorRange (IN UINT8 PortIndex)
{
  AHCI_PORT_CONTEXT *Port = AhciPortContext (PortIndex);
  Port->CurrentBase = mInitEndAddr + (UINT64)PortIndex * AHCI_ARENA_SIZE + AHCI_ALLOC_OFFSET;
  Port->EndBase = mInitEndAddr + mArenaEnd[PortIndex];
}

// Pages cannot be given back singly. A request that fits exactly succeeds; one that does not
// returns NULL and leaves the arena unchanged.
VOID *
AllcateZeroPageMem (IN UINTN Pages, IN UINT8 PortIndex)
{
  AHCI_PORT_CONTEXT *Port = AhciPortContext (PortIndex);
  UINT64             ByteSize = (UINT64)Pages * AHCI_PAGE_SIZE;
  DEBUG ((DEBUG_INFO, "TempCurrentBase:%X ByteSize:%X EndMemBase:%X\n", Port->CurrentBase, ByteSize, Port->EndBase));
  // The first test keeps the unsigned subtraction in the second from wrapping.
  if (Port->CurrentBase > Port->EndBase || ByteSize > Port->EndBase - Port->CurrentBase) {
    return NULL;
  }
  VOID *Pointer = (VOID *)(UINTN)Port->CurrentBase;
  ZeroMem (Pointer, (UINTN)ByteSize);
  Port->CurrentBase += ByteSize;
  return Pointer;
}

// Whole pages satisfy the controller's alignment rules (1 KB for the command list, 256 bytes for
// the FIS area) as long as the pool base is page aligned. After a failure the pages already taken
// stay taken until the next rewind.
EFI_STATUS
AhciResourceRequest (IN UINT8 PortIndex)
{
  AHCI_PORT_CONTEXT   *Port = AhciPortContext (PortIndex);
  AHCI_REGISTERS_AREA *Registers = (AHCI_REGISTERS_AREA *)AllcateZeroPageMem (1, PortIndex);
  if (Registers == NULL) {
    DEBUG ((DEBUG_ERROR, "Potr %u AhciRegisters NULL\n", PortIndex));
    return EFI_OUT_OF_RESOURCES;
  }
  Port->Registers = Registers;
  VOID *Area = AllcateZeroPageMem (1, PortIndex);
  if (Area == NULL) {
    DEBUG ((DEBUG_ERROR, "Potr %u AhciRFis NULL\n", PortIndex));
    return EFI_OUT_OF_RESOURCES;
  }
  Registers->RFis = (UINT64)(UINTN)Area;
  Area = AllcateZeroPageMem (1, PortIndex);
  if (Area == NULL) {
    DEBUG ((DEBUG_ERROR, "Potr %u AhciCmdList NULL\n", PortIndex));
    return EFI_OUT_OF_RESOURCES;
  }
  Registers->CmdList = (UINT64)(UINTN)Area;
  Area = AllcateZeroPageMem (AHCI_COMMAND_TABLE_PAGES, PortIndex);
  if (Area == NULL) {
    DEBUG ((DEBUG_ERROR, "Potr %u AhciCommandTable NULL\n", PortIndex));
    return EFI_OUT_OF_RESOURCES;
  }
  Registers->CmdTable = (UINT64)(UINTN)Area;
  Port->IdentifyData = (UINT16 *)AllcateZeroPageMem (1, PortIndex);
  if (Port->IdentifyData == NULL) {
    DEBUG ((DEBUG_ERROR, "Potr %u pIdentifyDataAddr NULL\n", PortIndex));
    return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

// The order is fixed: AhciPortCfg programs the addresses allocated just before, and the identify
// command needs the register base and port number that AhciPortCfg stores.
EFI_STATUS
AhciInitPort (IN UINT32 Controller, IN UINT8 PortIndex)
{
  SetAllocatorRange (PortIndex);
  EFI_STATUS Status = AhciResourceRequest (PortIndex);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "AhciResourceRequest Status = 0x%x\n", Status));
    return Status;
  }
  Status = AhciPortCfg (Controller, PortIndex);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "AhciPortCfg Status = 0x%x\n", Status));
    return Status;
  }
  Status = GetAtaDeviceInfo (AhciPortContext (PortIndex));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Core0 GetAtaDeviceInfo Status = 0x%x \n", Status));
  }
  return Status;
}
