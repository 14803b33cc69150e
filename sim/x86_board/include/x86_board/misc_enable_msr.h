// IA32_MISC_ENABLE (MSR 0x1A0), 64 bits; bit 38 switches turbo mode off. While it is set, CPUID
// leaf 6 stops reporting turbo (EAX bit 1) on a processor that has it, as the processor does.
//
// Test face: value(), set(), the access log; turbo_reported() for the CPUID answer.
#ifndef X86_BOARD_MISC_ENABLE_MSR_H
#define X86_BOARD_MISC_ENABLE_MSR_H

#include <hwbus/bus.h>

#include <cstdint>
#include <vector>

namespace x86_board {

class MiscEnableMsr : public hwbus::Device {
  public:
    static constexpr std::uint64_t kIndex = 0x1A0;
    static constexpr std::uint64_t kTurboDisable = 1ULL << 38;

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    std::uint64_t value() const { return value_; }
    void set(std::uint64_t value) { value_ = value; }
    // CPUID leaf 6 EAX bit 1 of a processor that has turbo (present).
    bool turbo_reported(bool present) const { return present && (value_ & kTurboDisable) == 0; }
    const std::vector<hwbus::Access> &log() const { return log_; }

  private:
    std::uint64_t value_ = 0x850089;  // fast strings, thermal control, monitor, ... as after reset
    std::vector<hwbus::Access> log_;
};

}  // namespace x86_board

#endif
