/*
 * Models a control and status byte pair: a control write is recorded and passed to the hook, while
 * a status write is only stored.
 */
#include "x86_board/smi_port.h"

namespace x86_board {

std::uint64_t SmiPort::read(std::uint64_t offset, unsigned width) {
    std::uint64_t value = width == 1 ? (offset == 0 ? control_ : status_) : ~0ULL;
    log_.push_back({false, kControlPort + offset, width, value});
    return value;
}

void SmiPort::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    log_.push_back({true, kControlPort + offset, width, value});
    if (width != 1) {
        return;
    }
    auto byte = static_cast<std::uint8_t>(value);
    if (offset == 1) {
        status_ = byte;
        return;
    }
    // Stored and recorded before the hook runs, so a handler that reads the port back sees this
    // byte.
    control_ = byte;
    raised_.push_back(byte);
    if (on_smi_) {
        on_smi_(byte);
    }
}

}  // namespace x86_board
