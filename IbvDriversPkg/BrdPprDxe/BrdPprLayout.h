// The PPR HOB as the memory code produces it and the PprAddress variable as the next boot's memory
// code reads it.
#ifndef BRD_PPR_LAYOUT_H
#define BRD_PPR_LAYOUT_H

#include <Uefi.h>

// Fixes the byte layout of the incoming repair list and of the variable that carries it on. Both
// hold the same named fields for 32 entries, but the entry sizes differ, so the list cannot be
// copied as one block. Packing is set to 1 and the compile-time checks pin offsets and sizes, so
// an edit that moves a checked field breaks the build instead of the exchange.
#define PPR_ENTRY_COUNT 32

#pragma pack(push, 1)
// With packing at 1 the compiler adds no gaps, so the reserved bytes are spelled out: one puts
// nibbleMask at 8, three more put row at 16.
typedef struct {
  UINT8  pprAddrStatus;
  UINT8  socket;
  UINT8  mc;
  UINT8  ch;
  UINT8  dimm;
  UINT8  rank;
  UINT8  subRank;
  UINT8  Reserved7;
  UINT32 nibbleMask;
  UINT8  bank;
  UINT8  Reserved13[3];
  UINT32 row;
} PPR_HOB_ENTRY;

// 32 entries of 20 bytes make 640, the least HOB data OemPprEntry accepts. The list carries no
// count, so all 32 slots are processed.
typedef struct {
  PPR_HOB_ENTRY PprData[PPR_ENTRY_COUNT];
} PPR_HOB_DATA;

// The HOB entry's fields again rather than the HOB entry: the next boot's memory code reads 24-byte
// entries whose fillers stay 0xFF, never the HOB's reserved bytes.
typedef struct {
  UINT8  pprAddrStatus;
  UINT8  socket;
  UINT8  mc;
  UINT8  ch;
  UINT8  dimm;
  UINT8  rank;
  UINT8  subRank;
  UINT8  Filler7;
  UINT32 nibbleMask;
  UINT8  bank;
  UINT8  Filler13[3];
  UINT32 row;
  // Row ends at byte 20; these four bytes bring the entry to 24 and set the distance from one
  // entry to the next.
  UINT8  Filler20[4];
} PPR_ADDRESS_ENTRY;

// This is the exact image written to the variable, fillers included. Filler2 moves the entries to
// offset 4, so entry 1 starts at 4 + 24 = 28.
typedef struct {
  UINT16            Crc;
  UINT8             Filler2[2];
  PPR_ADDRESS_ENTRY Entry[PPR_ENTRY_COUNT];
} PPR_ADDRESS_VARIABLE;
#pragma pack(pop)

// These checks tie the structure to what the memory code writes; a mismatch would make fields be
// read from the wrong bytes without any error at run time.
static_assert (OFFSET_OF (PPR_HOB_ENTRY, pprAddrStatus) == 0, "pprAddrStatus at 0");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, socket) == 1, "socket at 1");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, mc) == 2, "mc at 2");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, ch) == 3, "ch at 3");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, dimm) == 4, "dimm at 4");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, rank) == 5, "rank at 5");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, subRank) == 6, "subRank at 6");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, nibbleMask) == 8, "nibbleMask at 8");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, bank) == 12, "bank at 12");
static_assert (OFFSET_OF (PPR_HOB_ENTRY, row) == 16, "row at 16");
static_assert (sizeof (PPR_HOB_ENTRY) == 20, "HOB entry is 20 bytes");
static_assert (sizeof (PPR_HOB_DATA) == 640, "HOB data is 640 bytes");

// The same fields sit at the same offsets as in the HOB entry; the fillers are checked as well
// because their bytes are part of the stored image.
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, pprAddrStatus) == 0, "pprAddrStatus at 0");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, socket) == 1, "socket at 1");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, mc) == 2, "mc at 2");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, ch) == 3, "ch at 3");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, dimm) == 4, "dimm at 4");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, rank) == 5, "rank at 5");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, subRank) == 6, "subRank at 6");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, Filler7) == 7, "filler at 7");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, nibbleMask) == 8, "nibbleMask at 8");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, bank) == 12, "bank at 12");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, Filler13) == 13, "filler at 13");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, row) == 16, "row at 16");
static_assert (OFFSET_OF (PPR_ADDRESS_ENTRY, Filler20) == 20, "filler at 20");
static_assert (sizeof (PPR_ADDRESS_ENTRY) == 24, "variable entry is 24 bytes");
static_assert (OFFSET_OF (PPR_ADDRESS_VARIABLE, Crc) == 0, "CRC at 0");
static_assert (OFFSET_OF (PPR_ADDRESS_VARIABLE, Filler2) == 2, "filler at 2");
static_assert (OFFSET_OF (PPR_ADDRESS_VARIABLE, Entry) == 4, "entries at 4");
// 4 + 32 * 24 = 772. Changing PPR_ENTRY_COUNT trips this check: 31 entries would give 748.
static_assert (sizeof (PPR_ADDRESS_VARIABLE) == 772, "PprAddress is 772 bytes");

#endif
