// The PCH SMI control register (SMI_EN) at ACPI I/O base + 0x30, 32 bits; bit 0 is the global SMI
// enable without which no hardware SMI (a GPI among them) reaches the processors.
//
// Test face: value(), global_enabled(), the access log.
#ifndef X86_BOARD_SMI_CONTROL_H
#define X86_BOARD_SMI_CONTROL_H

#include <hwbus/bus.h>

#include <cstdint>
#include <vector>

namespace x86_board {

class SmiControl : public hwbus::Device {
  public:
    static constexpr std::uint64_t kPort = 0x1800 + 0x30;

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    std::uint32_t value() const { return value_; }
    bool global_enabled() const { return (value_ & 1u) != 0; }
    const std::vector<hwbus::Access> &log() const { return log_; }

  private:
    std::uint32_t value_ = 0;
    std::vector<hwbus::Access> log_;
};

}  // namespace x86_board

#endif
