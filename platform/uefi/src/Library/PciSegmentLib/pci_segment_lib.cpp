// PciSegmentLib over the machine's one PCI segment.
#include <Library/PciSegmentLib.h>
#include <uefi_host/platform.h>

namespace {

// Serves segment 0 from the platform's PCI bus and treats other segments as empty. The two
// templates split the address: the upper 32 bits select the segment, and this mask keeps the low
// 28 bits as the bus offset. The public functions only choose the width.
constexpr UINT64 kOffsetMask = 0x0FFFFFFFull;  // bus, device, function and register

template <typename T>
T SegmentRead(UINT64 address) {
    // An absent segment reads as all ones, as PCI does for a missing device: 0x100000000 read as
    // UINT16 gives 0xFFFF.
    if ((address >> 32) != 0) {
        return static_cast<T>(~0ull);
    }
    return static_cast<T>(uefi_host::Platform::current().pci().read(address & kOffsetMask, sizeof(T)));
}

template <typename T>
T SegmentWrite(UINT64 address, T value) {
    if ((address >> 32) == 0) {
        uefi_host::Platform::current().pci().write(address & kOffsetMask, sizeof(T), value);
    }
    // The value is returned even when the write was dropped, so the result does not show whether a
    // device was reached.
    return value;
}

}  // namespace

UINT8 EFIAPI PciSegmentRead8(IN UINT64 Address) {
    return SegmentRead<UINT8>(Address);
}
UINT16 EFIAPI PciSegmentRead16(IN UINT64 Address) {
    return SegmentRead<UINT16>(Address);
}
UINT32 EFIAPI PciSegmentRead32(IN UINT64 Address) {
    return SegmentRead<UINT32>(Address);
}
UINT8 EFIAPI PciSegmentWrite8(IN UINT64 Address, IN UINT8 Value) {
    return SegmentWrite<UINT8>(Address, Value);
}
UINT16 EFIAPI PciSegmentWrite16(IN UINT64 Address, IN UINT16 Value) {
    return SegmentWrite<UINT16>(Address, Value);
}
UINT32 EFIAPI PciSegmentWrite32(IN UINT64 Address, IN UINT32 Value) {
    return SegmentWrite<UINT32>(Address, Value);
}
UINT16 EFIAPI PciSegmentOr16(IN UINT64 Address, IN UINT16 OrData) {
    return PciSegmentWrite16(Address, static_cast<UINT16>(PciSegmentRead16(Address) | OrData));
}
UINT16 EFIAPI PciSegmentAnd16(IN UINT64 Address, IN UINT16 AndData) {
    return PciSegmentWrite16(Address, static_cast<UINT16>(PciSegmentRead16(Address) & AndData));
}
