/*
 * Emulates two banks of 128 bytes, each reached through an index port and a data port, and logs
 * each access.
 */
#include "x86_board/cmos.h"

namespace x86_board {

std::uint64_t Cmos::read(std::uint64_t offset, unsigned width) {
    std::uint64_t value = ~0ULL;
    if (width == 1) {
        switch (offset) {
            case 0:
                value = std_index_;
                break;
            case 1:
                // Bit 7 of the index stays readable but does not select a byte: index 0x8A reaches
                // byte 0x0A.
                value = standard_[std_index_ & 0x7F];
                break;
            case 2:
                value = ext_index_;
                break;
            default:
                value = extended_[ext_index_ & 0x7F];
                break;
        }
    }
    log_.push_back({false, kBasePort + offset, width, value});
    return value;
}

void Cmos::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    log_.push_back({true, kBasePort + offset, width, value});
    // Wider writes appear in the log but change no state.
    if (width != 1) {
        return;
    }
    auto byte = static_cast<std::uint8_t>(value);
    switch (offset) {
        case 0:
            std_index_ = byte;
            break;
        case 1:
            standard_[std_index_ & 0x7F] = byte;
            break;
        case 2:
            // Here bit 7 is dropped when stored, so writing 0x85 reads back as 0x05.
            ext_index_ = byte & 0x7F;
            break;
        default:
            extended_[ext_index_ & 0x7F] = byte;
            break;
    }
}

void Cmos::lose_battery() {
    // Just the contents are lost; both index registers keep their values.
    standard_.fill(0);
    extended_.fill(0);
}

}  // namespace x86_board
