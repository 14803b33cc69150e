// The BMC's super-I/O on the LPC bus.
//
// Bus face: the configuration port pair at the strapped port (0x2E, 0x4E, 0x162E or 0x164E): index
// at the port, data at port + 1. Writing 0x55 to the index port enters configuration mode, 0xAA
// leaves it; outside configuration mode both ports read 0xFF and ignore writes. Register 0x07
// selects the logical device, 0x20 is the chip id 0x57, 0x21 the revision; registers from 0x30 on
// belong to the selected logical device (0x30 bit 0 activate, 0x60/0x61 I/O base, 0x70 IRQ).
// Logical devices with behaviour:
// - 3, watchdog: while active with a nonzero base, its timeout (seconds) is written high byte at
//   base + 5, low byte at base + 4; a write arms the countdown on the virtual clock, deactivation
//   stops it.
// - 5, UART: a 16550-style register block at its base, answering only while active and while the
//   LPC decode passes its ports (otherwise all ones, writes ignored).
// - 0x0D, KCS: the BMC's IPMI interface at its base (the transport itself is the machine's).
// Test face: configuration-port log, logical-device registers, watchdog state, UART registers.
#ifndef X86_BOARD_SUPER_IO_H
#define X86_BOARD_SUPER_IO_H

#include <hwbus/bus.h>
#include <vclock/clock.h>

#include "x86_board/lpc_decode.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace x86_board {

class SuperIo : public hwbus::Device {
  public:
    static constexpr std::uint8_t kChipId = 0x57;
    static constexpr std::uint8_t kRevision = 0x02;
    static constexpr std::uint8_t kWatchdogLdn = 3;
    static constexpr std::uint8_t kUartLdn = 5;
    static constexpr std::uint8_t kKcsLdn = 0x0D;

    SuperIo(hwbus::Bus &io, const LpcDecode &lpc, std::uint16_t config_port = 0x2E);
    ~SuperIo() override;
    SuperIo(const SuperIo &) = delete;
    SuperIo &operator=(const SuperIo &) = delete;

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    // --- Test face.
    std::uint16_t config_port() const { return port_; }
    bool in_config_mode() const { return config_mode_; }
    // Every access to the configuration port pair, with the absolute port.
    const std::vector<hwbus::Access> &log() const { return log_; }
    void clear_log() { log_.clear(); }
    std::uint8_t ldn_reg(std::uint8_t ldn, std::uint8_t reg) const;
    void set_ldn_reg(std::uint8_t ldn, std::uint8_t reg, std::uint8_t value);
    std::uint16_t ldn_base(std::uint8_t ldn) const;
    bool ldn_active(std::uint8_t ldn) const { return (ldn_reg(ldn, 0x30) & 1) != 0; }

    bool watchdog_running() const { return watchdog_deadline_.has_value(); }
    std::uint16_t watchdog_timeout() const { return watchdog_timeout_; }
    bool watchdog_expired() const;

    std::uint8_t uart_line_control() const { return uart_.lcr; }
    void set_uart_line_control(std::uint8_t v) { uart_.lcr = v; }
    bool uart_fifo_enabled() const { return uart_.fifo; }

  private:
    struct Uart : hwbus::Device {
        explicit Uart(SuperIo &s) : sio(s) {}
        std::uint64_t read(std::uint64_t offset, unsigned width) override;
        void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;
        SuperIo &sio;
        std::uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0, dll = 0, dlm = 0;
        bool fifo = false;
        std::vector<std::uint8_t> sent;
    };
    struct Watchdog : hwbus::Device {
        explicit Watchdog(SuperIo &s) : sio(s) {}
        std::uint64_t read(std::uint64_t offset, unsigned width) override;
        void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;
        SuperIo &sio;
        std::array<std::uint8_t, 8> regs{};
    };

    std::uint8_t read_reg(std::uint8_t reg) const;
    void write_reg(std::uint8_t reg, std::uint8_t value);
    void update_windows();
    void arm_watchdog();

    hwbus::Bus &io_;
    const LpcDecode &lpc_;
    std::uint16_t port_;
    bool config_mode_ = false;
    std::uint8_t index_ = 0;
    std::uint8_t ldn_ = 0;
    std::map<std::uint8_t, std::array<std::uint8_t, 0x100>> ldns_;
    std::vector<hwbus::Access> log_;
    Uart uart_{*this};
    Watchdog watchdog_{*this};
    std::optional<std::uint16_t> uart_mapped_at_;
    std::optional<std::uint16_t> watchdog_mapped_at_;
    std::uint16_t watchdog_timeout_ = 0;
    std::optional<vclock::Nanos> watchdog_deadline_;
};

}  // namespace x86_board

#endif
