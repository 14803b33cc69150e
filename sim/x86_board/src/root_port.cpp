/*
 * Models a PCIe root port's configuration space, with a link state worked out from the clock on
 * each read. Power-on, a retrain request or slot power coming back starts a training, which fixes
 * its outcome at once and sets the time from which that outcome shows. Until then Link Status
 * reports training in progress.
 */
#include "x86_board/root_port.h"

namespace x86_board {

namespace {

constexpr std::uint16_t kVendorId = 0x8086;
constexpr std::uint16_t kDeviceId = 0x347A;
constexpr std::uint8_t kCapabilityPointer = 0x34;
constexpr std::uint8_t kExpressCapability = 0x40;
constexpr std::uint8_t kExpressCapabilityId = 0x10;
constexpr std::uint16_t kSpeed2_5 = 1;
// Bits software may change: Link Control and Slot Control (the Retrain Link bit is an action).
constexpr std::uint16_t kLinkControlWritable = 0x0FDB;
constexpr std::uint16_t kSlotControlWritable = 0x1FFF;

}  // namespace

RootPort::RootPort() {
    set16(0x00, kVendorId);
    set16(0x02, kDeviceId);
    cfg_[0x0E] = 0x01;  // header type 1: a bridge
    cfg_[kCapabilityPointer] = kExpressCapability;
    cfg_[kExpressCapability] = kExpressCapabilityId;
    power_on();
}

std::uint16_t RootPort::reg16(std::uint16_t offset) const {
    return static_cast<std::uint16_t>(cfg_[offset] | (cfg_[offset + 1u] << 8));
}

void RootPort::set16(std::uint16_t offset, std::uint16_t value) {
    cfg_[offset] = static_cast<std::uint8_t>(value);
    cfg_[offset + 1u] = static_cast<std::uint8_t>(value >> 8);
}

void RootPort::power_on() {
    retrains_ = 0;
    trainings_ok_ = 0;
    // Clears just the power-off bit and keeps the rest of Slot Control. Both counters are zeroed
    // before the training below, which reads them.
    set16(kSlotControl, static_cast<std::uint16_t>(reg16(kSlotControl) & ~kPowerOff));
    // The board's reset sequence outlasts the training: the link is settled when firmware runs.
    start_training(0);
}

void RootPort::start_training(vclock::Nanos duration) {
    // With up_after_ at 2, trainings after 0 or 1 retrains fail and the one after the second
    // retrain succeeds. With up_after_ unset the link never comes up.
    training_ok_ = up_after_.has_value() && retrains_ >= *up_after_;
    trained_at_ = vclock::Clock::instance().now() + duration;
    // Each success takes the next entry of speeds_, and the last entry repeats: two entries are
    // used in the order 0, 1, 1. An empty list gives 3.
    if (training_ok_) {
        trained_speed_ =
            speeds_.empty() ? 3 : speeds_[std::min<std::size_t>(trainings_ok_, speeds_.size() - 1)];
        ++trainings_ok_;
    }
}

std::uint16_t RootPort::link_status() const {
    if (!powered()) {
        return kSpeed2_5;
    }
    // The comparison is strict, so a training of zero duration is already over at the same
    // instant.
    if (vclock::Clock::instance().now() < trained_at_) {
        return kLinkTraining | kSpeed2_5;
    }
    return training_ok_ ? static_cast<std::uint16_t>(kLinkActive | (trained_speed_ & 0xF)) : kSpeed2_5;
}

std::uint64_t RootPort::read(std::uint64_t offset, unsigned width) {
    std::uint64_t value = 0;
    // Bytes past the end of the space stay 0 in the result.
    for (unsigned i = 0; i < width && offset + i < kConfigSize; ++i) {
        std::uint64_t at = offset + i;
        std::uint8_t byte = cfg_[at];
        // Link Status is replaced byte by byte, so a read of any width or alignment sees the live
        // value: a 1-byte read at kLinkStatus + 1 returns its high byte.
        if (at == kLinkStatus || at == kLinkStatus + 1u) {
            byte = static_cast<std::uint8_t>(link_status() >> (8 * (at - kLinkStatus)));
        }
        value |= static_cast<std::uint64_t>(byte) << (8 * i);
    }
    log_.push_back({false, offset, width, value});
    return value;
}

void RootPort::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    log_.push_back({true, offset, width, value});
    if (offset == kLinkControl && width == 2) {
        auto v = static_cast<std::uint16_t>(value);
        set16(kLinkControl, static_cast<std::uint16_t>(v & kLinkControlWritable));
        if ((v & kRetrainLink) != 0 && powered()) {
            // Counted before the training starts, because start_training compares retrains_ with
            // up_after_.
            ++retrains_;
            start_training(kTrainingTime);
        }
        return;
    }
    if (offset == kSlotControl && width == 2) {
        bool was_powered = powered();
        set16(kSlotControl, static_cast<std::uint16_t>(value & kSlotControlWritable));
        // Only the change from off to on trains the link, and it does not count as a retrain.
        if (!was_powered && powered()) {
            start_training(kTrainingTime);
        }
        return;
    }
    // The header and the capability are read-only here; the extended space is scratch.
    if (offset >= 0x100 && offset + width <= kConfigSize) {
        for (unsigned i = 0; i < width; ++i) {
            cfg_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
}

}  // namespace x86_board
