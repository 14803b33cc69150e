/*
 * Turns an address and data port pair into configuration accesses on pci_. A four-byte write at
 * offset 0 latches address_, and accesses from offset 4 up then go to the function and register it
 * selects, if its enable bit is set. Otherwise reads give all ones and writes are dropped.
 */
#include "x86_board/pci_config_ports.h"

namespace x86_board {

namespace {

constexpr std::uint64_t kDataOffset = 4;
constexpr std::uint32_t kEnable = 1u << 31;

}  // namespace

// With address_ 0x8000FA04, an access at offset 6 gives 0xFA006: bus 0, device 31, function 2,
// register 4 plus byte 2 of the data port.
bool PciConfigPorts::target(std::uint64_t offset, std::uint64_t *ecam) const {
    if ((address_ & kEnable) == 0) {
        return false;
    }
    std::uint64_t bus = (address_ >> 16) & 0xFF;
    std::uint64_t device = (address_ >> 11) & 0x1F;
    std::uint64_t function = (address_ >> 8) & 0x7;
    std::uint64_t reg = address_ & 0xFC;
    *ecam = (bus << 20) | (device << 15) | (function << 12) | (reg + offset - kDataOffset);
    return true;
}

std::uint64_t PciConfigPorts::read(std::uint64_t offset, unsigned width) {
    if (offset == 0 && width == 4) {
        return address_;
    }
    std::uint64_t ecam = 0;
    if (offset < kDataOffset || offset + width > kSize || !target(offset, &ecam)) {
        return ~0ULL;
    }
    return pci_.read(ecam, width);
}

void PciConfigPorts::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    if (offset == 0 && width == 4) {
        address_ = static_cast<std::uint32_t>(value);
        return;
    }
    std::uint64_t ecam = 0;
    if (offset >= kDataOffset && offset + width <= kSize && target(offset, &ecam)) {
        pci_.write(ecam, width, value);
    }
}

}  // namespace x86_board
