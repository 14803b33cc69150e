/*
 * Models the macro as an array of 16-bit registers plus MCU RAM, with no thread or timer of its
 * own. Writes detect field edges and note start times or deadlines from the virtual clock; reads
 * first bring the firmware, clock slice and test hardware up to the current time, then overlay
 * status bits that are computed, not stored. Firmware counts as loaded only if the RAM contents
 * match a known image when the MCU reset is released. Public functions take mutex_ and then call
 * the functions ending in _locked, which expect it to be held.
 */
#include "sim/serdes30_macro.h"

#include <cstring>
#include <string_view>

#include "sim/firmware_image.h"
#include "serdes30_fields.h"

namespace sim {

namespace {

constexpr std::uint32_t kApiBase = 0x1FEC6;  // the firmware's API words, top of MCU RAM
constexpr std::uint32_t kCsVersionAddr = 0x1000;
using serdes30::Field;
using serdes30::kLaneBase;
using serdes30::kLaneStride;
using serdes30::kRamBase;
using serdes30::kRamEnd;
using serdes30::Mask;

// The lanes' API blocks run downward in RAM, 36 address units apart, so lane 2's word lies 72
// below the address in the field table. Other lane registers run upward by kLaneStride instead.
std::uint32_t LaneApiAddr(u32 id, unsigned lane) {
    return Field(id).reg_addr - 36 * lane;
}

// Clock-slice and lane power fields whose change the sequencers answer.
constexpr u32 kLanePowerFields[] = {TQ7_DSPWRDBf,    TQ7_BUF0PWRDBf,  TQ7_BUF1PWRDBf,
                                    TQ7_TXPWRDBf,    TQ7_DFEPWRDBf,   TQ7_RXMONPWRDBf,
                                    TQ7_RXEDGPWRDBf, TQ7_RXCENPWRDBf, TQ7_CTLESTG1TO4PWRDBf};
constexpr u32 kPllPowerFields[] = {TQ7_PLL0PWRDBf, TQ7_PLL1PWRDBf};

// Weight of MCU RAM word i in the load check: position matters, so a shifted image differs.
std::uint32_t CheckWeight(std::uint32_t addr) {
    // Weights start at 1 so that the first word counts too. Words 5, 7 give 5*1 + 7*2 = 19, while
    // 7, 5 give 17.
    return ((addr - kRamBase) >> 1) + 1;
}

// Sums weight times word, modulo 2^32, over an image laid out from kRamBase. ram_store_locked
// keeps the same sum incrementally for the live RAM, so weights and address limit must stay alike
// in both.
std::uint32_t ImageCheck(const std::vector<std::uint8_t> &image) {
    std::uint32_t check = 0;
    for (std::size_t i = 0; 2 * i < image.size(); ++i) {
        std::uint32_t addr = kRamBase + 2 * static_cast<std::uint32_t>(i);
        // API words change while the firmware runs, so they stay out of the check here and in
        // ram_store_locked.
        if (addr >= kApiBase) {
            break;
        }
        // Bytes pair up low byte first; an image of odd length gets a zero high byte in its last
        // word.
        std::uint32_t hi = 2 * i + 1 < image.size() ? image[2 * i + 1] : 0;
        check += CheckWeight(addr) * (image[2 * i] | (hi << 8));
    }
    return check;
}

struct KnownImage {
    Serdes30Firmware kind;
    const NamedFirmwareImage *image;
    std::uint32_t check;
};

// Built on first use, which the constructor forces, so the images are summed once and later MCU
// releases only compare.
const std::array<KnownImage, 2> &KnownImages() {
    static const std::array<KnownImage, 2> known{
        KnownImage{Serdes30Firmware::Calib, &kTq7CalibImage, ImageCheck(make_firmware_image(kTq7CalibImage))},
        KnownImage{Serdes30Firmware::Adapt, &kTq7AdaptImage, ImageCheck(make_firmware_image(kTq7AdaptImage))},
    };
    return known;
}

}  // namespace

// A lane count above kLanes is cut to kLanes, the size the reset values are built for. lanes_
// limits which lanes the firmware serves, not which registers exist.
Serdes30Macro::Serdes30Macro(std::string name, unsigned lanes, std::uint16_t cs_digital_version)
    : SerdesWindow(std::move(name)),
      lanes_(lanes > kLanes ? kLanes : lanes),
      cs_version_(cs_digital_version),
      reset_(serdes_map::ResetValues(g_tavix_tq7_reg, g_tavix_tq7_reg_num, kLanes)) {
    (void)KnownImages();
    regs_ = reset_;
}

// fw_ keeps its value while the firmware is halted or silent, so ending the silence lets the same
// image carry on.
bool Serdes30Macro::firmware_running_locked() const {
    return fw_ != Serdes30Firmware::None && !halted_ && !fw_silent_;
}

bool Serdes30Macro::cs_done_locked() const {
    return pwrdb_ && grstb_ && !cs_silent_ && vclock::Clock::instance().now() >= cs_done_at_;
}

// Restores the registers outside MCU RAM and forgets work in progress. Leaving RAM alone also
// keeps ram_check_ valid, so a loaded image can be started again by releasing the MCU reset.
// Settings that stand for the outside world, such as a lane's signal and eye shape, are kept.
void Serdes30Macro::reset_locked() {
    // MCU RAM keeps its contents across the global reset.
    for (std::uint32_t a = 0; a < kRegSpace; a += 2) {
        if (a < kRamBase || a >= kRamEnd) {
            regs_[a / 2] = reset_[a / 2];
        }
    }
    for (Lane &l : lane_) {
        l.pwr_done_at = 0;
        l.soft_reset_since = 0;
        l.ctle_since = 0;
        l.dfe_paused = false;
        l.eye_aligned = false;
        l.eye_pending = false;
    }
    adc_ = {};
    // Counts the pending ADC and eye flags, all cleared just above, so it has to drop to zero with
    // them.
    test_pending_ = 0;
    fw_ = Serdes30Firmware::None;
    halted_ = false;
    reset_calib_locked();
}

// The steps come first so that results already due are in regs_ before the word is fetched. A read
// can therefore change state, and peek shares this path.
std::uint16_t Serdes30Macro::read_locked(std::uint32_t addr) {
    const vclock::Nanos now = vclock::Clock::instance().now();
    step_firmware_locked();
    step_clock_slice_locked();
    step_test_locked();
    // The stored word passes through the calibration overlay first and the test overlay second, so
    // the test hardware has the last say where it replaces a word.
    std::uint16_t v = test_read_locked(addr, calib_read_locked(addr, regs_[addr / 2]));
    if (addr == kCsVersionAddr) {
        return cs_version_;
    }
    if (addr == Field(TQ7_CS_FSM_PWR_SEQ_DONE_101Bf).reg_addr) {
        v = static_cast<std::uint16_t>((v & ~Mask(TQ7_CS_FSM_PWR_SEQ_DONE_101Bf)) |
                                       (cs_done_locked() ? Mask(TQ7_CS_FSM_PWR_SEQ_DONE_101Bf) : 0));
    } else if (addr == Field(TQ7_CSSPARE1f).reg_addr && (cs_version_ & 0x1F) == 1) {
        // Versions whose low five bits equal 1 also show the clock-slice done state in bit 0 of
        // this word.
        v = static_cast<std::uint16_t>((v & ~1u) | (cs_done_locked() ? 1u : 0u));
    } else if (addr >= kLaneBase && addr < kLaneBase + kLanes * kLaneStride &&
               (addr - kLaneBase) % kLaneStride == Field(TQ7_DSPWRSQDONEf).reg_addr - kLaneBase) {
        // Dividing by the stride gives the lane, and the remainder tested above picks the
        // register. After a global reset pwr_done_at is 0, so a lane whose power fields have not
        // changed since reads as done.
        const Lane &l = lane_[(addr - kLaneBase) / kLaneStride];
        bool done = grstb_ && !lane_silent_ && now >= l.pwr_done_at;
        v = static_cast<std::uint16_t>((v & ~Mask(TQ7_DSPWRSQDONEf)) | (done ? Mask(TQ7_DSPWRSQDONEf) : 0));
    }
    return v;
}

// Adds weight times the change to ram_check_, so a store costs the same whatever the RAM size.
// Unsigned wrap handles decreases: at weight 3, going from 10 to 4 adds -18 modulo 2^32. A store
// below kApiBase that bypassed this would stop the image from being recognised.
void Serdes30Macro::ram_store_locked(std::uint32_t addr, std::uint16_t value) {
    std::uint16_t &cell = regs_[addr / 2];
    if (addr < kApiBase) {
        ram_check_ += CheckWeight(addr) * (static_cast<std::uint32_t>(value) - cell);
    }
    cell = value;
}

// Writes are lost while the global reset is held. Otherwise the word is stored first and the edge
// handlers run afterwards with the old and new values.
void Serdes30Macro::write_locked(std::uint32_t addr, std::uint16_t value) {
    if (!grstb_ || addr == kCsVersionAddr) {
        return;
    }
    // Work already due must finish under the old register values; stepping after the store would
    // judge it by the new ones.
    step_firmware_locked();
    step_clock_slice_locked();
    const std::uint16_t before = regs_[addr / 2];
    if (addr >= kRamBase && addr < kRamEnd) {
        ram_store_locked(addr, value);
        for (unsigned l = 0; l < lanes_; ++l) {
            if (addr == LaneApiAddr(TQ7_DSAPI_CSR0_ALLf, l)) {
                lane_api_write_locked(l, before, value);
            }
        }
        return;
    }
    const std::uint32_t flags_addr = Field(TQ7_RAMECCERRf).reg_addr;
    // Both error flags are treated as bits of this word. A flag still set here when the MCU reset
    // is next released leaves the firmware halted.
    if (addr == flags_addr) {
        regs_[addr / 2] =
            serdes_map::ClearOnlyWhereZero(before, value, Mask(TQ7_RAMECCERRf) | Mask(TQ7_ROMPARERRf));
        return;
    }
    if (addr == Field(TQ7_RAMECCERRADDRf).reg_addr || addr == Field(TQ7_ROMPARERRADDRf).reg_addr ||
        addr == Field(TQ7_CP_CSR12_ALLf).reg_addr) {
        return;
    }
    regs_[addr / 2] = value;
    // Only an edge counts: writing 1 over 1 does not restart the firmware. Clearing the bit stops
    // it at once but leaves its API words as they were.
    if (addr == Field(TQ7_MCURSTBf).reg_addr) {
        const std::uint16_t m = Mask(TQ7_MCURSTBf);
        if (!(before & m) && (value & m)) {
            release_mcu_locked();
        } else if ((before & m) && !(value & m)) {
            fw_ = Serdes30Firmware::None;
        }
        return;
    }
    // These handlers need the new value in regs_ already, since test_written_locked reads fields
    // back from there.
    power_fields_written_locked(addr, before, value);
    calib_written_locked(addr, before, value);
    test_written_locked(addr, before, value);
}

// A change in either direction restarts the settling time, and a later change replaces the earlier
// deadline. Rewriting the same value does nothing.
void Serdes30Macro::power_fields_written_locked(std::uint32_t addr, std::uint16_t before,
                                                std::uint16_t after) {
    const vclock::Nanos now = vclock::Clock::instance().now();
    for (u32 id : kPllPowerFields) {
        if (addr == Field(id).reg_addr && ((before ^ after) & Mask(id))) {
            cs_done_at_ = now + timing_.pll_settle;
        }
    }
    if (addr < kLaneBase || addr >= kLaneBase + kLanes * kLaneStride) {
        return;
    }
    const unsigned lane = (addr - kLaneBase) / kLaneStride;
    // The field table holds lane 0 addresses, so the lane's offset is taken off before comparing.
    const std::uint32_t lane0 = addr - lane * kLaneStride;
    for (u32 id : kLanePowerFields) {
        if (lane0 == Field(id).reg_addr && ((before ^ after) & Mask(id))) {
            lane_[lane].pwr_done_at = now + timing_.lane_settle;
        }
    }
}

// Turns edges of a lane's request word into start times for step_firmware_locked. Soft reset masks
// the CTLE and calibration enables: with reset and CTLE both set, clearing reset alone starts the
// CTLE time.
void Serdes30Macro::lane_api_write_locked(unsigned lane, std::uint16_t before, std::uint16_t after) {
    const vclock::Nanos now = vclock::Clock::instance().now();
    const std::uint16_t sr = Mask(TQ7_DS_SOFT_RESET_APIf);
    const std::uint16_t ctle = Mask(TQ7_DS_CTLE_EN_APIf);
    Lane &l = lane_[lane];
    if (!(before & sr) && (after & sr)) {
        l.soft_reset_since = now;
    }
    const bool ctle_before = (before & ctle) && !(before & sr);
    const bool ctle_after = (after & ctle) && !(after & sr);
    if (!ctle_before && ctle_after) {
        l.ctle_since = now;
    }
    const std::uint16_t dfe = Mask(TQ7_DS_DFE_EN_APIf);
    // Turning DFE off outside soft reset marks a pause, which keeps adaptation reported as done.
    // Enabling DFE or asserting soft reset ends it; other writes leave it alone.
    if ((before & dfe) && !(after & dfe) && !(after & sr)) {
        l.dfe_paused = true;
    } else if ((after & dfe) || (after & sr)) {
        l.dfe_paused = false;
    }
    const std::uint16_t cal = Mask(TQ7_DS_CALIB_EN_APIf);
    if (!((before & cal) && !(before & sr)) && (after & cal) && !(after & sr)) {
        l.calib_since = now;
    }
}

// Identifies the loaded firmware by version text and checksum together. If either differs, fw_
// stays None and the API words get no answers.
void Serdes30Macro::release_mcu_locked() {
    fw_ = Serdes30Firmware::None;
    const std::uint16_t flags = Mask(TQ7_RAMECCERRf) | Mask(TQ7_ROMPARERRf);
    halted_ = (regs_[Field(TQ7_RAMECCERRf).reg_addr / 2] & flags) != 0;
    const std::string text = serdes_map::VersionText(regs_);
    for (const KnownImage &k : KnownImages()) {
        if (text == k.image->text && ram_check_ == k.check) {
            fw_ = k.kind;
        }
    }
    // Requests already in the API words start now.
    const vclock::Nanos now = vclock::Clock::instance().now();
    for (Lane &l : lane_) {
        // Without fresh start times, a request written while the MCU was stopped would count as
        // already served.
        l.soft_reset_since = now;
        l.ctle_since = now;
        l.calib_since = now;
    }
    if (fw_ == Serdes30Firmware::Calib) {
        start_calib_job_locked();
    }
}

// The firmware's answers in the lane API words, brought up to the current time.
void Serdes30Macro::step_firmware_locked() {
    if (!firmware_running_locked()) {
        return;
    }
    if (fw_ == Serdes30Firmware::Calib) {
        step_calib_job_locked();
    }
    const vclock::Nanos now = vclock::Clock::instance().now();
    const std::uint16_t sr = Mask(TQ7_DS_SOFT_RESET_APIf);
    const std::uint16_t calib_done = Mask(TQ7_DS_CALIB_DONE_STATUS_APIf);
    const std::uint16_t sr_ack = Mask(TQ7_DS_SOFT_RESET_STATUS_APIf);
    const std::uint16_t ctle_done = Mask(TQ7_CTLE_DONE_STATUS_APIf);
    const std::uint16_t adapt_done = Mask(TQ7_DS_ADAPT_DONE_STATUS_APIf);
    const std::uint16_t los = Mask(TQ7_LOS_DET_STATUS_APIf);
    for (unsigned n = 0; n < lanes_; ++n) {
        const Lane &l = lane_[n];
        const std::uint16_t w0 = regs_[LaneApiAddr(TQ7_DSAPI_CSR0_ALLf, n) / 2];
        const std::uint32_t status_addr = LaneApiAddr(TQ7_DSAPI_CSR14_ALLf, n);
        std::uint16_t w14 = regs_[status_addr / 2];
        if (w0 & sr) {
            // With a start at 1000 and fw_ack of 50, a step at 1049 leaves the status untouched
            // and one at 1050 acknowledges and drops the old results.
            if (now >= l.soft_reset_since + timing_.fw_ack) {
                w14 = static_cast<std::uint16_t>((w14 | sr_ack) & ~(ctle_done | adapt_done | los));
            }
        } else {
            w14 = static_cast<std::uint16_t>(w14 & ~sr_ack);
            if (fw_ == Serdes30Firmware::Adapt) {
                const bool ctle_en = w0 & Mask(TQ7_DS_CTLE_EN_APIf);
                const bool dfe_en = w0 & Mask(TQ7_DS_DFE_EN_APIf);
                // CTLE done latches: disabling CTLE does not clear it, only an acknowledged soft
                // reset does. The DFE condition below relies on it.
                if (ctle_en && now >= l.ctle_since + timing_.ctle) {
                    w14 |= ctle_done;
                }
                w14 = static_cast<std::uint16_t>(w14 & ~(adapt_done | los));
                if ((dfe_en && (w14 & ctle_done)) || l.dfe_paused) {
                    w14 |= adapt_done;
                }
                if ((ctle_en || dfe_en) && !l.signal) {
                    w14 |= los;
                }
                if (!(w0 & Mask(TQ7_DS_CALIB_EN_APIf))) {
                    w14 = static_cast<std::uint16_t>(w14 & ~calib_done);
                } else if (now >= l.calib_since + timing_.lane_calib && lane_ready_locked(n)) {
                    w14 |= calib_done;
                }
            }
        }
        if (w14 != regs_[status_addr / 2]) {
            ram_store_locked(status_addr, w14);
        }
        if (fw_ == Serdes30Firmware::Adapt) {
            store_top_state_locked(n, w0, w14);
        }
    }
}

// The adaptation image's lane top-state code (DS_TOP_FSM_API) as the lane moves.
void Serdes30Macro::store_top_state_locked(unsigned lane, std::uint16_t w0, std::uint16_t w14) {
    // The first match wins. With CTLE and DFE both enabled the code is 3 until CTLE is done, then
    // 5; turning DFE off then gives 6. A lane with neither enabled nor paused also reports 10.
    std::uint32_t code = 10;  // done
    if (w0 & Mask(TQ7_DS_SOFT_RESET_APIf)) {
        code = 0;
    } else if ((w0 & Mask(TQ7_DS_CTLE_EN_APIf)) && !(w14 & Mask(TQ7_CTLE_DONE_STATUS_APIf))) {
        code = 3;
    } else if (w0 & Mask(TQ7_DS_DFE_EN_APIf)) {
        code = 5;
    } else if (lane_[lane].dfe_paused) {
        code = 6;
    }
    if (field_locked(TQ7_DS_TOP_FSM_APIf, lane) != code) {
        set_field_locked(TQ7_DS_TOP_FSM_APIf, lane, code);
    }
}

std::uint16_t Serdes30Macro::read_register(std::uint32_t addr) {
    std::lock_guard<std::mutex> g(mutex_);
    return read_locked(addr);
}

void Serdes30Macro::write_register(std::uint32_t addr, std::uint16_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    write_locked(addr, value);
}

void Serdes30Macro::set_pwrdb_pin(bool high) {
    std::lock_guard<std::mutex> g(mutex_);
    // Only a rising pin starts the settling time, so driving it high again does not extend the
    // wait.
    if (high && !pwrdb_) {
        cs_done_at_ = vclock::Clock::instance().now() + timing_.cs_settle;
    }
    pwrdb_ = high;
}

void Serdes30Macro::set_grstb_pin(bool high) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!high && grstb_) {
        // Answers due before the reset are stored now, because RAM survives it while the firmware
        // state does not.
        step_firmware_locked();
    }
    if (!high) {
        reset_locked();
    }
    grstb_ = high;
}

void Serdes30Macro::set_timing(const Serdes30Timing &timing) {
    std::lock_guard<std::mutex> g(mutex_);
    timing_ = timing;
}

void Serdes30Macro::set_cs_sequencer_silent(bool silent) {
    std::lock_guard<std::mutex> g(mutex_);
    cs_silent_ = silent;
}

void Serdes30Macro::set_lane_sequencer_silent(bool silent) {
    std::lock_guard<std::mutex> g(mutex_);
    lane_silent_ = silent;
}

void Serdes30Macro::set_firmware_silent(bool silent) {
    std::lock_guard<std::mutex> g(mutex_);
    // Answers due before the silence still land. Start times keep running during it, so requests
    // that ripened meanwhile are answered at the first step afterwards.
    step_firmware_locked();
    fw_silent_ = silent;
}

void Serdes30Macro::set_cs_digital_version(std::uint16_t version) {
    std::lock_guard<std::mutex> g(mutex_);
    cs_version_ = version;
}

void Serdes30Macro::set_pll_lock_delay(unsigned pll, vclock::Nanos delay) {
    std::lock_guard<std::mutex> g(mutex_);
    lock_delay_[pll & 1u] = delay;
}

// Halts the firmware after storing the answers due so far. Clearing the flag does not resume it;
// that takes a new MCU reset release with the flags clear.
void Serdes30Macro::inject_ram_ecc_error(std::uint16_t addr) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    regs_[Field(TQ7_RAMECCERRf).reg_addr / 2] |= Mask(TQ7_RAMECCERRf);
    regs_[Field(TQ7_RAMECCERRADDRf).reg_addr / 2] = addr;
    halted_ = true;
}

void Serdes30Macro::inject_rom_parity_error(std::uint16_t addr) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    regs_[Field(TQ7_ROMPARERRf).reg_addr / 2] |= Mask(TQ7_ROMPARERRf);
    regs_[Field(TQ7_ROMPARERRADDRf).reg_addr / 2] = addr;
    halted_ = true;
}

void Serdes30Macro::set_lane_signal(unsigned lane, bool present) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    lane_.at(lane).signal = present;
}

Serdes30Firmware Serdes30Macro::firmware() {
    std::lock_guard<std::mutex> g(mutex_);
    return firmware_running_locked() ? fw_ : Serdes30Firmware::None;
}

// Has the side effects of a bus read, including clearing a PRBS count. The mask drops an odd
// address to the even word below it.
std::uint16_t Serdes30Macro::peek(std::uint32_t reg_addr) {
    std::lock_guard<std::mutex> g(mutex_);
    return read_locked(reg_addr & (kRegSpace - 2));
}

// Stores directly, even during global reset, without edge detection or sequencer timing. RAM still
// goes through ram_store_locked to keep the checksum in step.
void Serdes30Macro::poke(std::uint32_t reg_addr, std::uint16_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    reg_addr &= kRegSpace - 2;
    if (reg_addr >= kRamBase && reg_addr < kRamEnd) {
        ram_store_locked(reg_addr, value);
    } else {
        regs_[reg_addr / 2] = value;
    }
}

}  // namespace sim
