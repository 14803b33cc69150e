// PCI function configuration space on a register file.
#include "sim/pci_function.h"

#include <utility>

namespace sim {

PciFunction::PciFunction(std::string name, std::uint16_t vendor, std::uint16_t device,
                         std::uint32_t class_code)
    : RegisterFile(std::move(name), kConfigSize) {
    set_reset(kVendorDevice, static_cast<std::uint32_t>(device) << 16 | vendor);
    set_read_only(kVendorDevice, 0xFFFFFFFF);
    // The masks bind bus writes only, so set_class_code() below can still fill this register.
    set_read_only(kClassRevision, 0xFFFFFFFF);
    // Locks only the header type byte; the other three bytes of the dword stay writable.
    set_read_only(kHeaderType, 0x00FF0000);
    // Command bits are the driver's; status bits are the device's, its error bits write-1-to-clear.
    set_read_only(kCommandStatus, 0xFFFF0000);
    // These bits are in the read-only mask too, yet writing 1 still clears them, since the
    // register file applies the clear mask separately.
    set_write_1_to_clear(kCommandStatus, kStatusErrorBits);
    for (unsigned i = 0; i < 6; ++i) {
        set_read_only(kBar0 + 4 * i, 0xFFFFFFFF);  // unimplemented BARs read 0
    }
    set_class_code(class_code);
}

// Sets both the reset and the live value, so the class code shows at once and survives reset().
// Class 0x060400 with revision 0 gives 0x06040000.
void PciFunction::set_class_code(std::uint32_t class_code) {
    set_reset(kClassRevision, (class_code << 8) | (peek(kClassRevision) & 0xFF));
    poke(kClassRevision, (class_code << 8) | (peek(kClassRevision) & 0xFF));
}

// Works only for a power-of-two size, whose size - 1 is a mask of the low bits. For 0x1000 the low
// 12 bits are read-only, so writing all ones reads back 0xFFFFF000, and a base of 0x80001234 is
// rounded down to 0x80001000.
void PciFunction::set_memory_bar(unsigned index, std::uint32_t size, std::uint32_t base) {
    const std::uint32_t offset = kBar0 + 4 * index;
    set_read_only(offset, size - 1);  // type bits 0 (32-bit, not prefetchable) and the size bits
    set_reset(offset, base & ~(size - 1));
    poke(offset, base & ~(size - 1));
}

// Splits one 64-bit size mask over two registers. For 8 GiB the mask is 0x1FFFFFFFF: after all
// ones are written, the low register reads just its type bits and the upper one 0xFFFFFFFE.
void PciFunction::set_memory_bar64(unsigned index, std::uint64_t size, std::uint64_t base, bool prefetchable,
                                   bool upper_sizes) {
    const std::uint32_t low = kBar0 + 4 * index;
    const std::uint64_t size_mask = size - 1;
    const std::uint32_t type = 0x4u | (prefetchable ? 0x8u : 0u);
    set_read_only(low, static_cast<std::uint32_t>(size_mask) | 0xFu);
    const std::uint64_t decoded = base & ~size_mask;
    set_reset(low, (static_cast<std::uint32_t>(decoded) & ~0xFu) | type);
    poke(low, (static_cast<std::uint32_t>(decoded) & ~0xFu) | type);
    const std::uint32_t high = low + 4;
    // Without upper sizing the whole upper half is fixed at 0, so address bits of base above 4 GiB
    // are dropped.
    set_read_only(high, upper_sizes ? static_cast<std::uint32_t>(size_mask >> 32) : 0xFFFFFFFFu);
    const std::uint32_t upper = upper_sizes ? static_cast<std::uint32_t>(decoded >> 32) : 0;
    set_reset(high, upper);
    poke(high, upper);
}

// With io16, size 0x20 and base 0xE010, the register holds 0xE001, and writing all ones reads back
// 0xFFE1.
void PciFunction::set_io_bar(unsigned index, std::uint32_t size, std::uint32_t base, bool io16) {
    const std::uint32_t offset = kBar0 + 4 * index;
    set_read_only(offset, (size - 1) | 0x3u | (io16 ? 0xFFFF0000u : 0u));
    const std::uint32_t value = ((base & ~(size - 1)) & (io16 ? 0xFFFFu : 0xFFFFFFFFu) & ~0x3u) | 0x1u;
    set_reset(offset, value);
    poke(offset, value);
}

void PciFunction::make_bridge(const BridgeWindows &w) {
    set_class_code(0x060400);
    // Replaces bits 22:16 with header type 1 and keeps bit 23, the multi-function flag.
    set_reset(kHeaderType, (peek(kHeaderType) & ~0x007F0000u) | 0x00010000u);
    poke(kHeaderType, (peek(kHeaderType) & ~0x007F0000u) | 0x00010000u);
    // Base and limit share a register: the top 12 bits of the limit go to bits 31:20, those of the
    // base to bits 15:4. Base 0x80000000 with limit 0x801FFFFF gives 0x80108000.
    const std::pair<std::uint32_t, std::uint32_t> regs[] = {
        {kBusNumbers, static_cast<std::uint32_t>(w.subordinate) << 16 |
                          static_cast<std::uint32_t>(w.secondary) << 8 | w.primary},
        {kMemoryWindow, (w.memory_limit & 0xFFF00000u) | ((w.memory_base >> 16) & 0xFFF0u)},
        // Bit 0 of each prefetchable half says the window decodes 64-bit addresses.
        {kPrefetchWindow, (static_cast<std::uint32_t>(w.prefetch_limit) & 0xFFF00000u) |
                              ((static_cast<std::uint32_t>(w.prefetch_base) >> 16) & 0xFFF0u) |
                              (w.prefetch_64bit ? 0x00010001u : 0u)},
        {kPrefetchBaseUpper, static_cast<std::uint32_t>(w.prefetch_base >> 32)},
        {kPrefetchLimitUpper, static_cast<std::uint32_t>(w.prefetch_limit >> 32)},
    };
    for (const auto &[offset, value] : regs) {
        set_reset(offset, value);
        poke(offset, value);
    }
    // The constructor made 0x18 to 0x24 read-only as BARs; on a bridge they are the windows.
    set_read_only(kBusNumbers, 0);
    // Keeps the low four bits of each half fixed, so firmware can move a window but not change its
    // 64-bit flag. The upper halves at 0x28 and 0x2C were never masked.
    set_read_only(kMemoryWindow, 0x000F000Fu);
    set_read_only(kPrefetchWindow, 0x000F000Fu);
}

// Strips the four type bits of a memory BAR; for a 64-bit BAR this is the lower half only.
std::uint32_t PciFunction::bar_base(unsigned index) const {
    return peek(kBar0 + 4 * index) & ~0xFu;
}

// Merges each byte into its containing dword, so neighbouring bytes keep their values; offset 0x41
// changes bits 15:8 of the dword at 0x40. It goes past read-only masks, which lets a later
// capability patch the link of an earlier one.
void PciFunction::write_bytes(std::uint32_t offset, const std::vector<std::uint8_t> &bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint32_t at = offset + static_cast<std::uint32_t>(i);
        std::uint32_t word = at & ~3u;
        unsigned shift = (at & 3u) * 8;
        std::uint32_t v = (peek(word) & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(bytes[i]) << shift);
        set_reset(word, v);
        poke(word, v);
    }
}

// The new entry is written with next 0, which ends the chain, then linked from its predecessor.
// Adding 0x40 and then 0x50 leaves 0x40 in register 0x34 and 0x50 in byte 0x41.
void PciFunction::add_capability(const Capability &cap) {
    std::vector<std::uint8_t> bytes{cap.id, 0};
    bytes.insert(bytes.end(), cap.body.begin(), cap.body.end());
    write_bytes(cap.offset, bytes);
    // Rounds up, so the unused bytes of a partly filled last dword get a mask as well: a 7-byte
    // body makes 9 bytes and 3 dwords.
    std::uint32_t dwords = static_cast<std::uint32_t>((bytes.size() + 3) / 4);
    for (std::uint32_t i = 0; i < dwords; ++i) {
        std::uint32_t rw = i < cap.rw_masks.size() ? cap.rw_masks[i] : 0;
        set_read_only(cap.offset + 4 * i, ~rw);
    }
    if (last_cap_ == 0) {
        write_bytes(0x34, {cap.offset});
        set_read_only(0x34, 0xFFFFFFFF);
        // Status bit 4: the function has a capability list.
        std::uint32_t cs = peek(kCommandStatus) | (1u << 20);
        set_reset(kCommandStatus, cs);
        poke(kCommandStatus, cs);
    } else {
        write_bytes(last_cap_ + 1, {cap.offset});
    }
    last_cap_ = cap.offset;
}

// Nothing points to the first extended capability: software starts looking at 0x100, so one must
// be placed there to be found.
void PciFunction::add_ext_capability(const ExtCapability &cap) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(cap.id & 0xFF),
                                    static_cast<std::uint8_t>(cap.id >> 8),
                                    static_cast<std::uint8_t>(cap.version & 0xF), 0};
    bytes.insert(bytes.end(), cap.body.begin(), cap.body.end());
    write_bytes(cap.offset, bytes);
    set_read_only(cap.offset, 0xFFFFFFFF);
    std::uint32_t dwords = static_cast<std::uint32_t>((cap.body.size() + 3) / 4);
    for (std::uint32_t i = 0; i < dwords; ++i) {
        // Index 0 is the first dword of the body here, whereas in add_capability() it covers the
        // header.
        std::uint32_t rw = i < cap.rw_masks.size() ? cap.rw_masks[i] : 0;
        set_read_only(cap.offset + 4 + 4 * i, ~rw);
    }
    if (last_ext_cap_ != 0) {
        std::uint32_t h = peek(last_ext_cap_);
        // The next offset fills bits 31:20. A header of 0x00020001 followed by a capability at
        // 0x140 becomes 0x14020001.
        h = (h & 0x000FFFFF) | (static_cast<std::uint32_t>(cap.offset) << 20);
        set_reset(last_ext_cap_, h);
        poke(last_ext_cap_, h);
    }
    last_ext_cap_ = cap.offset;
}

}  // namespace sim
