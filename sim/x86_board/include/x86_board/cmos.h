// The two CMOS banks: standard bank through index port 0x70 (bit 7 is the NMI mask, kept in the
// index latch and readable back) and data port 0x71; extended bank through 0x72 (7-bit index) and
// 0x73. 128 battery-backed bytes each.
//
// Bus face: 8-bit accesses to ports 0x70 to 0x73. Test face: the bytes of each bank, the access
// log, and the fault hook lose_battery() that clears both banks.
#ifndef X86_BOARD_CMOS_H
#define X86_BOARD_CMOS_H

#include <hwbus/bus.h>

#include <array>
#include <cstdint>
#include <vector>

namespace x86_board {

class Cmos : public hwbus::Device {
  public:
    static constexpr std::uint64_t kBasePort = 0x70;

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    std::uint8_t standard(std::uint8_t offset) const { return standard_[offset & 0x7F]; }
    std::uint8_t extended(std::uint8_t offset) const { return extended_[offset & 0x7F]; }
    void set_standard(std::uint8_t offset, std::uint8_t value) { standard_[offset & 0x7F] = value; }
    void set_extended(std::uint8_t offset, std::uint8_t value) { extended_[offset & 0x7F] = value; }
    bool nmi_masked() const { return (std_index_ & 0x80) != 0; }
    const std::vector<hwbus::Access> &log() const { return log_; }
    void clear_log() { log_.clear(); }
    void lose_battery();

  private:
    std::array<std::uint8_t, 128> standard_{};
    std::array<std::uint8_t, 128> extended_{};
    std::uint8_t std_index_ = 0;
    std::uint8_t ext_index_ = 0;
    std::vector<hwbus::Access> log_;
};

}  // namespace x86_board

#endif
