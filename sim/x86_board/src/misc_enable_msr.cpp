/*
 * Holds one 64-bit value and logs each access; widths other than eight read all ones, and writes
 * of them are logged but not stored.
 */
#include "x86_board/misc_enable_msr.h"

namespace x86_board {

std::uint64_t MiscEnableMsr::read(std::uint64_t, unsigned width) {
    std::uint64_t value = width == 8 ? value_ : ~0ULL;
    log_.push_back({false, kIndex, width, value});
    return value;
}

void MiscEnableMsr::write(std::uint64_t, unsigned width, std::uint64_t value) {
    log_.push_back({true, kIndex, width, value});
    if (width == 8) {
        value_ = value;
    }
}

}  // namespace x86_board
