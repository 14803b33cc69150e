/*
 * Keeps two 32-bit registers per channel, at offsets 0 and 4 of the channel's stride, and logs
 * every access, even one that hits no register. Such a read returns all ones; such a write changes
 * nothing.
 */
#include "x86_board/memory_thermal.h"

namespace x86_board {

// Null means the access is not four bytes wide or does not start on a register.
std::uint32_t *MemoryThermal::reg_at(std::uint64_t offset, unsigned width) {
    std::uint64_t in_channel = offset % kChannelStride;
    if (width != 4 || (in_channel != 0 && in_channel != 4)) {
        return nullptr;
    }
    return &regs_[offset / kChannelStride][in_channel / 4];
}

std::uint64_t MemoryThermal::read(std::uint64_t offset, unsigned width) {
    std::uint32_t *reg = reg_at(offset, width);
    std::uint64_t value = reg != nullptr ? *reg : ~0ULL;
    log_.push_back({false, base() + offset, width, value});
    return value;
}

void MemoryThermal::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    log_.push_back({true, base() + offset, width, value});
    if (std::uint32_t *reg = reg_at(offset, width)) {
        *reg = static_cast<std::uint32_t>(value);
    }
}

}  // namespace x86_board
