/*
 * Models a power-management block as one 64-bit image: status in bits 0 to 15, enable in bits 16
 * to 31, control above them. Register state and logs change under mutex_, but callbacks run after
 * it is released, so they can call back into the object. A control write may request sleep, which
 * reaches enter_sleep() directly or through on_sx_smi_.
 */
#include "x86_board/pm_io.h"

namespace x86_board {

namespace {
constexpr std::uint32_t kGlobalSmi = 1u << 0;
constexpr std::uint32_t kSleepSmi = 1u << 4;

// Eight bytes need their own case, since shifting a 64-bit value by 64 is undefined.
std::uint64_t Ones(unsigned width) {
    return width >= 8 ? ~0ULL : (1ULL << (8 * width)) - 1;
}
}  // namespace

std::uint64_t PmIo::read(std::uint64_t offset, unsigned width) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::uint64_t regs = static_cast<std::uint64_t>(status_) | (static_cast<std::uint64_t>(enable_) << 16) |
                         (static_cast<std::uint64_t>(control_ & ~kSleepEnable) << 32);
    std::uint64_t value = (regs >> (8 * offset)) & Ones(width);
    log_.push_back({false, kBase + offset, width, value});
    return value;
}

void PmIo::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    bool sleep = false;
    unsigned type = 0;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        log_.push_back({true, kBase + offset, width, value});
        std::uint64_t mask = Ones(width) << (8 * offset);
        std::uint64_t bits = (value << (8 * offset)) & mask;
        // With status 0x0101, a two-byte write of 0x0100 leaves 0x0001; bytes outside the access
        // are zero in bits and so keep their state.
        status_ = static_cast<std::uint16_t>(status_ & ~(bits & 0xFFFF));  // write 1 to clear
        if ((mask & 0xFFFF0000ull) != 0) {
            enable_ = static_cast<std::uint16_t>((enable_ & ~(mask >> 16)) | (bits >> 16));
        }
        if ((mask >> 32) != 0) {
            std::uint32_t cmask = static_cast<std::uint32_t>(mask >> 32);
            control_ = (control_ & ~cmask) | static_cast<std::uint32_t>(bits >> 32);
            sleep = (control_ & kSleepEnable) != 0;
            // The type is read after the merge, so a narrow write can use type bits stored
            // earlier. The enable bit is then cleared, so a later control write does not repeat
            // the request.
            type = (control_ >> 10) & 7u;
            control_ &= ~kSleepEnable;
        }
    }
    if (!sleep) {
        return;
    }
    std::uint32_t smi = smi_.value();
    if ((smi & kGlobalSmi) != 0 && (smi & kSleepSmi) != 0 && on_sx_smi_) {
        // Sleep is entered only when the handler calls the function it is given.
        on_sx_smi_(type, [this, type] { enter_sleep(type); });
        return;
    }
    enter_sleep(type);
}

void PmIo::enter_sleep(unsigned type) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        entries_.push_back(type);
    }
    if (on_sleep_) {
        on_sleep_(type);
    }
}

// The status bit is set before the handler runs, so the handler finds it in pm1_status().
void PmIo::press_power_button() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        status_ |= kPowerButtonStatus;
    }
    if (smi_.global_enabled() && on_button_smi_) {
        on_button_smi_();
    }
}

std::vector<unsigned> PmIo::sleep_entries() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_;
}

std::vector<hwbus::Access> PmIo::log() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return log_;
}

std::uint16_t PmIo::pm1_status() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return status_;
}

}  // namespace x86_board
