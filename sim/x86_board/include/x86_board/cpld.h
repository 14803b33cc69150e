// The board CPLD behind three LPC I/O ports: 0x216 takes the register address's high byte, 0x215
// its low byte, 0x214 reads or writes the addressed 8-bit register.
//
// Bus face: 8-bit accesses to the three ports (a wider access is logged and reads as all ones).
// Test face: set() to drive a register as the board would (inputs such as the slot id or node
// type are read-only on the bus), reg() to see a register, the port-level access log and the
// register-level log, watchdog feed count, and the fault hook fail_data_reads().
#ifndef X86_BOARD_CPLD_H
#define X86_BOARD_CPLD_H

#include <hwbus/bus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace x86_board {

class Cpld : public hwbus::Device {
  public:
    static constexpr std::uint64_t kDataPort = 0x214;
    static constexpr std::uint64_t kAddrLowPort = 0x215;
    static constexpr std::uint64_t kAddrHighPort = 0x216;

    // Registers the board drives (read-only on the bus).
    static constexpr std::uint16_t kSlotId = 0x04;
    static constexpr std::uint16_t kNodeInfo = 0x79;
    static constexpr std::uint16_t kNodeType = 0x7B;
    static constexpr std::uint16_t kLastResetReason = 0x18;
    static constexpr std::uint16_t kLastResetType = 0x28;
    static constexpr std::uint16_t kFaultNode = 0x6A;
    // Registers the firmware keeps.
    static constexpr std::uint16_t kBootFlag = 0x06;
    static constexpr std::uint16_t kPprBitmap = 0xDFF2;
    // Registers with behaviour.
    static constexpr std::uint16_t kWatchdogFeed = 0x21;
    static constexpr std::uint16_t kResetReason = 0x38;
    static constexpr std::uint16_t kAcDownInterrupt = 0x87;  // 0 clears the AC-down interrupt, 3 re-arms it

    Cpld();

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    struct RegAccess {
        bool is_write;
        std::uint16_t reg;
        std::uint8_t value;
    };

    void set(std::uint16_t reg, std::uint8_t value) { regs_[reg] = value; }
    std::uint8_t reg(std::uint16_t reg) const;
    void set_read_only(std::uint16_t reg) { read_only_.insert(reg); }
    const std::vector<hwbus::Access> &log() const { return log_; }
    const std::vector<RegAccess> &reg_log() const { return reg_log_; }
    void clear_log() {
        log_.clear();
        reg_log_.clear();
    }
    unsigned watchdog_feeds() const { return watchdog_feeds_; }
    // Virtual time (ns) of each watchdog feed.
    std::vector<std::uint64_t> watchdog_feed_times() const;
    // Called after the firmware wrote a register (on the writer's thread).
    void on_write(std::function<void(std::uint16_t reg, std::uint8_t value)> fn) {
        on_write_ = std::move(fn);
    }
    // Fault hook: the data port reads as 0xFF (a CPLD that does not answer).
    void fail_data_reads(bool on) { fail_reads_ = on; }

  private:
    std::uint16_t address() const { return static_cast<std::uint16_t>((addr_high_ << 8) | addr_low_); }
    std::map<std::uint16_t, std::uint8_t> regs_;
    std::set<std::uint16_t> read_only_;
    std::uint8_t addr_high_ = 0;
    std::uint8_t addr_low_ = 0;
    std::vector<hwbus::Access> log_;
    std::vector<RegAccess> reg_log_;
    unsigned watchdog_feeds_ = 0;
    std::vector<std::uint64_t> feed_times_;
    bool fail_reads_ = false;
    std::function<void(std::uint16_t, std::uint8_t)> on_write_;
    // SMM processors reach the CPLD one after the other, but from different threads.
    mutable std::mutex mutex_;
};

}  // namespace x86_board

#endif
