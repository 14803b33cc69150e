// The memory controllers' two thermal threshold registers (register ids 0x0B0224E0 and 0x0B0224E4)
// of every DDR channel of every socket, on the socket configuration bus at socket << 32 | id +
// channel * 0x8000, 32 bits wide, reset value 0. Other offsets of the window read as all ones.
//
// Test face: set() and value() of one register, the access log.
#ifndef X86_BOARD_MEMORY_THERMAL_H
#define X86_BOARD_MEMORY_THERMAL_H

#include <hwbus/bus.h>

#include <array>
#include <cstdint>
#include <vector>

namespace x86_board {

class MemoryThermal : public hwbus::Device {
  public:
    static constexpr std::uint32_t kRegisterA = 0x0B0224E0;
    static constexpr std::uint32_t kRegisterB = 0x0B0224E4;
    static constexpr std::uint32_t kChannelStride = 0x8000;
    static constexpr unsigned kSockets = 4;
    static constexpr unsigned kChannels = 8;
    static constexpr std::uint64_t kWindowSize = kChannelStride * kChannels;

    explicit MemoryThermal(unsigned socket) : socket_(socket) {}

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    // which: 0 for register A, 1 for register B.
    void set(unsigned channel, unsigned which, std::uint32_t value) { regs_[channel][which] = value; }
    std::uint32_t value(unsigned channel, unsigned which) const { return regs_[channel][which]; }
    const std::vector<hwbus::Access> &log() const { return log_; }
    std::uint64_t base() const { return (std::uint64_t{socket_} << 32) | kRegisterA; }

  private:
    std::uint32_t *reg_at(std::uint64_t offset, unsigned width);
    unsigned socket_;
    std::array<std::array<std::uint32_t, 2>, kChannels> regs_{};
    std::vector<hwbus::Access> log_;
};

}  // namespace x86_board

#endif
