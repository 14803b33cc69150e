/*
 * Simulates a CPLD register file behind three byte-wide ports: two hold the halves of the register
 * address and the third transfers data. Software must therefore set the address before it uses the
 * data port. Accesses are logged under a mutex, and a stored write is then passed to an optional
 * hook.
 */
#include "x86_board/cpld.h"

#include <vclock/clock.h>

namespace x86_board {

Cpld::Cpld() {
    // Port writes to these registers are logged but neither stored nor passed to the hook.
    for (std::uint16_t reg : {kSlotId, kNodeInfo, kNodeType, kLastResetReason, kLastResetType, kFaultNode}) {
        read_only_.insert(reg);
    }
}

std::uint8_t Cpld::reg(std::uint16_t reg) const {
    auto it = regs_.find(reg);
    // A register without a stored value reads as 0.
    return it == regs_.end() ? 0 : it->second;
}

std::vector<std::uint64_t> Cpld::watchdog_feed_times() const {
    // Returns a copy, so the caller can walk it while port writes go on.
    std::lock_guard<std::mutex> hold(mutex_);
    return feed_times_;
}

std::uint64_t Cpld::read(std::uint64_t offset, unsigned width) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::uint64_t port = kDataPort + offset;
    std::uint64_t value = 0xFF;
    if (width == 1) {
        switch (port) {
            case kDataPort:
                // An injected failure reads as 0xFF, and the register log shows that value instead
                // of the stored one.
                value = fail_reads_ ? 0xFF : reg(address());
                reg_log_.push_back({false, address(), static_cast<std::uint8_t>(value)});
                break;
            case kAddrLowPort:
                value = addr_low_;
                break;
            default:
                value = addr_high_;
                break;
        }
    } else {
        value = ~0ULL;
    }
    log_.push_back({false, port, width, value});
    return value;
}

void Cpld::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    std::unique_lock<std::mutex> hold(mutex_);
    std::uint64_t port = kDataPort + offset;
    log_.push_back({true, port, width, value});
    if (width != 1) {
        return;
    }
    auto byte = static_cast<std::uint8_t>(value);
    switch (port) {
        case kDataPort: {
            std::uint16_t a = address();
            reg_log_.push_back({true, a, byte});
            if (read_only_.count(a) != 0) {
                break;
            }
            // A feed counts only when bit 0 changes, so writing 1 twice to a cleared register
            // counts once. The test needs the old value and must stay ahead of the store below.
            if (a == kWatchdogFeed && ((reg(a) ^ byte) & 1) != 0) {
                ++watchdog_feeds_;
                feed_times_.push_back(vclock::Clock::instance().now());
            }
            regs_[a] = byte;
            if (on_write_) {
                // The hook is copied and called with the mutex released, so it may access the CPLD
                // again without deadlock. It finds the new value already stored.
                auto fn = on_write_;
                hold.unlock();
                fn(a, byte);
            }
            break;
        }
        case kAddrLowPort:
            addr_low_ = byte;
            break;
        default:
            addr_high_ = byte;
            break;
    }
}

}  // namespace x86_board
