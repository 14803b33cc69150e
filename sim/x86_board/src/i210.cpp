// The I210's receive address, semaphores and NVM access.
#include "x86_board/i210.h"

#include <vclock/clock.h>

namespace x86_board {

namespace {
// Bits 0 and 1 are semaphores in SWSM, but start and done flags in the EERD and SRWR registers.
constexpr std::uint32_t kSmbi = 1u << 0;
constexpr std::uint32_t kSwesmbi = 1u << 1;
constexpr std::uint32_t kStart = 1u << 0;
constexpr std::uint32_t kDone = 1u << 1;
constexpr std::uint32_t kAddressValid = 1u << 31;
}  // namespace

std::array<std::uint16_t, I210::kNvmWords> I210::PlaceholderNvm() {
    std::array<std::uint16_t, kNvmWords> words{};
    words[0] = 0xA000;  // 00 A0
    words[1] = 0x00C9;  // C9 00
    words[2] = 0x0201;  // 01 02
    words[0x0A] = 0x6D29;
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i + 1 < kNvmWords; ++i) {
        sum = static_cast<std::uint16_t>(sum + words[i]);
    }
    // The last word makes the 16-bit sum of all words equal kNvmSum. The words set above add up to
    // 0x10FF3, which is 0x0FF3 after the carry is dropped, so this stores kNvmSum - 0x0FF3.
    words[kNvmWords - 1] = static_cast<std::uint16_t>(kNvmSum - sum);
    return words;
}

I210::I210(std::uint16_t device_id, std::uint64_t bar_base)
    : config_("i210", 0x8086, device_id, 0x020000), bar_base_(bar_base) {
    config_.set_memory_bar(0, static_cast<std::uint32_t>(kBarSize), static_cast<std::uint32_t>(bar_base));
    // Construction shares the power-on path, so a new device starts in the same state as one that
    // was power cycled.
    power_on();
}

std::uint64_t I210::now() const {
    return vclock::Clock::instance().now();
}

void I210::power_on() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Shadow words that no flash update committed are lost here, along with semaphores and running
    // operations.
    shadow_ = flash_;
    // The first word is the low half: 0xA000 and 0x00C9 give 0x00C9A000.
    ral0_ = static_cast<std::uint32_t>(flash_[0]) | static_cast<std::uint32_t>(flash_[1]) << 16;
    // The third word fills the low 16 bits, so 0x0201 gives 0x80000201 with the valid bit.
    rah0_ = flash_[2] | kAddressValid;
    swsm_ = 0;
    sw_fw_sync_ = 0;
    eerd_ = {};
    srwr_ = {};
    eerd_result_ = 0;
    srwr_done_ = false;
    flash_updating_ = false;
}

// Operations whose time has come finish: a read fetches its word, a write lands in the shadow, a
// flash update commits the shadow.
void I210::settle_locked() {
    // Nothing completes in the background. Each register access calls this first, and one clock
    // sample serves all three checks.
    const std::uint64_t t = now();
    // A stuck operation stays active however much time passes, until a new start or power_on()
    // replaces it.
    if (eerd_.active && !eerd_.stuck && t >= eerd_.due) {
        eerd_.active = false;
        const std::uint16_t word = eerd_.address < kNvmWords ? shadow_[eerd_.address] : 0xFFFF;
        // Data sits in the upper half, the address from bit 2 and the done flag in bit 1: word
        // 0x0201 at address 2 reads as 0x0201000A. An address past the end gives 0xFFFF as data.
        eerd_result_ = static_cast<std::uint32_t>(word) << 16 | eerd_.address << 2 | kDone;
    }
    if (srwr_.active && !srwr_.stuck && t >= srwr_.due) {
        srwr_.active = false;
        if (srwr_.address < kNvmWords) {
            shadow_[srwr_.address] = srwr_.data;
        }
        srwr_done_ = true;
    }
    // Checked after the word write, so a write that finishes in the same call is part of the
    // committed image.
    if (flash_updating_ && t >= flash_due_) {
        flash_updating_ = false;
        flash_ = shadow_;
    }
}

std::uint32_t I210::read_locked(std::uint32_t offset) {
    settle_locked();
    switch (offset) {
        case kRal0:
            return ral0_;
        case kRah0:
            return rah0_;
        case kSwsm: {
            const std::uint32_t value = swsm_;
            // The read that finds SMBI clear takes it for the reader.
            swsm_ |= kSmbi;
            return value;
        }
        case kSwFwSync: {
            std::uint32_t value = sw_fw_sync_;
            // While the firmware holds resources, its mask shows in the upper half. Each such read
            // uses up one hold, so with a count of 2 the third read sees them free; kForever never
            // runs down.
            if (fw_sync_holds_ > 0) {
                value |= static_cast<std::uint32_t>(fw_sync_mask_) << 16;
                if (fw_sync_holds_ != kForever) {
                    --fw_sync_holds_;
                }
            }
            return value;
        }
        case kEec:
            // A dead part shows all ones in this register, while the other registers keep
            // answering.
            if (dead_) {
                return 0xFFFFFFFF;
            }
            return flash_updating_ ? 0 : kEecFlashDone;
        case kEerd:
            // While the read runs, the address shows without the done flag, which is what a
            // polling driver waits for.
            return eerd_.active ? (eerd_.address << 2) : eerd_result_;
        case kSrwr:
            return srwr_.active ? (srwr_.address << 2) : (srwr_done_ ? kDone : 0);
        default:
            return 0;
    }
}

void I210::write_locked(std::uint32_t offset, std::uint32_t value) {
    settle_locked();
    switch (offset) {
        case kRal0:
            ral0_ = value;
            break;
        case kRah0:
            rah0_ = value;
            break;
        case kSwsm: {
            // Other bits are discarded, and writing zero releases both semaphores.
            std::uint32_t next = value & (kSmbi | kSwesmbi);
            // SWESMBI sticks only when the firmware is not holding the semaphore itself.
            if ((next & kSwesmbi) != 0 && (swsm_ & kSwesmbi) == 0 && swesmbi_holds_ > 0) {
                next &= ~kSwesmbi;
                if (swesmbi_holds_ != kForever) {
                    // Each refused request uses up one hold, so a driver that retries gets the
                    // semaphore once the holds are spent.
                    --swesmbi_holds_;
                }
            }
            swsm_ = next;
            break;
        }
        case kSwFwSync:
            // The upper half reflects the firmware's holds and cannot be written from here.
            sw_fw_sync_ = value & 0xFFFF;
            break;
        case kEec:
            // A request during a running update is ignored, so it does not push back the due time.
            if (!dead_ && (value & kEecFlashUpdate) != 0 && !flash_updating_) {
                flash_updating_ = true;
                flash_due_ = now() + kFlashUpdateNs;
            }
            break;
        case kEerd:
            if ((value & kStart) != 0) {
                const std::uint32_t address = (value >> 2) & 0x3FFF;
                // A new start replaces a read in progress. Whether it gets stuck is decided here
                // from the address, not when it falls due.
                eerd_ = {true, now() + kAccessNs, address, 0, static_cast<int>(address) == eerd_stuck_word_};
            }
            break;
        case kSrwr:
            if ((value & kStart) != 0) {
                const std::uint32_t address = (value >> 2) & 0x3FFF;
                // The data comes from the upper half: 0x12340009 writes 0x1234 to word 2.
                srwr_ = {true, now() + kAccessNs, address, static_cast<std::uint16_t>(value >> 16),
                         static_cast<int>(address) == srwr_stuck_word_};
                // Clears the flag of the previous write, so a poll cannot mistake it for this one.
                srwr_done_ = false;
            }
            break;
        default:
            break;
    }
}

std::uint64_t I210::read(std::uint64_t offset, unsigned width) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The entry is logged after the read because the value is known only then. Reading can change
    // state, as with the SWSM semaphore, so the register is read just once.
    const std::uint32_t value = read_locked(static_cast<std::uint32_t>(offset));
    log_.add(false, static_cast<std::uint32_t>(offset), width, value);
    return value;
}

void I210::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    std::lock_guard<std::mutex> hold(mutex_);
    log_.add(true, static_cast<std::uint32_t>(offset), width, value);
    write_locked(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value));
}

std::vector<hwbus::Access> I210::log() const {
    // Returns a copy made under the lock, so the caller can examine it while accesses continue.
    std::lock_guard<std::mutex> hold(mutex_);
    return log_.all();
}

void I210::clear_log() {
    std::lock_guard<std::mutex> hold(mutex_);
    log_.clear();
}

}  // namespace x86_board
