/*
 * Models a Super I/O chip. An index and data port pair, usable only between the enter and exit
 * keys, selects a logical device and edits its registers. Each such edit recomputes where the UART
 * and watchdog blocks sit on the I/O bus, and accesses to those blocks then go to them directly.
 * Writing the watchdog's timeout sets a deadline, which is compared with the clock when asked.
 */
#include "x86_board/super_io.h"

namespace x86_board {

namespace {

constexpr std::uint8_t kEnterKey = 0x55;
constexpr std::uint8_t kExitKey = 0xAA;
constexpr std::uint8_t kLdnSelect = 0x07;
constexpr std::uint8_t kChipIdReg = 0x20;
constexpr std::uint8_t kRevisionReg = 0x21;
constexpr std::uint8_t kFirstLdnReg = 0x30;
constexpr std::uint8_t kBaseHigh = 0x60;
constexpr std::uint8_t kBaseLow = 0x61;
constexpr std::uint64_t kBlockSize = 8;
constexpr std::uint8_t kLcrDlab = 0x80;

}  // namespace

SuperIo::SuperIo(hwbus::Bus &io, const LpcDecode &lpc, std::uint16_t config_port)
    : io_(io), lpc_(lpc), port_(config_port) {
    io_.map(port_, 2, this, "super-io-config");
}

SuperIo::~SuperIo() {
    // The bus was handed pointers to this object and to two of its members, so all three are
    // unmapped before they are destroyed.
    io_.unmap(this);
    io_.unmap(&uart_);
    io_.unmap(&watchdog_);
}

std::uint8_t SuperIo::ldn_reg(std::uint8_t ldn, std::uint8_t reg) const {
    auto it = ldns_.find(ldn);
    // A device that was never written reads as 0 and gets no entry; set_ldn_reg creates the entry
    // on the first write.
    return it == ldns_.end() ? 0 : it->second[reg];
}

void SuperIo::set_ldn_reg(std::uint8_t ldn, std::uint8_t reg, std::uint8_t value) {
    ldns_[ldn][reg] = value;
    update_windows();
}

std::uint16_t SuperIo::ldn_base(std::uint8_t ldn) const {
    // High byte 0x03 and low byte 0xF8 give 0x3F8.
    return static_cast<std::uint16_t>((ldn_reg(ldn, kBaseHigh) << 8) | ldn_reg(ldn, kBaseLow));
}

std::uint8_t SuperIo::read_reg(std::uint8_t reg) const {
    switch (reg) {
        case kLdnSelect:
            return ldn_;
        case kChipIdReg:
            return kChipId;
        case kRevisionReg:
            return kRevision;
        default:
            return reg >= kFirstLdnReg ? ldn_reg(ldn_, reg) : 0;
    }
}

// Registers below 0x30 belong to the whole chip, and of these only the device select takes a
// write, so the ID and revision cannot change.
void SuperIo::write_reg(std::uint8_t reg, std::uint8_t value) {
    if (reg == kLdnSelect) {
        ldn_ = value;
    } else if (reg >= kFirstLdnReg) {
        set_ldn_reg(ldn_, reg, value);
    }
}

std::uint64_t SuperIo::read(std::uint64_t offset, unsigned width) {
    std::uint64_t value = 0xFF;
    if (width != 1) {
        value = ~0ULL;
    } else if (config_mode_) {
        value = offset == 0 ? index_ : read_reg(index_);
    }
    log_.push_back({false, port_ + offset, width, value});
    return value;
}

void SuperIo::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    log_.push_back({true, port_ + offset, width, value});
    if (width != 1) {
        return;
    }
    auto byte = static_cast<std::uint8_t>(value);
    if (offset == 0) {
        // The keys depend on the mode: inside config mode 0x55 is an ordinary index, while 0xAA
        // leaves the mode and so can never be selected as one. Outside it, everything but 0x55 is
        // ignored.
        if (byte == kEnterKey && !config_mode_) {
            config_mode_ = true;
        } else if (byte == kExitKey && config_mode_) {
            config_mode_ = false;
        } else if (config_mode_) {
            index_ = byte;
        }
        return;
    }
    if (config_mode_) {
        write_reg(index_, byte);
    }
}

// Runs after each single register write, so an active device can pass through a halfway address:
// going from 0x3F8 to 0x2E8 high byte first maps it at 0x2F8 in between.
void SuperIo::update_windows() {
    auto place = [this](hwbus::Device &dev, std::uint8_t ldn, std::optional<std::uint16_t> &at,
                        const char *label) {
        std::optional<std::uint16_t> want;
        // A base of 0 counts as not configured, so even an active device gets no window there.
        if (ldn_active(ldn) && ldn_base(ldn) != 0) {
            want = ldn_base(ldn);
        }
        if (want == at) {
            return;
        }
        // The old window must go before the new one is mapped, and the optional has to match the
        // bus: the UART adds its offset to it on each byte access.
        if (at) {
            io_.unmap(&dev);
        }
        at = want;
        if (at) {
            io_.map(*at, kBlockSize, &dev, label);
        }
    };
    place(uart_, kUartLdn, uart_mapped_at_, "super-io-uart");
    place(watchdog_, kWatchdogLdn, watchdog_mapped_at_, "super-io-watchdog");
    // Deactivating the watchdog cancels its deadline, while moving its window leaves the countdown
    // running.
    if (!ldn_active(kWatchdogLdn)) {
        watchdog_deadline_.reset();
    }
}

void SuperIo::arm_watchdog() {
    // The timeout is in seconds, low byte in register 4: 0x2C there and 0x01 in register 5 give
    // 300. Writing 0 to both disarms it.
    watchdog_timeout_ = static_cast<std::uint16_t>((watchdog_.regs[5] << 8) | watchdog_.regs[4]);
    if (watchdog_timeout_ == 0) {
        watchdog_deadline_.reset();
        return;
    }
    watchdog_deadline_ =
        vclock::Clock::instance().now() + static_cast<vclock::Nanos>(watchdog_timeout_) * vclock::kSec;
}

bool SuperIo::watchdog_expired() const {
    return watchdog_deadline_.has_value() && vclock::Clock::instance().now() >= *watchdog_deadline_;
}

std::uint64_t SuperIo::Watchdog::read(std::uint64_t offset, unsigned width) {
    return width == 1 ? regs[offset] : ~0ULL;
}

void SuperIo::Watchdog::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    if (width != 1) {
        return;
    }
    regs[offset] = static_cast<std::uint8_t>(value);
    // A write to either half restarts the countdown from now, using the other half as it stands,
    // so the second of two writes sets the final deadline.
    if (offset == 4 || offset == 5) {
        sio.arm_watchdog();
    }
}

std::uint64_t SuperIo::Uart::read(std::uint64_t offset, unsigned width) {
    // The window address is set whenever the UART is mapped, which this dereference relies on. The
    // LPC decode must cover the port as well, or reads give all ones and writes are dropped.
    if (width != 1 || !sio.lpc_.decodes(static_cast<std::uint16_t>(*sio.uart_mapped_at_ + offset))) {
        return ~0ULL;
    }
    // While DLAB is set, offsets 0 and 1 reach the divisor latch instead of the data and
    // interrupt-enable registers.
    const bool dlab = (lcr & kLcrDlab) != 0;
    switch (offset) {
        case 0:
            return dlab ? dll : 0;
        case 1:
            return dlab ? dlm : ier;
        case 2:
            return fifo ? 0xC1 : 0x01;  // no interrupt pending; FIFO state in bits 7:6
        case 3:
            return lcr;
        case 4:
            return mcr;
        case 5:
            return 0x60;  // transmitter empty
        case 6:
            return 0;
        default:
            return scr;
    }
}

void SuperIo::Uart::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    if (width != 1 || !sio.lpc_.decodes(static_cast<std::uint16_t>(*sio.uart_mapped_at_ + offset))) {
        return;
    }
    auto byte = static_cast<std::uint8_t>(value);
    const bool dlab = (lcr & kLcrDlab) != 0;
    switch (offset) {
        case 0:
            if (dlab) {
                dll = byte;
            } else {
                // With DLAB clear, bytes written here are collected in order as the transmitted
                // output.
                sent.push_back(byte);
            }
            break;
        case 1:
            (dlab ? dlm : ier) = byte;
            break;
        case 2:
            fifo = (byte & 1) != 0;
            break;
        case 3:
            lcr = byte;
            break;
        case 4:
            mcr = byte;
            break;
        case 7:
            scr = byte;
            break;
        default:
            break;
    }
}

}  // namespace x86_board
