/*
 * Simulates GPIO pad registers and the SMI status that pads latch. The board sets levels with
 * set_level(), firmware programs pads through read() and write(), and both sides meet in a map
 * keyed by group and pad number. A high-to-low change on a pad routed to SMI sets a status bit and
 * calls the hook.
 */
#include "x86_board/gpio.h"

namespace x86_board {

namespace {
constexpr std::uint32_t kRxState = 1u << 1;
constexpr std::uint32_t kRxDisable = 1u << 9;
constexpr std::uint32_t kRouteSmi = 1u << 18;
// TX state (bit 0), TXDIS, RXDIS, PMODE, interrupt routes.
constexpr std::uint32_t kWritable = (0x1F01u & ~kRxState) | (0xFu << 17);
}  // namespace

void GpioPads::add_pad(std::uint32_t pad, bool level) {
    // The key keeps the group in bits 16 to 23 and the pad number in bits 0 to 15; higher bits of
    // the pad id are dropped.
    pads_[pad & 0xFFFFFF].level = level;
}

void GpioPads::set_level(std::uint32_t pad, bool level) {
    Pad &p = pads_[pad & 0xFFFFFF];
    // The edge must be worked out before the old level is overwritten.
    bool falls = p.level && !level;
    p.level = level;
    std::uint32_t group = (pad >> 16) & 0xFF;
    std::uint32_t number = pad & 0xFFFF;
    // Pads beyond the 16 groups of 32 status bits still change level but raise no SMI.
    if (!falls || (p.dw0 & kRouteSmi) == 0 || number >= 32 || group >= 16) {
        return;
    }
    // Latched before the hook runs, so a handler started from it finds the bit set.
    gpi_smi_status_[group] |= 1u << number;
    if (on_gpi_smi_) {
        on_gpi_smi_();
    }
}

std::uint32_t GpioPads::gpi_smi_status(std::uint32_t group) const {
    return group < 16 ? gpi_smi_status_[group] : 0;
}

std::uint32_t GpioPads::dw0_value(const Pad &pad) const {
    // The RX state is derived from the pin level at each read. With the receiver disabled it reads
    // 0 even when the pin is high.
    std::uint32_t v = pad.dw0 & ~kRxState;
    if ((pad.dw0 & kRxDisable) == 0 && pad.level) {
        v |= kRxState;
    }
    return v;
}

std::uint32_t GpioPads::dw0(std::uint32_t pad) const {
    auto it = pads_.find(pad & 0xFFFFFF);
    return it == pads_.end() ? 0xFFFFFFFF : dw0_value(it->second);
}

GpioPads::Pad *GpioPads::pad_at(std::uint64_t offset, std::uint32_t *key) {
    // Groups are 0x400 apart and pads 0x10 apart: offset 0x834 is group 2, pad 3, register DW1.
    auto group = static_cast<std::uint32_t>(offset / 0x400);
    auto number = static_cast<std::uint32_t>((offset % 0x400) / 0x10);
    *key = (group << 16) | number;
    if (number >= kPadLimit || failed_.count(*key) != 0) {
        return nullptr;
    }
    auto it = pads_.find(*key);
    return it == pads_.end() ? nullptr : &it->second;
}

std::uint64_t GpioPads::read(std::uint64_t offset, unsigned width) {
    std::uint32_t key = 0;
    Pad *pad = pad_at(offset, &key);
    std::uint64_t value = ~0ULL;
    // The status register is matched first, so pad lookup does not matter for it.
    if (offset % kGroupStride == kGpiSmiStatus && width == 4) {
        value = gpi_smi_status_[offset / kGroupStride];
    } else if (pad != nullptr && width == 4) {
        switch (offset % 0x10) {
            case 0:
                value = dw0_value(*pad);
                break;
            case 4:
                value = pad->dw1;
                break;
            default:
                value = 0;
                break;
        }
    }
    log_.push_back({false, kBase + offset, width, value});
    return value;
}

void GpioPads::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    log_.push_back({true, kBase + offset, width, value});
    if (offset % kGroupStride == kGpiSmiStatus && width == 4) {
        // Writing a one clears the bit: status 0x6 written with 0x2 leaves 0x4.
        gpi_smi_status_[offset / kGroupStride] &= ~static_cast<std::uint32_t>(value);
        return;
    }
    std::uint32_t key = 0;
    Pad *pad = pad_at(offset, &key);
    if (pad == nullptr || width != 4) {
        return;
    }
    auto v = static_cast<std::uint32_t>(value);
    if (offset % 0x10 == 0) {
        // Bits outside kWritable, the RX state among them, keep their stored value.
        pad->dw0 = (pad->dw0 & ~kWritable) | (v & kWritable);
    } else if (offset % 0x10 == 4) {
        pad->dw1 = v;
    }
}

}  // namespace x86_board
