/*
 * Models a UART that collects transmitted characters in a string. Data register writes add to the
 * output, the flag register is computed from one switch, and other offsets behave as plain storage
 * that reads 0 until written. Bus writes are also logged with their offsets, whether or not they
 * had an effect.
 */
#include "sim/arm_firmware_devices.h"

namespace sim {

namespace {
constexpr std::uint64_t kDr = 0x00;
constexpr std::uint64_t kFr = 0x18;
constexpr std::uint32_t kTxFifoFull = 1u << 5;
constexpr std::uint32_t kTxFifoEmpty = 1u << 7;
}  // namespace

std::uint64_t Pl011::read(std::uint64_t offset, unsigned) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (offset == kFr) {
        // Transmission is instant unless the FIFO is held full.
        return tx_full_ ? kTxFifoFull : kTxFifoEmpty;
    }
    // There is no receive side, so the data register reads as 0.
    if (offset == kDr) {
        return 0;
    }
    auto it = regs_.find(offset);
    return it == regs_.end() ? 0 : it->second;
}

void Pl011::write(std::uint64_t offset, unsigned, std::uint64_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto v = static_cast<std::uint32_t>(value);
    writes_.emplace_back(offset, v);
    if (offset == kDr) {
        // While the FIFO is held full the character is lost from the output but stays in the write
        // log. Only the low byte is sent: 0x141 gives 'A'.
        if (!tx_full_) {
            out_.push_back(static_cast<char>(v & 0xFF));
        }
        return;
    }
    if (offset != kFr) {
        regs_[offset] = v;
    }
}

std::string Pl011::output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
}

void Pl011::set_tx_full(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    tx_full_ = on;
}

std::uint32_t Pl011::reg(std::uint64_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = regs_.find(offset);
    return it == regs_.end() ? 0 : it->second;
}

// Values set at 0x00 or 0x18 can be seen through reg() but not on the bus, where read answers
// those two offsets itself.
void Pl011::set_reg(std::uint64_t offset, std::uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    regs_[offset] = value;
}

std::vector<std::pair<std::uint64_t, std::uint32_t>> Pl011::writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void Pl011::clear_log() {
    std::lock_guard<std::mutex> lock(mutex_);
    out_.clear();
    writes_.clear();
}

}  // namespace sim
