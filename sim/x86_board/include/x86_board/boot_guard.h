// Where the processor and the ME report Boot Guard: MSR 0x13A (the ACM's status: bit 5 measured
// boot, bit 6 verified boot) and register 0x64 of the ME interface 0:22.0 (bit 12: Boot Guard
// active), both set from the board's fused profile and read-only.
//
// Test face: the profile, msr_value(), me_status(), the MSR's access log.
#ifndef X86_BOARD_BOOT_GUARD_H
#define X86_BOARD_BOOT_GUARD_H

#include <hwbus/bus.h>
#include <sim/register_file.h>

#include <cstdint>
#include <vector>

namespace x86_board {

enum class BootGuardProfile { Legacy, MeasuredOnly, Verified };

class BootGuardStatusMsr : public hwbus::Device {
  public:
    static constexpr std::uint64_t kIndex = 0x13A;
    static constexpr std::uint64_t kMeasured = 1u << 5;
    static constexpr std::uint64_t kVerified = 1u << 6;

    explicit BootGuardStatusMsr(BootGuardProfile profile);
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    // Read-only: a write changes nothing (it is logged).
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    std::uint64_t value() const { return value_; }
    const std::vector<hwbus::Access> &log() const { return log_; }

  private:
    std::uint64_t value_;
    std::vector<hwbus::Access> log_;
};

// The ME interface's configuration space (0:22.0) with its status register 0x64.
class MeInterface {
  public:
    static constexpr std::uint8_t kBus = 0, kDevice = 22, kFunction = 0;
    static constexpr std::uint64_t kStatus = 0x64;
    static constexpr std::uint32_t kBootGuardActive = 1u << 12;

    explicit MeInterface(BootGuardProfile profile);
    sim::RegisterFile &config() { return config_; }
    std::uint32_t status() const { return config_.peek(kStatus); }

  private:
    sim::RegisterFile config_{"me-0:22.0", 0x1000};
};

}  // namespace x86_board

#endif
