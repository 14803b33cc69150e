// The RAM backup SMM driver's own AHCI write path: the secondary SATA controller's ports driven
// through their registers, with command list, received-FIS area and command table in the AHCI
// pool the restore driver reserved at boot, so nothing is allocated in SMM during a backup.
#ifndef ZEL_AHCI_RAM_BACKUP_H
#define ZEL_AHCI_RAM_BACKUP_H

#include <Uefi.h>

#include <Protocol/AtaPassThru.h>

// Bus << 16 | device << 8 | function of the secondary SATA controller.
#define RAM_BACKUP_SATA_CONTROLLER 0x1105u
// Also the bound for each PortIndex argument. An index selects a slot and an arena: slot 0 is AHCI
// port 0, slot 1 holds a port with another number.
#define RAM_BACKUP_PORT_COUNT      2

// The disks part of the backup driver's private data: filled by the enumeration, read and written
// by the writers on two processors at once (each its own port's flags and slot).
typedef struct {
  // AHCI port number of each slot, meaningful only where the matching HddExist bit is set.
  UINT16           PortNum[RAM_BACKUP_PORT_COUNT];
  UINT16           PortMultiplierPort[RAM_BACKUP_PORT_COUNT];
  // Bit n stands for slot n, so 3 means both disks and 2 means slot 1 alone.
  UINT8            HddExist;
  // Number of bits set in HddExist. Whoever changes one must change the other, as the enumeration
  // and RamBackupDropPort do.
  UINT8            HddCount;
  // Set by AccessHdd just before it sends the chunk that leaves less than half of the range to
  // write.
  volatile BOOLEAN HalfWritten[RAM_BACKUP_PORT_COUNT];
  // Polled by AccessHdd before each chunk, so a request takes effect at a chunk boundary and a
  // transfer already started runs to its end.
  volatile BOOLEAN Abort[RAM_BACKUP_PORT_COUNT];
  // Result of the last AhciStandbyImmediate that got past its argument checks, including a failure
  // to set the port up.
  volatile UINT64  StandbyStatus[RAM_BACKUP_PORT_COUNT];
} RAM_BACKUP_DISKS;

extern RAM_BACKUP_DISKS mRamBackupDisks;
// Base address of the AHCI pool, loaded from a PCD by AhciInitRamBackupDisks. Zero means there is
// no pool, and both port commands then return EFI_NOT_READY.
extern UINT64           mInitEndAddr;

// --- AHCI pool: two arenas, one per port index.
#define AHCI_POOL_SIZE      0x320000u
// 300 pages for each port. Two arenas take 0x258000 bytes, which fits in the 0x320000 of the pool.
#define AHCI_ARENA_SIZE     0x12C000u
// Stored in the first dword of an arena once AhciInitPort has succeeded. Finding it there lets
// later commands skip the set-up.
#define AHCI_PORT_MARKER    0x12345678u
// Leaves room for the marker in front of the context.
#define AHCI_CONTEXT_OFFSET 16u
#define AHCI_ALLOC_OFFSET   0x1000u
#define AHCI_PAGE_SIZE      0x1000u

// --- AHCI 1.3 registers.
#define AHCI_CAP       0x00
#define AHCI_IS        0x08
// The registers of port n start at 0x100 + n * 0x80 from the controller's base: port 2 starts at
// 0x200, and its PxCI is at 0x238.
#define AHCI_PORT_BASE 0x100
#define AHCI_PORT_SIZE 0x80
#define AHCI_PxCLB     0x00
#define AHCI_PxCLBU    0x04
#define AHCI_PxFB      0x08
#define AHCI_PxFBU     0x0C
#define AHCI_PxIS      0x10
#define AHCI_PxIE      0x14
#define AHCI_PxCMD     0x18
#define AHCI_PxTFD     0x20
#define AHCI_PxSSTS    0x28
#define AHCI_PxSCTL    0x2C
#define AHCI_PxSERR    0x30
#define AHCI_PxSACT    0x34
#define AHCI_PxCI      0x38

#define AHCI_CAP_SCLO    0x01000000u
// ST and FRE are requests by software. CR and FR below are the controller's answers and follow
// with a delay, so a stop or start has to wait for them before the next step.
#define AHCI_CMD_ST      0x00000001u
#define AHCI_CMD_CLO     0x00000008u
#define AHCI_CMD_FRE     0x00000010u
#define AHCI_CMD_FR      0x00004000u
#define AHCI_CMD_CR      0x00008000u
#define AHCI_CMD_CPD     0x04000000u
#define AHCI_TFD_ERR     0x00000001u
// BSY (0x80) and DRQ (0x08) together. Both must be clear before the command list is started.
#define AHCI_TFD_BSY_DRQ 0x88u

// Received-FIS area: PIO setup at +0x20, device-to-host register FIS at +0x40.
#define AHCI_RFIS_SIZE        0x100u
#define AHCI_PIO_FIS_OFFSET   0x20u
#define AHCI_D2H_FIS_OFFSET   0x40u
#define AHCI_FIS_PIO_SETUP    0x5F
#define AHCI_FIS_REGISTER_D2H 0x34
#define AHCI_FIS_REGISTER_H2D 0x27

// The most one PRD can describe: its 22-bit field holds the count minus one, so 0x3FFFFF means 4
// MiB.
#define AHCI_MAX_PRD_BYTES       0x400000u
// 0x101000 bytes. One page fewer would be 0x100000, which is 0x70 bytes short of the area cleared
// below.
#define AHCI_COMMAND_TABLE_PAGES 257u
// The 0x80 bytes in front of the PRD table plus 65535 entries of 16 bytes, the largest number the
// 16-bit PRDTL can hold.
#define AHCI_COMMAND_TABLE_CLEAR 0x100070u

#define AHCI_TIMEOUT_30S 30000000ull
#define AHCI_DMA_POLLS   50000u
#define AHCI_POLL_US     100u

#define ATA_CMD_IDENTIFY          0xEC
#define ATA_CMD_STANDBY_IMMEDIATE 0xE0
#define ATA_BLOCK_SIZE            512u

#pragma pack(push, 1)

// Read by the controller straight from memory, so the field order and the packing are fixed by
// AHCI.
typedef struct {
  // CFL counts dwords, so the 20-byte register FIS gives 5. A write of 0xF000 blocks of 512 bytes
  // is 30 MiB and needs at least 8 PRDs.
  UINT32 Dw0; // CFL 4:0, W 6, PMP 15:12, PRDTL 31:16
  // Filled in by the controller with the bytes it has moved for this command.
  UINT32 Prdbc;
  // Low half of the command table address. AHCI needs it aligned to 128 bytes.
  UINT32 Ctba;
  UINT32 Ctbau;
  UINT32 Reserved[4];
} AHCI_COMMAND_HEADER;

typedef struct {
  UINT32 Dba;
  UINT32 Dbau;
  UINT32 Reserved;
  UINT32 Dw3; // byte count - 1 in 21:0, interrupt on completion 31
} AHCI_PRD;

typedef struct {
  UINT8 Type;
  // Bit 7 set tells the device that the FIS carries a new command; clear, it would be a device
  // control update.
  UINT8 PmpC; // port-multiplier port 3:0, command 7
  UINT8 Command;
  UINT8 Features;
  UINT8 Lba0;
  UINT8 Lba1;
  UINT8 Lba2;
  UINT8 Device;
  // Bits 24 to 47 of the address go into Lba3 to Lba5. A 28-bit command carries bits 24 to 27 in
  // the low nibble of Device instead.
  UINT8 Lba3;
  UINT8 Lba4;
  UINT8 Lba5;
  UINT8 FeaturesExp;
  UINT8 Count0;
  UINT8 Count1;
  UINT8 Icc;
  UINT8 Control;
  UINT8 Reserved[4];
} AHCI_H2D_FIS;

#pragma pack(pop)

// The hardware finds these fields by offset, so a moved or padded field must stop the build
// instead of sending a malformed command.
static_assert (OFFSET_OF (AHCI_COMMAND_HEADER, Dw0) == 0);
static_assert (OFFSET_OF (AHCI_COMMAND_HEADER, Prdbc) == 4);
static_assert (OFFSET_OF (AHCI_COMMAND_HEADER, Ctba) == 8);
static_assert (OFFSET_OF (AHCI_COMMAND_HEADER, Ctbau) == 12);
static_assert (OFFSET_OF (AHCI_COMMAND_HEADER, Reserved) == 16);
static_assert (sizeof (AHCI_COMMAND_HEADER) == 32, "a command list slot is 32 bytes");
static_assert (OFFSET_OF (AHCI_PRD, Dba) == 0);
static_assert (OFFSET_OF (AHCI_PRD, Dbau) == 4);
static_assert (OFFSET_OF (AHCI_PRD, Reserved) == 8);
static_assert (OFFSET_OF (AHCI_PRD, Dw3) == 12);
static_assert (sizeof (AHCI_PRD) == 16, "a PRD entry is 16 bytes");
static_assert (OFFSET_OF (AHCI_H2D_FIS, Command) == 2);
static_assert (OFFSET_OF (AHCI_H2D_FIS, Features) == 3);
static_assert (OFFSET_OF (AHCI_H2D_FIS, Lba0) == 4);
static_assert (OFFSET_OF (AHCI_H2D_FIS, Device) == 7);
static_assert (OFFSET_OF (AHCI_H2D_FIS, Lba3) == 8);
static_assert (OFFSET_OF (AHCI_H2D_FIS, FeaturesExp) == 11);
static_assert (OFFSET_OF (AHCI_H2D_FIS, Count0) == 12);
static_assert (OFFSET_OF (AHCI_H2D_FIS, Count1) == 13);
static_assert (OFFSET_OF (AHCI_H2D_FIS, Control) == 15);
static_assert (sizeof (AHCI_H2D_FIS) == 20, "a register FIS is 5 dwords");

// Where the PRD entries begin inside a command table; the command FIS sits at its start.
#define AHCI_PRD_TABLE_OFFSET 0x80u

// The three per-port structures, as addresses.
typedef struct {
  UINT64 RFis;
  UINT64 CmdList;
  UINT64 CmdTable;
} AHCI_REGISTERS_AREA;

typedef struct {
  UINT32 BlockSize;
  // Address of the last block, not the number of blocks: a disk of 1000 blocks has 999 here.
  UINT64 LastLba;
} ATA_DEVICE_INFO;

// The port context, at arena + 16.
typedef struct {
  UINT16               PortNum;
  UINT16               PortMultiplier;
  ATA_DEVICE_INFO      DevInfo;
  // Selects the EXT command and a 16-bit block count. Without it a chunk is at most 240 blocks and
  // the address has 28 bits.
  BOOLEAN              Lba48;
  // When FALSE, PassThru refuses the write with EFI_UNSUPPORTED.
  BOOLEAN              Udma;
  UINT64               Abar;
  AHCI_REGISTERS_AREA *Registers;
  UINT16              *IdentifyData;
  UINT64               CurrentBase; // the arena's page allocator
  UINT64               EndBase;
} AHCI_PORT_CONTEXT;

// The context may grow to 4080 bytes. Beyond that it would run into the area from which the arena
// hands out pages.
static_assert (AHCI_CONTEXT_OFFSET + sizeof (AHCI_PORT_CONTEXT) <= AHCI_ALLOC_OFFSET,
               "the context fits before the pages");

// --- Interfaces.
EFI_STATUS EnumerateRamBackupPorts (VOID);
// Has to succeed before the two calls below, which depend on the slots and the pool address it
// sets.
EFI_STATUS AhciInitRamBackupDisks (VOID);
EFI_STATUS
AhciWriteToPort (IN UINT32 Controller, IN UINT8 PortIndex, IN UINT64 Lba, IN UINT64 Address, IN UINT64 Bytes);
EFI_STATUS AhciStandbyImmediate (IN UINT8 PortIndex);

// --- Inside the write path.
AHCI_PORT_CONTEXT *AhciPortContext (IN UINT8 PortIndex);
VOID              *AllcateZeroPageMem (IN UINTN Pages, IN UINT8 PortIndex);
EFI_STATUS         AhciResourceRequest (IN UINT8 PortIndex);
EFI_STATUS         AhciInitPort (IN UINT32 Controller, IN UINT8 PortIndex);
EFI_STATUS         AhciPortCfg (IN UINT32 Controller, IN UINT8 PortIndex);
UINTN              AhciPortReg (IN AHCI_PORT_CONTEXT *Port, IN UINT32 Reg);
EFI_STATUS         WaitSetting (IN UINTN Address, IN UINT32 Mask, IN UINT32 Value, IN UINT64 Timeout);
EFI_STATUS         AhciStopCommand (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout);
EFI_STATUS         DisableFisReceive (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout);
EFI_STATUS         EnableFisReceive (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout);
VOID               AhciClearPortErrors (IN AHCI_PORT_CONTEXT *Port);
EFI_STATUS         StartCommand (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout);
VOID               BuildCommandFis (IN AHCI_PORT_CONTEXT *Port, IN EFI_ATA_COMMAND_BLOCK *Block, OUT AHCI_H2D_FIS *Fis);
VOID
BuildCommand (IN AHCI_PORT_CONTEXT *Port, IN AHCI_H2D_FIS *Fis, IN BOOLEAN DmaWrite, IN UINT64 Data, IN UINT64 Bytes);
EFI_STATUS PioTransfer (IN AHCI_PORT_CONTEXT     *Port,
                        IN EFI_ATA_COMMAND_BLOCK *Block,
                        IN VOID                  *Buffer,
                        IN UINT32                 Bytes,
                        IN UINT64                 Timeout);
EFI_STATUS NonDataTransfer (IN AHCI_PORT_CONTEXT *Port, IN EFI_ATA_COMMAND_BLOCK *Block, IN UINT64 Timeout);
EFI_STATUS DmaTransfer (IN AHCI_PORT_CONTEXT     *Port,
                        IN EFI_ATA_COMMAND_BLOCK *Block,
                        IN UINT64                 Data,
                        IN UINT64                 Bytes,
                        IN UINT64                 Timeout);
EFI_STATUS GetAtaDeviceInfo (IN AHCI_PORT_CONTEXT *Port);
EFI_STATUS PassThru (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Lba, IN UINT64 Buffer, IN UINT64 Blocks);
EFI_STATUS
AccessHdd (IN AHCI_PORT_CONTEXT *Port, IN UINT8 PortIndex, IN UINT64 Buffer, IN UINT64 Lba, IN UINT64 Blocks);
EFI_STATUS
AhciBlockWrite (IN AHCI_PORT_CONTEXT *Port, IN UINT8 PortIndex, IN UINT64 Lba, IN UINT64 Buffer, IN UINT64 Bytes);
// Run by AhciBlockWrite before each retry. The retry follows whatever status this returns.
EFI_STATUS AhciCheckErrorAndRecover (IN AHCI_PORT_CONTEXT *Port);
EFI_STATUS AhciPortReset (IN AHCI_PORT_CONTEXT *Port);

#endif
