// Argument records of the pcxagent device: read and write calls, and every ioctl operation.
// Little-endian, at fixed offsets, copied whole between user space and a zeroed kernel copy.
#ifndef PCIEMGT_IOCTL_TYPES_H
#define PCIEMGT_IOCTL_TYPES_H

#include <stddef.h>
#include <linux/types.h>

/* BDF word: bits 7:0 devfn, 15:8 bus, 23:16 domain; bits 31:24 are ignored. */
typedef u32 tagPCIEMGT_BDF;
// Worked example: 0x0002810A gives devfn 0x0A, bus 0x81 and domain 2, and devfn 0x0A is slot 1,
// function 2.
#define PCIEMGT_BDF_DEVFN(w) ((w)&0xFFu)
#define PCIEMGT_BDF_BUS(w) (((w) >> 8) & 0xFFu)
#define PCIEMGT_BDF_DOMAIN(w) (((w) >> 16) & 0xFFu)
// Expands to three arguments for a "%x:%x.%x" format, so the domain is not printed. The word is
// evaluated three times: pass a plain variable, not an expression with side effects.
#define PCIEMGT_BDF_ARGS(w)                                 \
	PCIEMGT_BDF_BUS(w), PCI_SLOT(PCIEMGT_BDF_DEVFN(w)), \
		PCI_FUNC(PCIEMGT_BDF_DEVFN(w))

typedef struct tagPCIEMGT_CFG_RW {
	u32 bdf;
	u32 offset;
	u32 width;
	// Explicit padding keeps value at 16 on every ABI; without it, value would land at 12 where a
	// 64-bit member aligns to 4 bytes.
	u32 pad;
	u64 value;
} PCIEMGT_CFG_RW_S;
// These checks stop the build when an edit moves a member, because user space relies on the same
// offsets.
static_assert(offsetof(PCIEMGT_CFG_RW_S, bdf) == 0);
static_assert(offsetof(PCIEMGT_CFG_RW_S, offset) == 4);
static_assert(offsetof(PCIEMGT_CFG_RW_S, width) == 8);
static_assert(offsetof(PCIEMGT_CFG_RW_S, pad) == 12);
static_assert(offsetof(PCIEMGT_CFG_RW_S, value) == 16);
static_assert(sizeof(PCIEMGT_CFG_RW_S) == 24);

typedef struct tagPCIEMGT_LOGIC_RW {
	u32 addr;
	u32 value;
} PCIEMGT_LOGIC_RW_S;
static_assert(offsetof(PCIEMGT_LOGIC_RW_S, addr) == 0);
static_assert(offsetof(PCIEMGT_LOGIC_RW_S, value) == 4);
static_assert(sizeof(PCIEMGT_LOGIC_RW_S) == 8);

typedef struct tagPCIEMGT_SYS_FILE {
	u32 bdf;
	u32 fileType;
} PCIEMGT_SYS_FILE_S;
static_assert(offsetof(PCIEMGT_SYS_FILE_S, fileType) == 4);
static_assert(sizeof(PCIEMGT_SYS_FILE_S) == 8);

typedef struct tagPCIEMGT_SHM_ALLOC {
	u32 poolId;
	u32 blockId;
	u32 size;
} PCIEMGT_SHM_ALLOC_S;
static_assert(offsetof(PCIEMGT_SHM_ALLOC_S, poolId) == 0);
static_assert(offsetof(PCIEMGT_SHM_ALLOC_S, blockId) == 4);
static_assert(offsetof(PCIEMGT_SHM_ALLOC_S, size) == 8);
static_assert(sizeof(PCIEMGT_SHM_ALLOC_S) == 12);

typedef struct tagPCIEMGT_SLOT_NAME {
	u32 bdf;
	u32 reserved;
	char slotName[16];
} PCIEMGT_SLOT_NAME_S;
static_assert(offsetof(PCIEMGT_SLOT_NAME_S, reserved) == 4);
static_assert(offsetof(PCIEMGT_SLOT_NAME_S, slotName) == 8);
static_assert(sizeof(PCIEMGT_SLOT_NAME_S) == 24);

typedef struct tagPCIEMGT_SLOT_INT {
	u32 intType;
	u32 bdf;
	u8 data[128];
} PCIEMGT_SLOT_INT_S;
static_assert(offsetof(PCIEMGT_SLOT_INT_S, bdf) == 4);
static_assert(offsetof(PCIEMGT_SLOT_INT_S, data) == 8);
static_assert(sizeof(PCIEMGT_SLOT_INT_S) == 136);

/* The slot name record's fields in another order: each operation keeps its own layout. */
typedef struct tagPCIEMGT_PCI_SLOT {
	u32 bdf;
	char slotName[16];
	u32 reserved;
} PCIEMGT_PCI_SLOT_S;
// The name follows bdf directly here, at 4 instead of 8, so the two 24-byte slot records must not
// be cast to each other although their sizes match.
static_assert(offsetof(PCIEMGT_PCI_SLOT_S, slotName) == 4);
static_assert(offsetof(PCIEMGT_PCI_SLOT_S, reserved) == 20);
static_assert(sizeof(PCIEMGT_PCI_SLOT_S) == 24);

/* Operation numbers (bare, not direction/size encoded). */
#define PCIEMGT_IOCTL_SCAN_DEV 0x10
// A bare number carries no record size, so the handler has to know the size for each operation.
// User space passes these values: never renumber one, and give a new operation an unused value.
#define PCIEMGT_IOCTL_REMOVE_DEV 0x11
#define PCIEMGT_IOCTL_ENABLE_MSI 0x13
#define PCIEMGT_IOCTL_DISABLE_MSI 0x14
#define PCIEMGT_IOCTL_WRITE_LOGIC_REG 0x18
#define PCIEMGT_IOCTL_READ_LOGIC_REG 0x19
#define PCIEMGT_IOCTL_WRITE_LOGIC_RAM 0x1A
#define PCIEMGT_IOCTL_READ_LOGIC_RAM 0x1B
#define PCIEMGT_IOCTL_INI_DEV 0x1C
#define PCIEMGT_IOCTL_CREATE_SYS_FILE 0x1D
#define PCIEMGT_IOCTL_ALLOC_SHM 0x1E
#define PCIEMGT_IOCTL_CRT_SLOTS_FILE 0x20
#define PCIEMGT_IOCTL_GET_SLOT_INT 0x21
#define PCIEMGT_IOCTL_DEL_SLOT_INT 0x22
#define PCIEMGT_IOCTL_GET_PCI_SLOT 0x26
#define PCIEMGT_IOCTL_GET_EXTERN_API_INT 0x31
#define PCIEMGT_IOCTL_DISABLE_BUS_MASTER 0x32
#define PCIEMGT_IOCTL_ENABLE_BUS_MASTER 0x33

/* Shared-memory pools: mmap offset ((pool << 32) | block) << 12. */
#define PCIEMGT_SHM_POOLS 100
// Worked example: pool 2, block 5 is mapped at offset 0x200000005000. With 4 KiB pages the kernel
// sees page offset 0x200000005, with the pool in the upper half and the block in the lower.
#define PCIEMGT_SHM_BLOCKS 1024
#define PCIEMGT_SHM_MAX_SIZE 0xFFFFF

#endif
