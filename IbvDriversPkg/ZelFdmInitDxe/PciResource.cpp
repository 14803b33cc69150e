// Decoding a PCI function's configuration space into the MMIO ranges of its FDM record.
#include "ZelFdmInitDxe.h"

#include <IndustryStandard/Pci22.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PciSegmentLib.h>

#define PCI_VENDOR_ID_OFFSET        0x00
#define PCI_CLASS_OFFSET            0x08
#define PCI_BAR_FIRST               0x10
#define PCI_BAR_END                 0x25
#define BRIDGE_MEMORY_BASE          0x20
#define BRIDGE_MEMORY_LIMIT         0x22
#define BRIDGE_PREFETCH_BASE        0x24
#define BRIDGE_PREFETCH_LIMIT       0x26
#define BRIDGE_PREFETCH_BASE_UPPER  0x28
#define BRIDGE_PREFETCH_LIMIT_UPPER 0x2C
// A bridge limit register gives only address bits 20 and up. The low 20 bits count as ones, so
// this is added to reach the last byte of the window.
#define BRIDGE_WINDOW_GRANULE       0xFFFFF

#define CFG(Segment, Bus, Device, Function, Offset) PCI_SEGMENT_LIB_ADDRESS (Segment, Bus, Device, Function, Offset)

// A configuration read that no function answers returns all ones, and 0xFFFF is not a valid vendor
// ID.
BOOLEAN EFIAPI
IsPciFunctionPresent (IN UINT8 Segment, IN UINT8 Bus, IN UINT8 Device, IN UINT8 Function)
{
  return PciSegmentRead16 (CFG (Segment, Bus, Device, Function, PCI_VENDOR_ID_OFFSET)) != 0xFFFF;
}

// The dword at 0x08 holds, from the top byte down, base class, subclass, interface and revision.
// For example 0x06040001 gives 06, 04 and 00 and is a bridge, while 0x06000001, a host bridge, is
// not.
BOOLEAN EFIAPI
IsPciToPciBridge (IN UINT8 Segment, IN UINT8 Bus, IN UINT8 Device, IN UINT8 Function)
{
  UINT32 ClassRevision = PciSegmentRead32 (CFG (Segment, Bus, Device, Function, PCI_CLASS_OFFSET));
  UINT8  Base = (UINT8)(ClassRevision >> 24);
  UINT8  Sub = (UINT8)(ClassRevision >> 16);
  UINT8  Interface = (UINT8)(ClassRevision >> 8);
  return Base == PCI_CLASS_BRIDGE && Sub == PCI_CLASS_BRIDGE_P2P
         && (Interface == PCI_IF_BRIDGE_P2P || Interface == PCI_IF_BRIDGE_P2P_SUBTRACTIVE);
}

// Sizes a BAR by writing all ones and reading back which bits stick. The old value must be saved
// before and restored after, because the device does not decode its assigned address in between.
// FALSE means that no bit stuck, so the register is not implemented.
BOOLEAN EFIAPI
PciBarSize (IN UINT64 BarAddress, OUT UINT32 *Saved, OUT UINT32 *Mask)
{
  *Saved = PciSegmentRead32 (BarAddress);
  PciSegmentWrite32 (BarAddress, 0xFFFFFFFF);
  *Mask = PciSegmentRead32 (BarAddress);
  PciSegmentWrite32 (BarAddress, *Saved);
  return *Mask != 0;
}

// The low two bits are flags and are cleared before the size is formed: a mask of 0xFFFFFFE1
// becomes 0xFFFFFFE0 and gives 0x20 bytes.
VOID EFIAPI
PciGetIoBarInfo (IN UINT32 Saved, IN UINT32 Mask, OUT PCI_BAR_INFO *Bar)
{
  UINT32 Size = ~(Mask & 0xFFFFFFFC) + 1;
  if ((Mask & 0xFFFF0000) != 0) {
    DEBUG ((DEBUG_ERROR, "IO32 Bar found.\n"));
    Bar->Type = PciBarTypeIo32;
  } else {
    DEBUG ((DEBUG_ERROR, "IO16 Bar found.\n"));
    Bar->Type = PciBarTypeIo16;
    // A BAR with 16 address bits reads zeros in its upper half, which the negation turns into
    // ones. A mask of 0xFFE1 gives 0xFFFF0020, and this cut leaves 0x20.
    Size &= 0xFFFF;
  }
  Bar->Base = Saved & 0xFFFFFFFC;
  Bar->Size = Size;
  if (Size == 0) {
    DEBUG ((DEBUG_ERROR, "Zero-Length BAR found.\n"));
  }
}

// Decodes one BAR and returns the offset of the next one, so the caller can walk the header
// without knowing register widths. A BAR that is missing or not understood leaves Bar all zero,
// and Size 0 is the sign of that.
UINT32 EFIAPI
PciGetBarInfo (IN UINT8          Segment,
               IN UINT8          Bus,
               IN UINT8          Device,
               IN UINT8          Function,
               IN UINT32         BarOffset,
               OUT PCI_BAR_INFO *Bar)
{
  ZeroMem (Bar, sizeof (*Bar));
  UINT32 Saved = 0;
  UINT32 Mask = 0;
  if (!PciBarSize (CFG (Segment, Bus, Device, Function, BarOffset), &Saved, &Mask)) {
    return BarOffset + 4;
  }
  UINT32 Next = BarOffset + 4;
  if ((Mask & 1) != 0) {
    DEBUG ((DEBUG_ERROR, "IO BAR found.\n"));
    PciGetIoBarInfo (Saved, Mask, Bar);
  } else {
    BOOLEAN Prefetchable = (Mask & 0x8) != 0;
    Bar->Base = Saved & 0xFFFFFFF0;
    // Bit 0 is clear on this path, so the value is the memory type in bits 1 and 2: 0 for 32-bit,
    // 4 for 64-bit. The remaining types take the default case.
    switch (Mask & 0x7) {
      case 0:
        DEBUG ((DEBUG_ERROR, Prefetchable ? "Prefetchable Mem32 BAR found.\n" : "Mem32 BAR found.\n"));
        Bar->Type = Prefetchable ? PciBarTypePMem32 : PciBarTypeMem32;
        // The lowest address bit that stuck is the size: a mask of 0xFFF00000 gives 0x00100000,
        // which is 1 MiB.
        Bar->Size = (UINT32)(0u - (Mask & 0xFFFFFFF0));
        break;
      case 4: {
        DEBUG ((DEBUG_ERROR, Prefetchable ? "Prefetchable Mem64 BAR found.\n" : "Mem64 BAR found.\n"));
        Bar->Type = Prefetchable ? PciBarTypePMem64 : PciBarTypeMem64;
        UINT32 UpperSaved = 0;
        UINT32 UpperMask = 0;
        // The result can be ignored, since an UpperMask of 0 is handled below.
        PciBarSize (CFG (Segment, Bus, Device, Function, BarOffset + 4), &UpperSaved, &UpperMask);
        Bar->Base |= LShiftU64 (UpperSaved, 32);
        // An upper half that takes no bits decodes below 4 GiB only: the low register alone
        // gives the size (the 64-bit negation would make it cover nearly all of the space).
        if (UpperMask == 0) {
          Bar->Size = (UINT32)(0u - (Mask & 0xFFFFFFF0));
        } else {
          // With an upper mask of 0xFFFFFFFF and a lower one of 0xFFFF000C, this is 0 -
          // 0xFFFFFFFFFFFF0000 = 0x10000.
          Bar->Size = 0 - (LShiftU64 (UpperMask, 32) | (Mask & 0xFFFFFFF0));
        }
        // The upper half is a register of its own; without skipping it the next call would decode
        // it as a separate BAR.
        Next = BarOffset + 8;
        break;
      }
      default:
        DEBUG ((DEBUG_ERROR, "Unknown BAR found. Confirmed.\n"));
        ZeroMem (Bar, sizeof (*Bar));
        return Next;
    }
  }
  if (Bar->Size == 0) {
    DEBUG ((DEBUG_ERROR, "Unkonwn BAR found. Confirmed.\n"));
    ZeroMem (Bar, sizeof (*Bar));
  }
  return Next;
}

// A bridge window is closed by setting its base above its limit. Such a pair is stored as 0 to 0.
STATIC VOID
SetRange (OUT PCI_RES_RANGE *Range, IN UINT64 Base, IN UINT64 Limit)
{
  if (Base > Limit) {
    Base = 0;
    Limit = 0;
  }
  Range->Base = Base;
  Range->Limit = Limit;
}

// Range i belongs to Bars[i], not to the i-th BAR register, since a 64-bit BAR fills one entry but
// two registers. An entry of size 0 is skipped without writing its range, so Res must be zeroed
// beforehand. I/O BARs are stored as 0 to 0.
VOID EFIAPI
FillEndpointMmioRanges (IN CONST PCI_BAR_INFO *Bars, OUT PCI_RES *Res)
{
  for (UINTN Index = 0; Index < PCI_RES_ENDPOINT_RANGES; Index++) {
    CONST PCI_BAR_INFO *Bar = &Bars[Index];
    PCI_RES_RANGE      *Range = &Res->MMIORange[Index];
    if (Bar->Size == 0) {
      continue;
    }
    switch (Bar->Type) {
      case PciBarTypeMem32:
      case PciBarTypePMem32:
        // The cast makes a range that runs past 4 GiB wrap: base 0xFFF00000 with size 0x200000
        // ends at 0x000FFFFF, below its base, and SetRange clears it.
        SetRange (Range, Bar->Base, (UINT32)(Bar->Base + Bar->Size - 1));
        break;
      case PciBarTypeMem64:
      case PciBarTypePMem64:
        SetRange (Range, Bar->Base, Bar->Base + Bar->Size - 1);
        break;
      default:
        SetRange (Range, 0, 0);
        break;
    }
  }
}

VOID EFIAPI
FillBridgeMmioWindows (IN UINT8 Segment, IN UINT8 Bus, IN UINT8 Device, IN UINT8 Function, OUT PCI_RES *Res)
{
  // Only the top 12 bits of each register are address bits. A base of 0xD000 and a limit of 0xD0F0
  // give 0xD0000000 to 0xD0FFFFFF.
  UINT64 MemBase = (UINT64)(PciSegmentRead16 (CFG (Segment, Bus, Device, Function, BRIDGE_MEMORY_BASE)) & 0xFFF0) << 16;
  UINT64 MemLimit =
    ((UINT64)(PciSegmentRead16 (CFG (Segment, Bus, Device, Function, BRIDGE_MEMORY_LIMIT)) & 0xFFF0) << 16)
    + BRIDGE_WINDOW_GRANULE;
  SetRange (&Res->MMIORange[0], MemBase, MemLimit);
  // The low four bits of the prefetchable registers tell the address width, so the mask drops
  // them. An upper half of 0x20 with a base of 0x0001 gives 0x2000000000.
  UINT64 PrefBase =
    LShiftU64 (PciSegmentRead32 (CFG (Segment, Bus, Device, Function, BRIDGE_PREFETCH_BASE_UPPER)), 32)
    + (((UINT64)PciSegmentRead16 (CFG (Segment, Bus, Device, Function, BRIDGE_PREFETCH_BASE)) << 16) & 0xFFF00000);
  UINT64 PrefLimit =
    LShiftU64 (PciSegmentRead32 (CFG (Segment, Bus, Device, Function, BRIDGE_PREFETCH_LIMIT_UPPER)), 32)
    + (((UINT64)PciSegmentRead16 (CFG (Segment, Bus, Device, Function, BRIDGE_PREFETCH_LIMIT)) << 16) & 0xFFF00000)
    + BRIDGE_WINDOW_GRANULE;
  SetRange (&Res->MMIORange[1], PrefBase, PrefLimit);
}
