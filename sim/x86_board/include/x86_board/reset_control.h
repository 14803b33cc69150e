// The reset control register at I/O port 0xCF9: bit 1 system reset, bit 2 reset the CPU (a rising
// edge starts the reset), bit 3 full reset (power cycle). 0x02 then 0x0E is a cold reset.
//
// Test face: the resets performed and the access log (clear_log() empties both), and on_reset() for
// the machine's wiring.
#ifndef X86_BOARD_RESET_CONTROL_H
#define X86_BOARD_RESET_CONTROL_H

#include <hwbus/bus.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace x86_board {

class ResetControl : public hwbus::Device {
  public:
    static constexpr std::uint64_t kPort = 0xCF9;
    enum class Kind { Soft, Warm, Cold };

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    const std::vector<Kind> &resets() const { return resets_; }
    const std::vector<hwbus::Access> &log() const { return log_; }
    void clear_log() {
        resets_.clear();
        log_.clear();
    }
    void on_reset(std::function<void(Kind)> fn) { on_reset_ = std::move(fn); }

  private:
    std::uint8_t value_ = 0;
    std::vector<Kind> resets_;
    std::vector<hwbus::Access> log_;
    std::function<void(Kind)> on_reset_;
};

}  // namespace x86_board

#endif
