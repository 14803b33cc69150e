// The devices the AArch64 server's firmware reaches besides the SerDes and PCIe blocks: the
// system-controller words, the board CPLD (a byte window with an indirect space behind it), the
// DJTAG bus to the efuse, the efuse capability words, the per-core status words and the debug
// PL011 UART. All sit on the SoC's physical bus, the one the kernel maps too.
#ifndef SIM_ARM_FIRMWARE_DEVICES_H
#define SIM_ARM_FIRMWARE_DEVICES_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hwbus/bus.h"
#include "sim/register_file.h"

namespace sim {

constexpr std::uint64_t kSysCtrlBase = 0x700A0F80000ULL;
constexpr std::uint64_t kSysCtrlSize = 0x80000;
constexpr std::uint64_t kCpldBase = 0x80000000ULL;
constexpr std::uint64_t kCpldSize = 0x1000;
constexpr std::uint64_t kDjtagBase = 0x9401D000ULL;
constexpr std::uint64_t kDjtagSize = 0x2000;
constexpr std::uint64_t kEfuseCapBase = 0x9038E030ULL;
constexpr std::uint64_t kSocketStride = 0x200000000000ULL;
constexpr std::uint64_t kCoreStatusBase = 0x4F000400ULL;
constexpr std::uint64_t kCoreStatusSize = 0x400;
constexpr std::uint64_t kPl011Base = 0x94080000ULL;
constexpr std::uint64_t kPl011Size = 0x1000;

// Board CPLD: byte registers at 0x80000000 + offset. Registers 0xBA (address low), 0xBB (address
// high) and 0xBC (data) reach a 64 KiB indirect byte space (self-test results, counters, the
// isolated-core bitmap). The board id (0x71) is read-only.
class Cpld : public hwbus::Device {
  public:
    Cpld();
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    struct Access {
        bool is_write;
        bool indirect;          // through 0xBC
        std::uint32_t address;  // register offset, or the indirect address
        std::uint8_t value;
    };
    void set_reg(std::uint32_t offset, std::uint8_t value);
    std::uint8_t reg(std::uint32_t offset) const;
    void set_indirect(std::uint32_t address, std::uint8_t value);
    std::uint8_t indirect(std::uint32_t address) const;
    std::vector<Access> log() const;
    void clear_log();

  private:
    std::uint32_t indirect_address_locked() const;
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> regs_;
    std::vector<std::uint8_t> space_;
    std::vector<Access> log_;
};

// DJTAG master: a read of an efuse register starts when 1 is written to the start word (+0x81C);
// the start word reads 1 while busy and 0 after two reads, then bit 8 of the status word
// (+0x1828) rises and the data word (+0x1800) holds the efuse value.
class Djtag : public hwbus::Device {
  public:
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    void set_efuse(std::uint32_t reg, std::uint32_t value);
    // Successive reads of reg answer these values in turn (the last one repeats).
    void set_efuse_sequence(std::uint32_t reg, std::vector<std::uint32_t> values);
    // Fault hook: the start word never clears.
    void set_never_ready(bool on);
    // Efuse registers read so far, in order.
    std::vector<std::uint32_t> reads() const;
    // Register writes in order (offset, value).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writes() const;
    // Forgets the reads and the writes; a transfer under way goes on.
    void clear_log();

  private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> efuse_;
    std::map<std::uint64_t, std::uint32_t> words_;
    bool busy_ = false;
    bool never_ready_ = false;
    unsigned busy_reads_ = 2;
    unsigned busy_left_ = 0;
    std::uint32_t pending_reg_ = 0;
    std::uint32_t data_ = 0;
    bool done_ = false;
    std::vector<std::uint32_t> reads_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writes_;
};

// PL011 UART (transmit side): data register +0x00, flags +0x18 (bit 7 TX FIFO empty, bit 5 TX
// FIFO full), baud divisors +0x24/+0x28, line control +0x2C, control +0x30 (reset 0x300).
class Pl011 : public hwbus::Device {
  public:
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    std::string output() const;
    // Fault hook: the transmit FIFO stays full, so nothing more is sent.
    void set_tx_full(bool on);
    std::uint32_t reg(std::uint64_t offset) const;
    void set_reg(std::uint64_t offset, std::uint32_t value);
    // Register writes in order (offset, value), data bytes included.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writes() const;
    // Forgets the output and the writes; the registers keep their values.
    void clear_log();

  private:
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::uint32_t> regs_{{0x30, 0x300}};
    std::string out_;
    bool tx_full_ = false;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writes_;
};

// The processor's generic-timer system registers, on the firmware's system-register bus (keys are
// MRS encodings): ID_PFR1_EL1, whose GenTimer field (bits 16 to 19) says the timer exists, and
// CNTFRQ_EL0, the counter frequency the secure firmware programmed at reset (0: never programmed).
// Both are read-only from the firmware's exception level; any other register reads 0.
constexpr std::uint64_t kSysRegIdPfr1El1 = 0xC009;  // S3_0_C0_C1_1
constexpr std::uint64_t kSysRegCntFrqEl0 = 0xDF00;  // S3_3_C14_C0_0
constexpr std::uint64_t kSysRegSpace = 0x10000;

class ArchTimerRegisters : public hwbus::Device {
  public:
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    void set_implemented(bool on);
    void set_frequency(std::uint64_t hz);
    // Registers read so far, in order.
    std::vector<std::uint64_t> reads() const;
    void clear_log();

  private:
    mutable std::mutex mutex_;
    bool implemented_ = true;
    std::uint64_t frequency_ = 100'000'000;
    std::vector<std::uint64_t> reads_;
};

struct ArmFirmwareConfig {
    std::uint32_t chip_type = 0x28;
    std::uint8_t board_id = 0x0D;
    std::uint32_t efuse_core_count = 64;          // efuse registers 0xC033 and 0xC035
    std::uint32_t debug_uart = 1;                 // system-controller word 0x388
    unsigned sockets = 2;                         // efuse capability words mapped per socket
    bool arch_timer = true;                       // the processor implements the generic timer
    std::uint64_t timer_frequency = 100'000'000;  // CNTFRQ_EL0 as the secure firmware left it
};

// Everything above, mapped onto one bus.
class ArmFirmwareDevices {
  public:
    ArmFirmwareDevices(hwbus::Bus &bus, const ArmFirmwareConfig &config = {});
    ~ArmFirmwareDevices();
    ArmFirmwareDevices(const ArmFirmwareDevices &) = delete;
    ArmFirmwareDevices &operator=(const ArmFirmwareDevices &) = delete;

    RegisterFile &sysctrl() { return *sysctrl_; }
    Cpld &cpld() { return cpld_; }
    Djtag &djtag() { return djtag_; }
    RegisterFile &efuse_cap(unsigned socket) { return *cap_[socket]; }
    RegisterFile &core_status() { return *status_; }
    Pl011 &uart() { return uart_; }
    // Not on the SoC's bus: the firmware machine maps it on its system-register bus.
    ArchTimerRegisters &arch_timer() { return arch_timer_; }
    // The status word of (die, cluster, core).
    std::uint32_t core_status_word(unsigned die, unsigned cluster, unsigned core) const;
    // Empties every device's log (register files, CPLD, DJTAG, UART, timer registers); the devices
    // keep their state.
    void clear_logs();

  private:
    hwbus::Bus &bus_;
    std::unique_ptr<RegisterFile> sysctrl_;
    Cpld cpld_;
    Djtag djtag_;
    std::vector<std::unique_ptr<RegisterFile>> cap_;
    std::unique_ptr<RegisterFile> status_;
    Pl011 uart_;
    ArchTimerRegisters arch_timer_;
};

// Forwards every access of one bus to another (the firmware's MMIO bus onto the SoC's bus).
class BusBridge : public hwbus::Device {
  public:
    explicit BusBridge(hwbus::Bus &to) : to_(to) {}
    std::uint64_t read(std::uint64_t offset, unsigned width) override { return to_.read(offset, width); }
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override {
        to_.write(offset, width, value);
    }

  private:
    hwbus::Bus &to_;
};

}  // namespace sim

#endif
