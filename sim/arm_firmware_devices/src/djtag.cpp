/*
 * Models an efuse reader that software drives by polling. Software writes the register number,
 * sets bit 0 of the start register, and reads the start register until it returns 0, then takes
 * the word from the data register. The transfer advances on those polls and not with time, so the
 * done bit cannot rise unless the start register is read.
 */
#include "sim/arm_firmware_devices.h"

namespace sim {

namespace {
constexpr std::uint64_t kStart = 0x81C;
constexpr std::uint64_t kRegister = 0x810;
constexpr std::uint64_t kData = 0x1800;
constexpr std::uint64_t kStatus = 0x1828;
constexpr std::uint32_t kDone = 1u << 8;
}  // namespace

std::uint64_t Djtag::read(std::uint64_t offset, unsigned) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (offset == kStart) {
        if (!busy_) {
            return 0;
        }
        // With a busy count of 2 the polls return 1, 1, 0. While never_ready_ is set they keep
        // returning 1, though the count still runs down.
        if (never_ready_ || busy_left_ > 0) {
            if (busy_left_ > 0) {
                --busy_left_;
            }
            return 1;
        }
        // The transfer ends: the efuse word is latched and the done bit rises.
        busy_ = false;
        done_ = true;
        auto it = efuse_.find(pending_reg_);
        if (it == efuse_.end()) {
            data_ = 0;
        } else {
            data_ = it->second.front();
            // Each finished transfer uses up one value until the last, which then repeats: {5, 7}
            // reads as 5, 7, 7.
            if (it->second.size() > 1) {
                it->second.erase(it->second.begin());
            }
        }
        reads_.push_back(pending_reg_);
        return 0;
    }
    if (offset == kStatus) {
        return done_ ? kDone : 0;
    }
    if (offset == kData) {
        return data_;
    }
    auto it = words_.find(offset);
    return it == words_.end() ? 0 : it->second;
}

void Djtag::write(std::uint64_t offset, unsigned, std::uint64_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto v = static_cast<std::uint32_t>(value);
    writes_.emplace_back(offset, v);
    if (offset == kStart) {
        // The register number is captured here, so writing it again during a transfer affects only
        // the next start. Starting again while busy restarts the count.
        if ((v & 1) != 0) {
            busy_ = true;
            done_ = false;
            busy_left_ = busy_reads_;
            auto it = words_.find(kRegister);
            pending_reg_ = it == words_.end() ? 0 : it->second;
        }
        // The start register is not stored in words_, since its reads are answered from the
        // transfer state.
        return;
    }
    words_[offset] = v;
}

void Djtag::set_efuse(std::uint32_t reg, std::uint32_t value) {
    set_efuse_sequence(reg, {value});
}

void Djtag::set_efuse_sequence(std::uint32_t reg, std::vector<std::uint32_t> values) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty list removes the efuse, which then reads as 0. This also keeps front() in read from
    // meeting an empty vector.
    if (values.empty()) {
        efuse_.erase(reg);
    } else {
        efuse_[reg] = std::move(values);
    }
}

void Djtag::set_never_ready(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    never_ready_ = on;
}

std::vector<std::uint32_t> Djtag::reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

std::vector<std::pair<std::uint64_t, std::uint32_t>> Djtag::writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

// Clears the history only; register values, efuse sequences and a running transfer carry on.
void Djtag::clear_log() {
    std::lock_guard<std::mutex> lock(mutex_);
    reads_.clear();
    writes_.clear();
}

}  // namespace sim
