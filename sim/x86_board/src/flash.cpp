/*
 * Serves reads from an in-memory flash image and can charge virtual time for them.
 */
#include "x86_board/flash.h"

namespace x86_board {

std::uint64_t Flash::read(std::uint64_t offset, unsigned width) {
    ++reads_;
    if (read_time_ != 0) {
        unbilled_bytes_ += width;
        // Time is charged per full unit; leftover bytes carry over to the next read.
        for (; unbilled_bytes_ >= kReadTimeUnit; unbilled_bytes_ -= kReadTimeUnit) {
            vclock::Clock::instance().sleep_for(read_time_);
        }
    }
    if (image_.size() != kSize) {
        return ~0ULL;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        // Little-endian: bytes 0x34, 0x12 read with width 2 give 0x1234.
        value |= std::uint64_t{image_[offset + i]} << (8 * i);
    }
    return value;
}

void Flash::load(std::vector<std::uint8_t> image) {
    // An image of the wrong size is discarded, after which reads return all ones.
    if (image.size() != kSize) {
        image.clear();
    }
    image_ = std::move(image);
}

}  // namespace x86_board
