/*
 * Models a 32-bit register reachable at byte offsets and several widths, logging each access.
 */
#include "x86_board/smi_control.h"

namespace x86_board {

namespace {
std::uint64_t Ones(unsigned width) {
    // Width 8 is separate because shifting a 64-bit value by 64 is undefined.
    return width >= 8 ? ~0ULL : (1ULL << (8 * width)) - 1;
}
}  // namespace

std::uint64_t SmiControl::read(std::uint64_t offset, unsigned width) {
    std::uint64_t value = (static_cast<std::uint64_t>(value_) >> (8 * offset)) & Ones(width);
    log_.push_back({false, kPort + offset, width, value});
    return value;
}

void SmiControl::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    log_.push_back({true, kPort + offset, width, value});
    std::uint64_t mask = Ones(width) << (8 * offset);
    // Bytes outside the access are kept: writing 0xAB at offset 1 turns 0x11223344 into
    // 0x1122AB44.
    value_ = static_cast<std::uint32_t>((value_ & ~mask) | ((value << (8 * offset)) & mask));
}

}  // namespace x86_board
