// PCI function configuration space on a register file.
#include "sim/pci_function.h"

namespace sim {

PciFunction::PciFunction(std::string name, std::uint16_t vendor, std::uint16_t device, std::uint32_t class_code)
    : RegisterFile(std::move(name), kConfigSize)
{
    set_reset(kVendorDevice, static_cast<std::uint32_t>(device) << 16 | vendor);
    set_read_only(kVendorDevice, 0xFFFFFFFF);
    set_read_only(kClassRevision, 0xFFFFFFFF);
    set_read_only(kHeaderType, 0x00FF0000);
    // Command bits are the driver's; status bits are the device's, its error bits write-1-to-clear.
    set_read_only(kCommandStatus, 0xFFFF0000);
    set_write_1_to_clear(kCommandStatus, kStatusErrorBits);
    for (unsigned i = 0; i < 6; ++i) {
        set_read_only(kBar0 + 4 * i, 0xFFFFFFFF);  // unimplemented BARs read 0
    }
    set_class_code(class_code);
}

void PciFunction::set_class_code(std::uint32_t class_code)
{
    set_reset(kClassRevision, (class_code << 8) | (peek(kClassRevision) & 0xFF));
    poke(kClassRevision, (class_code << 8) | (peek(kClassRevision) & 0xFF));
}

void PciFunction::set_memory_bar(unsigned index, std::uint32_t size, std::uint32_t base)
{
    const std::uint32_t offset = kBar0 + 4 * index;
    set_read_only(offset, size - 1);  // type bits 0 (32-bit, not prefetchable) and the size bits
    set_reset(offset, base & ~(size - 1));
    poke(offset, base & ~(size - 1));
}

std::uint32_t PciFunction::bar_base(unsigned index) const
{
    return peek(kBar0 + 4 * index) & ~0xFu;
}

}  // namespace sim
