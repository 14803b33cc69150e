/*
 * Answers whether an I/O port is claimed by the LPC range and enable settings. Two copies of those
 * settings exist: one in the bridge's configuration bytes, changed through Bridge::write(), and
 * one in the ranges and enables fields, changed through Dmi::write(). decodes() wants both copies
 * to claim the port, so software has to program both before an access gets through.
 */
#include "x86_board/lpc_decode.h"

namespace x86_board {

namespace {

constexpr std::uint16_t kVendorId = 0x8086;
constexpr std::uint16_t kDeviceId = 0x1B81;
constexpr std::array<std::uint16_t, 8> kComRanges = {0x3F8, 0x2F8, 0x220, 0x228, 0x238, 0x2E8, 0x338, 0x3E8};
constexpr std::uint16_t kEnableComA = 1u << 0;
constexpr std::uint16_t kEnableComB = 1u << 1;
constexpr std::uint16_t kEnableKbc = 1u << 10;
constexpr std::uint16_t kEnableMc = 1u << 11;
constexpr std::uint16_t kEnableCnf1 = 1u << 12;
constexpr std::uint16_t kEnableCnf2 = 1u << 13;

// Bits 0 to 2 of ranges pick the base for COM A from kComRanges and bits 4 to 6 the base for COM
// B; each covers eight ports. With ranges 0x0010 and enables 0x0003, COM A takes 0x3F8 to 0x3FF
// and COM B 0x2F8 to 0x2FF.
bool DecodedBy(std::uint16_t ranges, std::uint16_t enables, std::uint16_t port) {
    auto in_com = [port](std::uint16_t code) {
        return port >= kComRanges[code & 7] && port < kComRanges[code & 7] + 8;
    };
    return ((enables & kEnableComA) != 0 && in_com(ranges & 7)) ||
           ((enables & kEnableComB) != 0 && in_com((ranges >> 4) & 7)) ||
           ((enables & kEnableKbc) != 0 && (port == 0x60 || port == 0x64)) ||
           ((enables & kEnableMc) != 0 && (port == 0x62 || port == 0x66)) ||
           ((enables & kEnableCnf1) != 0 && (port == 0x2E || port == 0x2F)) ||
           ((enables & kEnableCnf2) != 0 && (port == 0x4E || port == 0x4F));
}

}  // namespace

LpcDecode::LpcDecode() = default;

LpcDecode::Bridge::Bridge() {
    cfg_[0] = kVendorId & 0xFF;
    cfg_[1] = kVendorId >> 8;
    cfg_[2] = kDeviceId & 0xFF;
    cfg_[3] = kDeviceId >> 8;
}

// Joins the four bytes little-endian: the low half is the ranges, the high half the enables, which
// is how decodes() splits the value.
std::uint32_t LpcDecode::Bridge::io_decode() const {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) {
        v |= std::uint32_t{cfg_[kIoDecodeRegister + i]} << (8 * i);
    }
    return v;
}

// Bytes past the end of the configuration space stay zero in the result.
std::uint64_t LpcDecode::Bridge::read(std::uint64_t offset, unsigned width) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width && offset + i < cfg_.size(); ++i) {
        v |= std::uint64_t{cfg_[offset + i]} << (8 * i);
    }
    return v;
}

void LpcDecode::Bridge::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    // Only the I/O decode register is writable in this model; identity stays.
    for (unsigned i = 0; i < width; ++i) {
        // Each byte is tested by itself, so a write that straddles the register's edge still
        // changes the bytes inside it.
        std::uint64_t at = offset + i;
        if (at >= kIoDecodeRegister && at < kIoDecodeRegister + 4u) {
            cfg_[at] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
}

// A register answers only to a four-byte access at offset 0 or 4; the rest read all ones, and
// write() drops them.
std::uint64_t LpcDecode::Dmi::read(std::uint64_t offset, unsigned width) {
    if (width != 4) {
        return ~0ULL;
    }
    return offset == 0 ? ranges : offset == 4 ? enables : ~0ULL;
}

void LpcDecode::Dmi::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    if (width != 4) {
        return;
    }
    if (offset == 0) {
        ranges = static_cast<std::uint16_t>(value);
    } else if (offset == 4) {
        enables = static_cast<std::uint16_t>(value);
    }
}

bool LpcDecode::decodes(std::uint16_t port) const {
    std::uint32_t bridge = bridge_.io_decode();
    return DecodedBy(static_cast<std::uint16_t>(bridge), static_cast<std::uint16_t>(bridge >> 16), port) &&
           DecodedBy(dmi_.ranges, dmi_.enables, port);
}

}  // namespace x86_board
