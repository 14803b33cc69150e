// The board's SPI flash as the processor sees it: 16 MiB decoded just below 4 GiB, read-only on the
// memory bus (writes go through the flash controller, which this board does not model).
//
// Bus face: little-endian reads of 1, 2, 4 or 8 bytes anywhere in the window; writes are dropped.
// An empty flash reads all ones, as erased parts do.
// Test face: load() an image (x86_board::BuildFlashImage), bytes() to change it in place (a
// tampered volume), reads() counts the bus reads, set_read_time() makes reads cost virtual time.
#ifndef X86_BOARD_FLASH_H
#define X86_BOARD_FLASH_H

#include <hwbus/bus.h>
#include <vclock/clock.h>

#include <cstdint>
#include <vector>

namespace x86_board {

class Flash : public hwbus::Device {
  public:
    static constexpr std::uint64_t kBase = 0xFF000000;
    static constexpr std::uint64_t kSize = 0x01000000;

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t, unsigned, std::uint64_t) override {}
    bool accepts(std::uint64_t offset, unsigned width) const override { return offset + width <= kSize; }

    // image must be kSize bytes (anything else empties the flash).
    void load(std::vector<std::uint8_t> image);
    std::vector<std::uint8_t> &bytes() { return image_; }
    // The byte at a physical address inside the window.
    std::uint8_t &at(std::uint64_t address) { return image_.at(address - kBase); }
    std::uint64_t reads() const { return reads_; }
    // Each kReadTimeUnit bytes read keep the reading processor for per_unit of virtual time, as a
    // slow part does; 0 (the default) makes reads take no time.
    static constexpr std::uint64_t kReadTimeUnit = 4096;
    void set_read_time(vclock::Nanos per_unit) { read_time_ = per_unit; }

  private:
    std::vector<std::uint8_t> image_;
    std::uint64_t reads_ = 0;
    vclock::Nanos read_time_ = 0;
    std::uint64_t unbilled_bytes_ = 0;  // read since the last charge
};

}  // namespace x86_board

#endif
