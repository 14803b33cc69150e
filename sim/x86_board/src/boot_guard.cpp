/*
 * Shows a boot guard profile to firmware as a fixed status MSR and a read-only management engine
 * status register.
 */
#include "x86_board/boot_guard.h"

namespace x86_board {

namespace {

// A verified profile also carries the measured bit; Legacy leaves the switch and yields 0.
std::uint64_t MsrValue(BootGuardProfile profile) {
    switch (profile) {
        case BootGuardProfile::MeasuredOnly:
            return BootGuardStatusMsr::kMeasured;
        case BootGuardProfile::Verified:
            return BootGuardStatusMsr::kMeasured | BootGuardStatusMsr::kVerified;
        case BootGuardProfile::Legacy:
            break;
    }
    return 0;
}

}  // namespace

BootGuardStatusMsr::BootGuardStatusMsr(BootGuardProfile profile) : value_(MsrValue(profile)) {}

std::uint64_t BootGuardStatusMsr::read(std::uint64_t, unsigned width) {
    // Widths other than 8 bytes read as all ones, and the log records that value.
    std::uint64_t value = width == 8 ? value_ : ~0ULL;
    log_.push_back({false, kIndex, width, value});
    return value;
}

void BootGuardStatusMsr::write(std::uint64_t, unsigned width, std::uint64_t value) {
    // Writes are logged and then dropped, so the status stays as constructed.
    log_.push_back({true, kIndex, width, value});
}

MeInterface::MeInterface(BootGuardProfile profile) {
    config_.set_reset(kStatus, profile == BootGuardProfile::Legacy ? 0 : kBootGuardActive);
    // The mask covers all 32 bits, so firmware cannot change the status.
    config_.set_read_only(kStatus, 0xFFFFFFFFu);
}

}  // namespace x86_board
