/*
 * Models the register space of a multi-lane SerDes macro together with the firmware on its MCU, on
 * a virtual clock. No thread or timer runs: writes and pin changes record request edges and
 * deadlines, and later accesses compare these with the current time and bring the answers up to
 * date. Public methods take mutex_ and pass on to the _locked ones, which rely on it being held.
 * Register writes and pin changes run inside changing_power, which tells a listener when the set
 * of powered lanes has changed. Some status bits live in regs_, others are worked out on each
 * read.
 */
#include "sim/serdes16_macro.h"

#include <cstring>
#include <string_view>

#include "sim/firmware_image.h"
#include "serdes16_fields.h"
#include "tavsd_reg_tq5r2.h"

namespace sim {

using namespace serdes16_fields;

namespace {

// Power bit, its regulator bleeders, and its done flags (up, down) of each sequencer block.
struct BlockDesc {
    u32 power;
    std::array<u32, 3> bleeders;  // 0: none
    u32 up_done, down_done;
};
// The row number doubles as the Block value and as the index into a lane's seq, so rows can't be
// reordered alone. The second and fourth rows share their done flags, which start_sequence_locked
// and lane_status_locked have to allow for.
const BlockDesc kBlockDesc[] = {
    {TQ5_DSPWRDNBf,
     {TQ5_DSCLKVREGBLEEDBf, TQ5_SSCDRREGBLEEDf, TQ5_TXDRVREGBLEEDBf},
     TQ5_DS_PWRUP_DONEf,
     TQ5_DS_PWRDN_DONEf},
    {TQ5_RXTXPWRDNBf, {TQ5_SSCDRREGBLEEDf, TQ5_TXDRVREGBLEEDBf, 0}, TQ5_TX_PWRUP_DONEf, TQ5_TX_PWRDN_DONEf},
    {TQ5_RXPWRDBf, {TQ5_SSCDRREGBLEEDf, 0, 0}, TQ5_RX_PWRUP_DONEf, TQ5_RX_PWRDN_DONEf},
    {TQ5_TXPWRDBf, {TQ5_TXDRVREGBLEEDBf, 0, 0}, TQ5_TX_PWRUP_DONEf, TQ5_TX_PWRDN_DONEf},
};

// Status flags the lane sequencer owns, by register.
constexpr u32 kSeqFlags[] = {TQ5_DS_PWRUP_DONEf, TQ5_TX_PWRDN_DONEf, TQ5_TX_PWRUP_DONEf,  TQ5_RX_PWRDN_DONEf,
                             TQ5_RX_PWRUP_DONEf, TQ5_DS_PWRDN_DONEf, TQ5_ALL_PWRSEQ_DONEf};

// release_mcu_locked compares the loaded image's version text with this one; with any other text
// the firmware never counts as running.
constexpr std::string_view kKnownText = "TQ5R2 API_v0.1.3 PCIE_SAS_App_rev.4.0.4";

}  // namespace

// The reset image covers kLanes lanes even when fewer are asked for, so register addresses don't
// depend on lanes_; the firmware and the lane pins work on the first lanes_ only.
Serdes16Macro::Serdes16Macro(std::string name, unsigned lanes)
    : SerdesWindow(std::move(name)),
      lanes_(lanes > kLanes ? kLanes : lanes),
      reset_(serdes_map::ResetValues(g_tavix_tq5r2_reg, g_tavix_tq5r2_reg_num, kLanes)) {
    regs_ = reset_;
}

// The MCU's reset bit is read from regs_ each time, so clearing it stops the firmware without
// further bookkeeping.
bool Serdes16Macro::firmware_running_locked() const {
    return fw_known_ && pwrdb_ && grstb_ && !fw_silent_ && Bit(regs_[Addr(TQ5_MCURSTBf) / 2], TQ5_MCURSTBf);
}

void Serdes16Macro::reset_locked() {
    regs_ = reset_;  // MCU RAM included: the global reset clears it
    // What comes from outside the macro, the incoming signal and the never_aligns setting,
    // outlives the reset; sequencer and request state does not.
    for (unsigned l = 0; l < kLanes; ++l) {
        lane_[l] = Lane{{}, 0, lane_[l].signal};
        lane_fw_[l] = LaneFw{};
        pattern_[l] = LanePattern{0, false, pattern_[l].never_aligns};
    }
    cs_calib_ = Request{};
    // The RAM has lost its image, so the firmware stays off until a load and a new MCU release.
    fw_known_ = false;
    pll_locked_ = {};
}

void Serdes16Macro::reset_lane_locked(unsigned lane) {
    // The pulse resets the lane's logic, not its power: DSPWRDNB and RXTXPWRDNB keep what the driver
    // wrote, as they do over a macro power-down (PWRDB pin low).
    const u32 power[] = {TQ5_DSPWRDNBf, TQ5_RXTXPWRDNBf};
    // The two power fields are read before the loop below overwrites their registers with reset
    // values.
    std::array<std::uint16_t, 2> kept{};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i] = field_locked(power[i], lane);
    }
    for (std::uint32_t a = kLaneBase; a < kLaneBase + kLaneStride; a += 2) {
        std::uint32_t addr = a + lane * kLaneStride;
        regs_[addr / 2] = reset_[addr / 2];
    }
    // Writing regs_ directly bypasses lane_written_locked, so putting the power bits back starts
    // no power sequence.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::uint32_t reg = (Addr(power[i]) + lane * kLaneStride) / 2;
        regs_[reg] = Set(regs_[reg], power[i], kept[i]);
    }
    lane_[lane] = Lane{{}, 0, lane_[lane].signal};
    pattern_[lane] = LanePattern{0, false, pattern_[lane].never_aligns};
    eye_[lane].scanning = false;
}

// The lane sequencer's flags and the other lane status bits, as of now.
std::uint16_t Serdes16Macro::lane_status_locked(unsigned lane, std::uint32_t lane0, std::uint16_t v) {
    const vclock::Nanos now = vclock::Clock::instance().now();
    Lane &l = lane_[lane];
    // A read of either flag register first brings all blocks of the lane up to date, because
    // ALL_PWRSEQ_DONE depends on every one of them.
    if (lane0 == Addr(TQ5_DS_PWRUP_DONEf) || lane0 == Addr(TQ5_ALL_PWRSEQ_DONEf)) {
        bool idle = true;
        for (unsigned b = 0; b < kBlocks; ++b) {
            Seq &s = l.seq[b];
            // A sequence marked never stays busy past its deadline and holds ALL_PWRSEQ_DONE low
            // until a new sequence on that block or a reset replaces it.
            if (s.busy && !s.never && now >= s.done_at) {
                s.busy = false;
                s.done = true;
            }
            idle = idle && !s.busy;
        }
        // All flags of this register are cleared first and then set block by block. Were each
        // block to write its own flag as true or false, an idle TXPWRDB block would wipe the
        // TX_PWRUP_DONE that the RXTXPWRDNB block has just set.
        for (u32 id : kSeqFlags) {
            if (Addr(id) == lane0) {
                v = Put(v, id, false);
            }
        }
        for (unsigned b = 0; b < kBlocks; ++b) {
            const Seq &s = l.seq[b];
            if (!s.busy && s.done) {
                u32 id = s.up ? kBlockDesc[b].up_done : kBlockDesc[b].down_done;
                if (Addr(id) == lane0) {
                    v = Put(v, id, true);
                }
            }
        }
        if (lane0 == Addr(TQ5_ALL_PWRSEQ_DONEf)) {
            v = Put(v, TQ5_ALL_PWRSEQ_DONEf, idle);
        }
    }
    if (lane0 == Addr(TQ5_TXTAPMAPDONEf)) {
        // The deadline alone is not enough: the switch bit must still be set in the stored
        // register.
        bool on = Bit(regs_[(Addr(TQ5_TXDRVSWCTRLf) + lane * kLaneStride) / 2], TQ5_TXDRVSWCTRLf);
        v = Put(v, TQ5_TXTAPMAPDONEf, on && now >= l.tap_map_at);
    }
    if (lane0 == Addr(TQ5_SIGDET_LOSf)) {
        v = Put(v, TQ5_SIGDET_LOSf, !l.signal);
    }
    // Both helpers hand v through unchanged for registers they don't own, so they can be chained.
    return lane_eye_read_locked(lane, lane0, lane_pattern_read_locked(lane, lane0, v));
}

std::uint16_t Serdes16Macro::read_locked(std::uint32_t addr) {
    // Must come before regs_ is read, since the firmware's answers are stored there and would
    // otherwise be as old as the last access.
    step_firmware_locked();
    step_sensors_locked();
    std::uint16_t v = regs_[addr / 2];
    if (!grstb_) {
        return v;  // held at reset values
    }
    // This bit and the two lock bits below are worked out at each read; what regs_ holds for them
    // doesn't matter.
    if (addr == Addr(TQ5_CS_FSM_PWR_SEQ_DONEf)) {
        bool done = !cs_silent_ && vclock::Clock::instance().now() >= cs_done_at_;
        v = Put(v, TQ5_CS_FSM_PWR_SEQ_DONEf, done);
    } else if (addr == Addr(TQ5_PLL0OUTOFLOCKf)) {
        v = Put(v, TQ5_PLL0OUTOFLOCKf, !pll_locked_[0]);
    } else if (addr == Addr(TQ5_PLL1OUTOFLOCKf)) {
        v = Put(v, TQ5_PLL1OUTOFLOCKf, !pll_locked_[1]);
    } else if (addr >= kLaneBase && addr < kLaneBase + kLanes * kLaneStride) {
        // The lane handlers compare with lane 0 addresses: an access at kLaneBase + 3 *
        // kLaneStride + x reaches them as lane 3 and address kLaneBase + x.
        unsigned lane = (addr - kLaneBase) / kLaneStride;
        v = lane_status_locked(lane, addr - lane * kLaneStride, v);
    }
    return v;
}

void Serdes16Macro::start_sequence_locked(unsigned lane, Block b, bool up) {
    const vclock::Nanos now = vclock::Clock::instance().now();
    Seq &s = lane_[lane].seq[b];
    // One regulator bleeder left on is enough to keep the block from finishing. An id of 0 is an
    // unused slot.
    bool bleeders_off = true;
    for (u32 id : kBlockDesc[b].bleeders) {
        if (id != 0 && Bit(regs_[(Addr(id) + lane * kLaneStride) / 2], id)) {
            bleeders_off = false;
        }
    }
    // Blocks that share done flags (lane and transmitter power both report as TX) hand them over.
    for (unsigned o = 0; o < kBlocks; ++o) {
        // Without this, a finished transmitter power-up would still show TX_PWRUP_DONE while the
        // lane's own power sequence is running.
        if (kBlockDesc[o].up_done == kBlockDesc[b].up_done) {
            lane_[lane].seq[o].done = false;
        }
    }
    s.up = up;
    s.busy = true;
    s.done = false;
    s.done_at = now + timing_.lane_settle;
    // Decided once, at the start: switching a bleeder off or raising the PWRDB pin later doesn't
    // rescue this sequence, only another change of the power bit does. Powering down works with
    // the pin low.
    s.never = lane_stuck_ || !bleeders_off || (up && !pwrdb_);
}

void Serdes16Macro::lane_written_locked(unsigned lane, std::uint32_t lane0, std::uint16_t before,
                                        std::uint16_t after) {
    for (unsigned b = 0; b < kBlocks; ++b) {
        u32 id = kBlockDesc[b].power;
        // Only a changed bit starts a sequence; writing the same value again leaves a running one
        // and its flags alone.
        if (Addr(id) == lane0 && ((before ^ after) & Mask(id))) {
            start_sequence_locked(lane, static_cast<Block>(b), Bit(after, id));
        }
    }
    // Writing the switch bit again while it is set keeps the first deadline. Clearing it moves the
    // deadline to kNever until the next rising edge.
    if (lane0 == Addr(TQ5_TXDRVSWCTRLf)) {
        if (!Bit(before, TQ5_TXDRVSWCTRLf) && Bit(after, TQ5_TXDRVSWCTRLf)) {
            lane_[lane].tap_map_at = vclock::Clock::instance().now() + timing_.tap_map;
        } else if (!Bit(after, TQ5_TXDRVSWCTRLf)) {
            lane_[lane].tap_map_at = kNever;
        }
    }
}

void Serdes16Macro::write_locked(std::uint32_t addr, std::uint16_t value) {
    // Held in global reset, the macro drops writes, so the registers keep their reset values.
    if (!grstb_) {
        return;
    }
    step_firmware_locked();
    step_sensors_locked();
    const std::uint16_t before = regs_[addr / 2];
    if (addr >= kRamBase && addr < kRamEnd) {
        regs_[addr / 2] = value;
        ram_written_locked(addr);
        return;
    }
    // These flags matter at the next MCU release, which refuses to run the firmware while either
    // is still set.
    if (addr == Addr(TQ5_RAMECCERRf)) {
        regs_[addr / 2] =
            serdes_map::ClearOnlyWhereZero(before, value, Mask(TQ5_RAMECCERRf) | Mask(TQ5_ROMPARERRf));
        return;
    }
    regs_[addr / 2] = value;
    sensors_written_locked(addr, before, value);
    const vclock::Nanos now = vclock::Clock::instance().now();
    // The value is already stored at this point, as release_mcu_locked needs: it asks
    // firmware_running_locked, which reads the reset bit from regs_. A falling edge needs no
    // action for the same reason.
    if (addr == Addr(TQ5_MCURSTBf)) {
        if (!Bit(before, TQ5_MCURSTBf) && Bit(value, TQ5_MCURSTBf)) {
            release_mcu_locked();
        }
        return;
    }
    // Either PLL's power change, up or down, restarts the one settling time behind
    // CS_FSM_PWR_SEQ_DONE. A write that leaves both power bits as they were does not.
    if ((addr == Addr(TQ5_PLL0PWRDBf) && ((before ^ value) & Mask(TQ5_PLL0PWRDBf))) ||
        (addr == Addr(TQ5_PLL1PWRDBf) && ((before ^ value) & Mask(TQ5_PLL1PWRDBf)))) {
        cs_done_at_ = now + timing_.cs_settle;
        // A PLL powered down loses its lock; only a new calibration locks it again.
        if (addr == Addr(TQ5_PLL0PWRDBf) && !Bit(value, TQ5_PLL0PWRDBf)) {
            pll_locked_[0] = false;
        }
        if (addr == Addr(TQ5_PLL1PWRDBf) && !Bit(value, TQ5_PLL1PWRDBf)) {
            pll_locked_[1] = false;
        }
    }
    if (addr >= kLaneBase && addr < kLaneBase + kLanes * kLaneStride) {
        unsigned lane = (addr - kLaneBase) / kLaneStride;
        lane_pattern_written_locked(lane, addr - lane * kLaneStride, before, value);
        lane_eye_written_locked(lane, addr - lane * kLaneStride, before, value);
        // The stored word is read again because the pattern handler may have cleared self-clearing
        // bits in it; the first two handlers get the value as written.
        lane_written_locked(lane, addr - lane * kLaneStride, before, regs_[addr / 2]);
    }
}

// The firmware picks up a request at its rising edge (or at the MCU's release).
void Serdes16Macro::track_requests_locked(vclock::Nanos now) {
    // The start time is taken at the rising edge only, so further RAM writes with the bit still
    // set don't push the answer back. The answered mark also lasts until the next rising edge.
    auto track = [now](Request &r, bool on) {
        if (on && !r.on) {
            r.since = now;
            r.answered = false;
        }
        r.on = on;
    };
    // Saved first, because track overwrites the flag that tells a new request from a standing one.
    const bool cs_was = cs_calib_.on;
    track(cs_calib_, Bit(regs_[Addr(TQ5_CS_CALIB_EN_APIf) / 2], TQ5_CS_CALIB_EN_APIf));
    if (cs_calib_.on && !cs_was) {
        // The done bit of an earlier run is removed, so a driver polling it waits for this run.
        const std::uint32_t top = Addr(TQ5_TOP_FSM_DONE_APIf);
        regs_[top / 2] = Put(regs_[top / 2], TQ5_TOP_FSM_DONE_APIf, false);
        // A PLL whose VCO calibration is not bypassed is out of lock until the sequence ends.
        for (unsigned p = 0; p < 2; ++p) {
            if (pll_calibrates_locked(p)) {
                pll_locked_[p] = false;
            }
        }
    }
    for (unsigned n = 0; n < lanes_; ++n) {
        LaneFw &f = lane_fw_[n];
        const std::uint16_t w0 = regs_[LaneApiAddr(TQ5_DS_CALIB_EN_APIf, n) / 2];
        const std::uint16_t w2 = regs_[LaneApiAddr(TQ5_DS_CTLE_EN_APIf, n) / 2];
        const std::uint16_t w5 = regs_[LaneApiAddr(TQ5_DS_SOFT_RESET_APIf, n) / 2];
        const bool in_reset = Bit(w5, TQ5_DS_SOFT_RESET_APIf);
        // A lane in soft reset drops its tasks; out of it, the firmware rereads the request words.
        const bool calib_was = f.calib.on;
        // With the calibration bit left at 1, entering soft reset turns the request off and
        // leaving it makes a new rising edge: since becomes the time of leaving and the lane
        // calibrates again.
        track(f.calib, Bit(w0, TQ5_DS_CALIB_EN_APIf) && !in_reset);
        if (f.calib.on && !calib_was) {
            const std::uint32_t st = LaneApiAddr(TQ5_DSAPI_CSR12_ALLf, n);
            regs_[st / 2] = Put(regs_[st / 2], TQ5_DS_CALIB_STATUS_APIf, false);
        }
        track(f.soft_reset, in_reset);
        track(f.ctle, Bit(w2, TQ5_DS_CTLE_EN_APIf) && !in_reset);
        const bool dfe = Bit(regs_[LaneApiAddr(TQ5_DS_DFE_EN_APIf, n) / 2], TQ5_DS_DFE_EN_APIf);
        // Set when DFE goes from on to off, kept while it stays off, dropped when it is switched
        // on again. step_firmware_locked reports it as adaptation done. It needs the old dfe_on,
        // hence the order of these two lines.
        f.dfe_stopped = (f.dfe_stopped || (f.dfe_on && !dfe)) && !dfe;
        f.dfe_on = dfe;
    }
}

void Serdes16Macro::ram_written_locked(std::uint32_t addr) {
    (void)addr;
    // Bits written while the firmware is not running are not tracked here; release_mcu_locked
    // finds them later.
    if (firmware_running_locked()) {
        track_requests_locked(vclock::Clock::instance().now());
    }
}

void Serdes16Macro::release_mcu_locked() {
    const std::uint16_t flags = Mask(TQ5_RAMECCERRf) | Mask(TQ5_ROMPARERRf);
    // The check is made once per release. Changing the version text in RAM afterwards has no
    // effect until the MCU is released again.
    fw_known_ =
        serdes_map::VersionText(regs_) == kKnownText && (regs_[Addr(TQ5_RAMECCERRf) / 2] & flags) == 0;
    // Requests already in the API words start now.
    cs_calib_ = Request{};
    // Blank requests make each bit already set look like a rising edge to track_requests_locked,
    // which then dates it from the release.
    for (LaneFw &f : lane_fw_) {
        f = LaneFw{};
    }
    if (firmware_running_locked()) {
        write_supplies_locked();
        track_requests_locked(vclock::Clock::instance().now());
    }
}

bool Serdes16Macro::withheld_locked(Serdes16Answer answer, unsigned index) const {
    // One bit mask per kind of answer; the index is a lane, a PLL, or 0 where there is just one
    // such answer.
    return (withheld_[static_cast<unsigned>(answer)] >> index & 1u) != 0;
}

std::uint16_t Serdes16Macro::field_locked(std::uint32_t id, unsigned lane) const {
    const SERDES_REG_S &f = Field(id);
    // Fields with a zero offset exist once for the macro, so the lane is ignored for them; callers
    // pass 0.
    const std::uint32_t addr = f.reg_addr + (f.offset == 0 ? 0 : lane * kLaneStride);
    return static_cast<std::uint16_t>((regs_[addr / 2] & Mask(id)) >> f.pos);
}

// VCO = refclk x Nb x NA x KA / (10 x REFDIV), Nb = 4 x FBDIVP + FBDIVS + 6.
bool Serdes16Macro::vco_in_band_locked(unsigned pll) const {
    // The tables turn two-bit codes into factors. KA is held in tenths, 15 for 1.5, which the 10
    // in the divisor takes out again.
    static constexpr std::uint64_t kNa[] = {1, 2, 3, 2};
    static constexpr std::uint64_t kKa[] = {10, 15, 20, 20};
    static constexpr std::uint64_t kRefDiv[] = {1, 1, 2, 3};
    const bool p0 = pll == 0;
    const std::uint64_t nb = 4u * field_locked(p0 ? TQ5_PLL0FBDIVPf : TQ5_PLL1FBDIVPf, 0) +
                             field_locked(p0 ? TQ5_PLL0FBDIVSf : TQ5_PLL1FBDIVSf, 0) + 6u;
    const std::uint64_t na = kNa[field_locked(p0 ? TQ5_PLL0VCODIVNAf : TQ5_PLL1VCODIVNAf, 0) & 3u];
    const std::uint64_t ka = kKa[field_locked(p0 ? TQ5_PLL0VCODIVKAf : TQ5_PLL1VCODIVKAf, 0) & 3u];
    const std::uint64_t rd = kRefDiv[field_locked(p0 ? TQ5_PLL0REFCLKDIVf : TQ5_PLL1REFCLKDIVf, 0) & 3u];
    // With FBDIVP 16 and FBDIVS 2, Nb is 64 + 2 + 6 = 72; NA code 1 gives 2, KA code 0 gives 10
    // and REFDIV code 0 gives 1, so the VCO runs at 144 times the reference. Dividing last keeps
    // rounding to one step.
    const std::uint64_t vco = std::uint64_t{kRefClkKhz} * nb * na * ka / (10u * rd);
    return vco >= vco_low_khz_ && vco <= vco_high_khz_;
}

// A lane is up with its clock (DSPWRDNB) and its receiver and transmitter (RXTXPWRDNB) powered.
bool Serdes16Macro::lane_powered_locked(unsigned lane) const {
    return field_locked(TQ5_DSPWRDNBf, lane) != 0 && field_locked(TQ5_RXTXPWRDNBf, lane) != 0;
}

// What lane calibration needs: out of soft reset, powered and its clock spine's PLL locked.
bool Serdes16Macro::lane_ready_locked(unsigned lane) const {
    const bool soft_reset = Bit(regs_[LaneApiAddr(TQ5_DS_SOFT_RESET_APIf, lane) / 2], TQ5_DS_SOFT_RESET_APIf);
    return !soft_reset && lane_powered_locked(lane) && pll_locked_[field_locked(TQ5_CLKSPINESELf, lane) & 1u];
}

// A bypassed PLL is left out at both ends of the calibration: it neither loses its lock at the
// request nor gains one when the sequence ends.
bool Serdes16Macro::pll_calibrates_locked(unsigned pll) const {
    return field_locked(pll == 0 ? TQ5_PLL0VCOCALBYPASS_APIf : TQ5_PLL1VCOCALBYPASS_APIf, 0) == 0;
}

void Serdes16Macro::finish_cs_calib_locked() {
    const u32 pwr[] = {TQ5_PLL0PWRDBf, TQ5_PLL1PWRDBf};
    for (unsigned p = 0; p < 2; ++p) {
        if (pll_calibrates_locked(p) && field_locked(pwr[p], 0) != 0 && vco_in_band_locked(p) &&
            !withheld_locked(Serdes16Answer::kPllLock, p)) {
            pll_locked_[p] = true;
        }
    }
    // Done is reported even if a PLL failed to lock, for instance with its VCO out of band. The
    // end of the sequence and the lock are separate facts, and the lock shows in the out-of-lock
    // bits.
    if (!withheld_locked(Serdes16Answer::kTopFsmDone, 0)) {
        const std::uint32_t top = Addr(TQ5_TOP_FSM_DONE_APIf);
        regs_[top / 2] = Put(regs_[top / 2], TQ5_TOP_FSM_DONE_APIf, true);
    }
}

// DS_TOP_FSM_API of a lane: calibrating 5, CTLE 7, CTLE done 8, DFE 10, nothing 0.
std::uint16_t Serdes16Macro::lane_task_locked(unsigned n, vclock::Nanos now) const {
    const LaneFw &f = lane_fw_[n];
    // The order of the tests is the priority: soft reset hides everything, then an unanswered
    // calibration, then CTLE, then DFE.
    if (f.soft_reset.on) {
        return 0;
    }
    if (f.calib.on && !f.calib.answered) {
        return 5;
    }
    const bool dfe_en = Bit(regs_[LaneApiAddr(TQ5_DS_DFE_EN_APIf, n) / 2], TQ5_DS_DFE_EN_APIf);
    if (f.ctle.on) {
        const bool done =
            now >= f.ctle.since + timing_.ctle && !withheld_locked(Serdes16Answer::kCtleDone, n);
        if (!done) {
            return 7;
        }
        // Once CTLE is done the lane moves on to DFE if that is enabled, so 8 shows only without
        // it.
        return dfe_en ? 10 : 8;
    }
    return dfe_en ? 10 : 0;
}

// The firmware's answers in the API words, brought up to the current time. Every entry point
// that changes the macro's state comes here first, so an answer sees the state at its deadline.
void Serdes16Macro::step_firmware_locked() {
    if (!firmware_running_locked()) {
        return;
    }
    const vclock::Nanos now = vclock::Clock::instance().now();
    // The common calibration comes before the lanes: when both fall due in the same step, the
    // lanes already see the new PLL lock in lane_ready_locked.
    if (cs_calib_.on && !cs_calib_.answered && now >= cs_calib_.since + timing_.fw_calib) {
        cs_calib_.answered = true;
        finish_cs_calib_locked();
    }
    for (unsigned n = 0; n < lanes_; ++n) {
        LaneFw &f = lane_fw_[n];
        const std::uint32_t st = LaneApiAddr(TQ5_DSAPI_CSR12_ALLf, n);
        std::uint16_t w12 = regs_[st / 2];
        if (f.calib.on && !f.calib.answered && now >= f.calib.since + timing_.fw_calib) {
            // Marked answered even if the lane isn't ready. The status bit then stays clear, and
            // making the lane ready later doesn't help; a new rising edge of the request is
            // needed.
            f.calib.answered = true;
            if (lane_ready_locked(n) && !withheld_locked(Serdes16Answer::kLaneCalib, n)) {
                w12 = Put(w12, TQ5_DS_CALIB_STATUS_APIf, true);
                count_locked(n, Serdes16LinkLog::kCalibrations);
            }
        }
        // The acknowledge follows the request's level and goes away with it; reset_acked lets the
        // link log count it once per reset.
        const bool acked = f.soft_reset.on && now >= f.soft_reset.since + timing_.fw_ack &&
                           !withheld_locked(Serdes16Answer::kSoftResetAck, n);
        w12 = Put(w12, TQ5_DS_SOFT_RESET_STATUS_APIf, acked);
        if (acked && !f.reset_acked) {
            count_locked(n, Serdes16LinkLog::kSoftResets);
        }
        f.reset_acked = acked;
        const bool ctle_done =
            f.ctle.on && now >= f.ctle.since + timing_.ctle && !withheld_locked(Serdes16Answer::kCtleDone, n);
        w12 = Put(w12, TQ5_CTLE_DONE_STATUS_APIf, ctle_done);
        const bool dfe_en = Bit(regs_[LaneApiAddr(TQ5_DS_DFE_EN_APIf, n) / 2], TQ5_DS_DFE_EN_APIf);
        if (ctle_done && !f.ctle_measured) {
            record_ctle_eye_locked(n);
        }
        // Limits the eye measurement to one per CTLE request; the mark falls when the request is
        // taken back.
        f.ctle_measured = f.ctle.on && (f.ctle_measured || ctle_done);
        const bool calibrating = f.calib.on && !f.calib.answered;
        // The adaptation has ended once DFE is on and neither soft reset, calibration nor an
        // unfinished CTLE is in the way. Without a CTLE request that is as soon as DFE is enabled.
        // The adapted flag keeps the record and counters from being written again on each step.
        const bool ended = !f.soft_reset.on && !calibrating && dfe_en && (!f.ctle.on || ctle_done);
        if (ended && !f.adapted) {
            record_adaptation_locked(n);
        }
        f.adapted = ended;
        w12 = Put(w12, TQ5_DS_ADAPT_DONE_STATUS_APIf, (ctle_done && dfe_en) || f.dfe_stopped);
        w12 = Put(w12, TQ5_ALOS_STATUES_APIf, f.ctle.on && !lane_[n].signal);
        regs_[st / 2] = w12;
        const std::uint32_t fsm = LaneApiAddr(TQ5_DS_TOP_FSM_APIf, n);
        const SERDES_REG_S &ff = Field(TQ5_DS_TOP_FSM_APIf);
        // Worked out last, so a calibration answered in this very step no longer reports 5. The
        // other bits of the word are kept.
        regs_[fsm / 2] =
            static_cast<std::uint16_t>((regs_[fsm / 2] & ~Mask(TQ5_DS_TOP_FSM_APIf)) |
                                       (lane_task_locked(n, now) << ff.pos & Mask(TQ5_DS_TOP_FSM_APIf)));
    }
}

std::uint16_t Serdes16Macro::read_register(std::uint32_t addr) {
    std::lock_guard<std::mutex> g(mutex_);
    return read_locked(addr);
}

void Serdes16Macro::write_register(std::uint32_t addr, std::uint16_t value) {
    changing_power([&] { write_locked(addr, value); });
}

void Serdes16Macro::set_pwrdb_pin(bool high) {
    changing_power([&] {
        // Answers already due are given before the pin takes the power and the requests away.
        step_firmware_locked();
        if (high != pwrdb_) {
            cs_done_at_ = vclock::Clock::instance().now() + timing_.cs_settle;
        }
        pwrdb_ = high;
        // Locks and running requests are lost, while the registers and fw_known_ stay.
        if (!high) {
            pll_locked_ = {};
            cs_calib_ = Request{};
            for (LaneFw &f : lane_fw_) {
                f = LaneFw{};
            }
        }
    });
}

void Serdes16Macro::set_grstb_pin(bool high) {
    changing_power([&] {
        if (!high) {
            reset_locked();
        }
        grstb_ = high;
    });
}

std::uint32_t Serdes16Macro::powered_lanes_locked() const {
    std::uint32_t bits = 0;
    if (!pwrdb_ || !grstb_) {
        return 0;
    }
    for (unsigned l = 0; l < lanes_; ++l) {
        // Bit l stands for lane l: lanes 0 and 2 powered give 5. With either pin low the result is
        // 0, whatever the power bits say.
        if (lane_powered_locked(l)) {
            bits |= 1u << l;
        }
    }
    return bits;
}

std::uint32_t Serdes16Macro::powered_lanes() {
    std::lock_guard<std::mutex> g(mutex_);
    return powered_lanes_locked();
}

void Serdes16Macro::on_lane_power(std::function<void()> listener) {
    std::lock_guard<std::mutex> g(mutex_);
    power_listener_ = std::move(listener);
}

// Compares the powered lanes before and after the change. The listener is copied under the mutex
// but called after its release, so it can call back into the macro; std::mutex is not recursive
// and would otherwise block it.
void Serdes16Macro::changing_power(const std::function<void()> &change) {
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> g(mutex_);
        const std::uint32_t before = powered_lanes_locked();
        change();
        if (powered_lanes_locked() != before) {
            listener = power_listener_;
        }
    }
    if (listener) {
        listener();
    }
}

void Serdes16Macro::set_lrstb_pins(std::uint32_t bits) {
    changing_power([&] {
        step_firmware_locked();
        for (unsigned l = 0; l < lanes_; ++l) {
            // Only a falling pin resets its lane: going from 3 to 1 resets lane 1 and leaves lane
            // 0 alone.
            if ((lrstb_ >> l & 1u) && !(bits >> l & 1u)) {
                reset_lane_locked(l);
            }
        }
        lrstb_ = bits;
    });
}

void Serdes16Macro::set_timing(const Serdes16Timing &timing) {
    std::lock_guard<std::mutex> g(mutex_);
    // Deadlines already fixed, such as those of the power sequencers, stay. Firmware requests
    // store their start instead, so the new times apply to pending ones too.
    timing_ = timing;
}

void Serdes16Macro::set_firmware_silent(bool silent) {
    std::lock_guard<std::mutex> g(mutex_);
    // Answers due by now are delivered before the firmware goes silent.
    step_firmware_locked();
    fw_silent_ = silent;
}

void Serdes16Macro::set_cs_sequencer_silent(bool silent) {
    std::lock_guard<std::mutex> g(mutex_);
    cs_silent_ = silent;
}

void Serdes16Macro::set_lane_sequencer_stuck(bool stuck) {
    std::lock_guard<std::mutex> g(mutex_);
    // Read when a sequence starts, so one already running is not affected.
    lane_stuck_ = stuck;
}

void Serdes16Macro::set_pll_locked(unsigned pll, bool locked) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    // Holds until a power-down, a reset or a calibration changes the lock again.
    pll_locked_.at(pll) = locked;
}

void Serdes16Macro::withhold(Serdes16Answer answer, unsigned index, bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    std::uint32_t &mask = withheld_.at(static_cast<unsigned>(answer));
    // Lifting it releases a CTLE or soft reset answer whose request still stands, as these are
    // judged on each step. A lane calibration is judged once, at its deadline, and needs a new
    // request.
    mask = on ? (mask | 1u << index) : (mask & ~(1u << index));
}

void Serdes16Macro::set_lane_signal(unsigned lane, bool present) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    lane_.at(lane).signal = present;
}

void Serdes16Macro::inject_ram_ecc_error() {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    regs_[Addr(TQ5_RAMECCERRf) / 2] |= Mask(TQ5_RAMECCERRf);
    // The firmware comes back only through an MCU release with the error flags cleared.
    fw_known_ = false;  // the MCU halts
}

bool Serdes16Macro::firmware_running() {
    std::lock_guard<std::mutex> g(mutex_);
    return firmware_running_locked();
}

std::uint16_t Serdes16Macro::peek(std::uint32_t reg_addr) {
    std::lock_guard<std::mutex> g(mutex_);
    // Takes the same path as a driver's read, but the flag keeps lane_pattern_read_locked from
    // clearing the error count.
    peeking_ = true;
    const std::uint16_t v = read_locked(reg_addr & (kRegSpace - 2));
    peeking_ = false;
    return v;
}

void Serdes16Macro::poke(std::uint32_t reg_addr, std::uint16_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    reg_addr &= kRegSpace - 2;
    // Stores past the write handlers: no power sequence, scan or MCU release starts and the power
    // listener isn't called. RAM is the exception, where new requests are picked up.
    regs_[reg_addr / 2] = value;
    if (reg_addr >= kRamBase && reg_addr < kRamEnd) {
        ram_written_locked(reg_addr);
    }
}

}  // namespace sim
