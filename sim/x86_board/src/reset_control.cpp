/*
 * Models a byte-wide reset register: each access is logged, and a write that raises the CPU-reset
 * bit records a reset kind before calling the hook.
 */
#include "x86_board/reset_control.h"

namespace x86_board {

namespace {
constexpr std::uint8_t kSysReset = 1u << 1;
constexpr std::uint8_t kResetCpu = 1u << 2;
constexpr std::uint8_t kFullReset = 1u << 3;
}  // namespace

std::uint64_t ResetControl::read(std::uint64_t, unsigned width) {
    // The CPU-reset bit reads back as 0 once the reset has been taken.
    std::uint64_t value = width == 1 ? (value_ & ~kResetCpu) : ~0ULL;
    log_.push_back({false, kPort, width, value});
    return value;
}

void ResetControl::write(std::uint64_t, unsigned width, std::uint64_t value) {
    log_.push_back({true, kPort, width, value});
    if (width != 1) {
        return;
    }
    auto byte = static_cast<std::uint8_t>(value);
    bool rising = (byte & kResetCpu) != 0 && (value_ & kResetCpu) == 0;
    // The CPU-reset bit is dropped before storing, so the next write that sets it is a rising edge
    // again: 0x06 written twice records two resets.
    value_ = static_cast<std::uint8_t>(byte & ~kResetCpu);
    if (!rising) {
        return;
    }
    // Full reset outranks system reset: 0x0E gives Cold, 0x06 Warm and 0x04 Soft.
    Kind kind = (byte & kFullReset) != 0 ? Kind::Cold : ((byte & kSysReset) != 0 ? Kind::Warm : Kind::Soft);
    resets_.push_back(kind);
    if (on_reset_) {
        on_reset_(kind);
    }
}

}  // namespace x86_board
