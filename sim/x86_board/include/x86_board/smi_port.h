// The APM ports: a byte written to 0xB2 raises a software SMI with that value; 0xB3 is the APM
// status byte. Raised SMIs are queued here and handed to the machine's SMM core.
//
// Test face: the queue of raised values, the access log, and on_smi() for the machine's wiring.
#ifndef X86_BOARD_SMI_PORT_H
#define X86_BOARD_SMI_PORT_H

#include <hwbus/bus.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace x86_board {

class SmiPort : public hwbus::Device {
  public:
    static constexpr std::uint64_t kControlPort = 0xB2;

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    const std::vector<std::uint8_t> &raised() const { return raised_; }
    const std::vector<hwbus::Access> &log() const { return log_; }
    void on_smi(std::function<void(std::uint8_t)> fn) { on_smi_ = std::move(fn); }

  private:
    std::uint8_t control_ = 0;
    std::uint8_t status_ = 0;
    std::vector<std::uint8_t> raised_;
    std::vector<hwbus::Access> log_;
    std::function<void(std::uint8_t)> on_smi_;
};

}  // namespace x86_board

#endif
