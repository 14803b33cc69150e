/*
 * Models a CPLD with a direct byte register file and a second 64 KiB space behind an address pair
 * and a data port. Bus software writes the low and high address bytes, then reads or writes the
 * data port to reach the selected byte. Bus accesses are logged, while the test accessors change
 * or read the same arrays without a log entry. One mutex covers both arrays and the log.
 */
#include "sim/arm_firmware_devices.h"

namespace sim {

namespace {
constexpr std::uint32_t kAddrLow = 0xBA;
constexpr std::uint32_t kAddrHigh = 0xBB;
constexpr std::uint32_t kData = 0xBC;
constexpr std::uint32_t kBoardId = 0x71;
}  // namespace

// The 0x10000 bytes match the 16-bit indirect address, so an index built from the address pair
// cannot run past space_.
Cpld::Cpld() : regs_(kCpldSize, 0), space_(0x10000, 0) {}

// The caller must already hold mutex_, which is not recursive. 0x19 in the low register and 0xD5
// in the high one select 0xD519.
std::uint32_t Cpld::indirect_address_locked() const {
    return std::uint32_t(regs_[kAddrLow]) | std::uint32_t(regs_[kAddrHigh]) << 8;
}

// The CPLD answers byte accesses; a wider access reaches the first byte only.
std::uint64_t Cpld::read(std::uint64_t offset, unsigned) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto off = static_cast<std::uint32_t>(offset);
    if (off == kData) {
        std::uint32_t a = indirect_address_locked();
        // The log records the selected address, not the data port's own offset; the second flag
        // marks the access as indirect.
        log_.push_back({false, true, a, space_[a]});
        return space_[a];
    }
    log_.push_back({false, false, off, regs_[off]});
    return regs_[off];
}

void Cpld::write(std::uint64_t offset, unsigned, std::uint64_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto off = static_cast<std::uint32_t>(offset);
    auto v = static_cast<std::uint8_t>(value);
    if (off == kData) {
        std::uint32_t a = indirect_address_locked();
        space_[a] = v;
        log_.push_back({true, true, a, v});
        return;
    }
    log_.push_back({true, false, off, v});
    // A bus write to this register is logged but has no effect, while set_reg can still change the
    // value.
    if (off != kBoardId) {
        regs_[off] = v;
    }
}

void Cpld::set_reg(std::uint32_t offset, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    regs_.at(offset) = value;
}

std::uint8_t Cpld::reg(std::uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return regs_.at(offset);
}

void Cpld::set_indirect(std::uint32_t address, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    space_.at(address) = value;
}

std::uint8_t Cpld::indirect(std::uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return space_.at(address);
}

std::vector<Cpld::Access> Cpld::log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void Cpld::clear_log() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

}  // namespace sim
