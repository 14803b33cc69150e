/*
 * Answers system-register reads from a presence flag and a frequency, with one mutex guarding both
 * and the read log. A read is logged before it is decoded, so registers that answer 0 show up in
 * reads() too.
 */
#include "sim/arm_firmware_devices.h"

namespace sim {

namespace {
// Value 1 in the GenTimer field: ID_PFR1_EL1 reads 0x10000, its other fields 0.
constexpr std::uint64_t kPfr1GenTimerV1 = 1ull << 16;
}  // namespace

std::uint64_t ArchTimerRegisters::read(std::uint64_t offset, unsigned) {
    std::lock_guard<std::mutex> lock(mutex_);
    reads_.push_back(offset);
    if (offset == kSysRegIdPfr1El1) {
        return implemented_ ? kPfr1GenTimerV1 : 0;
    }
    if (offset == kSysRegCntFrqEl0) {
        // An absent timer hides the stored frequency without losing it.
        return implemented_ ? frequency_ : 0;
    }
    return 0;
}

void ArchTimerRegisters::write(std::uint64_t, unsigned, std::uint64_t) {
    // CNTFRQ_EL0 is writable only at the highest exception level, which the firmware does not run at.
}

void ArchTimerRegisters::set_implemented(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    implemented_ = on;
}

void ArchTimerRegisters::set_frequency(std::uint64_t hz) {
    std::lock_guard<std::mutex> lock(mutex_);
    frequency_ = hz;
}

std::vector<std::uint64_t> ArchTimerRegisters::reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

void ArchTimerRegisters::clear_log() {
    std::lock_guard<std::mutex> lock(mutex_);
    reads_.clear();
}

}  // namespace sim
