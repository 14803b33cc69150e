// Clock-slice and lane calibration of the 30G-class macro: PLL lock from dividers and board clocks,
// the calibration image's work list, the clock slice's task machine and lock detector, and the TX
// tap mapping.
#include <algorithm>
#include <cstdlib>

#include "sim/serdes30_macro.h"
#include "serdes30_fields.h"

namespace sim {

namespace {

using serdes30::Field;
using serdes30::kLaneBase;
using serdes30::kLaneStride;
using serdes30::kRamBase;
using serdes30::kRamEnd;
using serdes30::Mask;

// Register address of a field for one lane. Fields outside the lanes are looked up with lane 0,
// which adds no offset.
std::uint32_t Addr(u32 id, unsigned lane) {
    const SERDES_REG_S &f = Field(id);
    return static_cast<std::uint32_t>(static_cast<int>(f.reg_addr) + f.offset * static_cast<int>(lane));
}

// Divider code tables, index = field value AND 3.
constexpr std::uint32_t kRefDiv[4] = {1, 1, 2, 3};
// Factors in tenths, so 15 stands for 1.5; vco_khz_locked() divides the product by 10.
constexpr std::uint32_t kKa[4] = {10, 15, 20, 20};
constexpr std::uint32_t kNa[4] = {1, 2, 3, 2};

// The fields of one PLL, so that the code below can serve both by indexing kPll with the PLL
// number.
struct PllFields {
    u32 pwrdb, refclksel, refdiv, fbdivp, fbdivs, na, ka, outoflock, freqcal, divspare, vcocal_bypass;
    std::uint16_t task_bit;  // CSTOPFSM_CAL_TASK_SEL bit of its VCO calibration
};
constexpr PllFields kPll[2] = {
    {TQ7_PLL0PWRDBf, TQ7_PLL0REFCLKSELf, TQ7_PLL0REFCLKDIVf, TQ7_PLL0FBDIVPf, TQ7_PLL0FBDIVSf,
     TQ7_PLL0VCODIVNAf, TQ7_PLL0VCODIVKAf, TQ7_PLL0OUTOFLOCKf, TQ7_PLL0VCOFREQCALf, TQ7_PLL0VCODIVSPAREf,
     TQ7_PLL0VCOCALBYPASS_APIf, 0x800},
    {TQ7_PLL1PWRDBf, TQ7_PLL1REFCLKSELf, TQ7_PLL1REFCLKDIVf, TQ7_PLL1FBDIVPf, TQ7_PLL1FBDIVSf,
     TQ7_PLL1VCODIVNAf, TQ7_PLL1VCODIVKAf, TQ7_PLL1OUTOFLOCKf, TQ7_PLL1VCOFREQCALf, TQ7_PLL1VCODIVSPAREf,
     TQ7_PLL1VCOCALBYPASS_APIf, 0x1000},
};

// Lock-detector counts per half step of VCO position.
constexpr int kLldPerHalfStep = 40;

}  // namespace

// Reads the stored word directly, without the overlays that calib_read_locked() applies to a bus
// read.
std::uint32_t Serdes30Macro::field_locked(std::uint32_t id, unsigned lane) const {
    const SERDES_REG_S &f = Field(id);
    return (regs_[Addr(id, lane) / 2] >> f.pos) & ((1u << f.width) - 1u);
}

// Replaces one field and keeps the rest of the word; bits of the value beyond the field's width
// are masked off. RAM words have to go through ram_store_locked(), not straight into regs_. No
// write handler runs from here, so setting a start bit this way starts no task.
void Serdes30Macro::set_field_locked(std::uint32_t id, unsigned lane, std::uint32_t value) {
    const std::uint32_t addr = Addr(id, lane);
    const std::uint16_t m = Mask(id);
    const std::uint16_t v =
        static_cast<std::uint16_t>((regs_[addr / 2] & ~m) | ((value << Field(id).pos) & m));
    if (addr >= kRamBase && addr < kRamEnd) {
        ram_store_locked(addr, v);
    } else {
        regs_[addr / 2] = v;
    }
}

// Multiplies before dividing so that a factor such as 1.5 is not truncated. With a 100000 kHz
// reference, fbdivs 2 and fbdivp 15, n is 2 + 6 + 60 = 68; na code 1 (factor 2), ka code 0 (10
// tenths) and refdiv code 0 (1) then give 13600000 kHz, which is inside the band.
std::uint32_t Serdes30Macro::vco_khz_locked(unsigned pll) const {
    const PllFields &p = kPll[pll];
    const std::uint64_t ref = board_khz_[field_locked(p.refclksel) & 1u];
    const std::uint64_t n = field_locked(p.fbdivs) + 6 + 4 * field_locked(p.fbdivp);
    const std::uint64_t vco = ref * n * kNa[field_locked(p.na) & 3u] * kKa[field_locked(p.ka) & 3u] / 10 /
                              kRefDiv[field_locked(p.refdiv) & 3u];
    return static_cast<std::uint32_t>(vco);
}

bool Serdes30Macro::pll_locked_locked(unsigned pll) const {
    if (!pwrdb_ || !grstb_ || field_locked(kPll[pll].pwrdb) != 1) {
        return false;
    }
    const std::uint32_t vco = vco_khz_locked(pll);
    // The match is exact, so changing a divider or the board clock after calibration loses the
    // lock until the VCO is calibrated again or the old frequency returns. An uncalibrated PLL
    // holds 0, which lies below the band and cannot match.
    return vco >= kSerdes30VcoMinKhz && vco <= kSerdes30VcoMaxKhz && pll_[pll].calibrated_vco == vco;
}

// A lane needs its data slice, transmitter and receiver edge powered, and a lock on the one PLL
// its TQ7_CLKSPINESELf selects; the state of the other PLL does not matter.
bool Serdes30Macro::lane_ready_locked(unsigned lane) const {
    const bool powered = field_locked(TQ7_DSPWRDBf, lane) == 1 && field_locked(TQ7_TXPWRDBf, lane) == 1 &&
                         field_locked(TQ7_RXEDGPWRDBf, lane) == 1;
    return powered && pll_locked_locked(field_locked(TQ7_CLKSPINESELf, lane) & 1u);
}

// An unpowered PLL records 0 and so counts as uncalibrated. The time stored here is where the lock
// delay in calib_read_locked() starts counting.
void Serdes30Macro::calibrate_vco_locked(unsigned pll) {
    // The calibration settles on the frequency the dividers ask for, whether it can lock or not.
    pll_[pll].calibrated_vco = field_locked(kPll[pll].pwrdb) == 1 ? vco_khz_locked(pll) : 0;
    pll_[pll].calibrated_at = vclock::Clock::instance().now();
}

// Takes a snapshot of the requests, so enables or bypass bits changed later do not alter this job.
// Starting again discards whatever the previous job had left.
void Serdes30Macro::start_calib_job_locked() {
    job_ = CalibJob{};
    job_.active = true;
    job_.done_at = vclock::Clock::instance().now() + timing_.fw_calib;
    job_.cs = field_locked(TQ7_CS_CALIB_EN_APIf) == 1;
    job_.cs_bypass = regs_[Field(TQ7_CSAPI_CSR3_ALLf).reg_addr / 2];
    for (unsigned l = 0; l < lanes_; ++l) {
        if (field_locked(TQ7_DS_CALIB_EN_APIf, l) == 1) {
            // One bit per lane: requests on lanes 0 and 3 give 0x09.
            job_.lanes = static_cast<std::uint8_t>(job_.lanes | (1u << l));
        }
    }
    set_field_locked(TQ7_TOP_FSM_DONE_APIf, 0, 0);
}

// Called repeatedly until the job ends. The VCO part runs once, while lanes that are not ready
// stay in the mask and are tried again on each later call.
void Serdes30Macro::step_calib_job_locked() {
    if (!job_.active || vclock::Clock::instance().now() < job_.done_at) {
        return;
    }
    // The PLLs come before the lanes so that a lane waiting only for its VCO calibration can
    // finish in this same call.
    if (job_.cs) {
        for (unsigned p = 0; p < 2; ++p) {
            if (!(job_.cs_bypass & Mask(kPll[p].vcocal_bypass))) {
                calibrate_vco_locked(p);
            }
        }
        job_.cs = false;
    }
    for (unsigned l = 0; l < lanes_; ++l) {
        if ((job_.lanes & (1u << l)) && lane_ready_locked(l)) {
            job_.lanes = static_cast<std::uint8_t>(job_.lanes & ~(1u << l));
        }
    }
    // A job without lane requests gets here with an empty mask and finishes at once.
    if (job_.lanes == 0) {
        job_.active = false;
        set_field_locked(TQ7_TOP_FSM_DONE_APIf, 0, 1);
    }
}

// Tasks of the clock slice's own machines, brought up to the current time.
void Serdes30Macro::step_clock_slice_locked() {
    const vclock::Nanos now = vclock::Clock::instance().now();
    if (cs_task_pending_ && now >= cs_task_done_at_) {
        cs_task_pending_ = false;
        // The task selection is read at completion, so a change made while the task runs decides
        // what is carried out.
        const std::uint32_t sel = field_locked(TQ7_CSTOPFSM_CAL_TASK_SELf);
        for (unsigned p = 0; p < 2; ++p) {
            if (sel & kPll[p].task_bit) {
                calibrate_vco_locked(p);
            }
        }
        finish_cs_task_test_locked(sel);
        // Done is raised after the results are in place.
        set_field_locked(TQ7_CSTOPFSM_CAL_DONEf, 0, 1);
    }
    // The start bit stays up while the DPM fine-tune runs in the background.
    if (!cs_task_pending_ && field_locked(TQ7_DPMFINETUNEENf) == 0) {
        set_field_locked(TQ7_CSTOPFSM_CAL_STARTf, 0, 0);
    }
    if (lld_pending_ && now >= lld_done_at_) {
        lld_pending_ = false;
        int diff;
        if (lld_scripted_) {
            diff = lld_scripted_value_;
        } else {
            const unsigned p = field_locked(TQ7_LCVCOCALSELf) & 1u;
            // Position in half steps: twice the frequency code plus bit 1 of the spare field. Code
            // 29 without the half step gives 58, two above the ideal 56, hence a difference of 80.
            const int pos = static_cast<int>(2 * field_locked(kPll[p].freqcal) +
                                             ((field_locked(kPll[p].divspare) >> 1) & 1u));
            // The calibration machine leaves the VCO at its ideal position: code 28, no half step.
            diff = (pos - 2 * 28) * kLldPerHalfStep;
        }
        // The result is sign and magnitude, not two's complement: bit 12 is set for a positive
        // difference and the low 12 bits hold the size, capped at 0xFFF. A difference of 80 reads
        // 0x1050, and -80 reads 0x0050.
        const std::uint32_t mag = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::abs(diff)), 0xFFF);
        set_field_locked(TQ7_CS_LLD_DIFF_FREQf, 0, (diff > 0 ? 0x1000u : 0u) | mag);
        set_field_locked(TQ7_CS_LLD_DONEf, 0, 1);
    }
    for (unsigned l = 0; l < lanes_; ++l) {
        Lane &ln = lane_[l];
        if (ln.tap_map_pending && now >= ln.tap_map_at) {
            ln.tap_map_pending = false;
            set_field_locked(TQ7_TXTAPMAPDONEf, l, 1);
        }
    }
}

// Adjusts the value of a bus read. The out-of-lock flag is worked out afresh each time and not
// stored, so regs_ may hold a different value for it.
std::uint16_t Serdes30Macro::calib_read_locked(std::uint32_t addr, std::uint16_t v) {
    for (unsigned p = 0; p < 2; ++p) {
        if (addr == Field(kPll[p].outoflock).reg_addr) {
            const std::uint16_t m = Mask(kPll[p].outoflock);
            // A locked PLL still reports out of lock until its delay since the calibration has
            // passed; pll_locked() does not look at this delay.
            const bool settled = vclock::Clock::instance().now() >= pll_[p].calibrated_at + lock_delay_[p];
            v = static_cast<std::uint16_t>((v & ~m) | (pll_locked_locked(p) && settled ? 0 : m));
        }
    }
    if (addr == Field(TQ7_DPMTEMPERATUREf).reg_addr && !dpm_script_.empty()) {
        set_field_locked(TQ7_DPMTEMPERATUREf, 0, dpm_script_.front());
        // Each read of this register uses up one scripted code, except that the last remains for
        // all later reads.
        if (dpm_script_.size() > 1) {
            dpm_script_.erase(dpm_script_.begin());
        }
        v = regs_[addr / 2];
    }
    return v;
}

// Starts the timed work a register write asks for; step_clock_slice_locked() finishes it once its
// time has come. Only changes between before and after count, so a start bit written as 1 again
// while still up has no effect.
void Serdes30Macro::calib_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after) {
    const vclock::Nanos now = vclock::Clock::instance().now();
    const auto rose = [&](u32 id) {
        return addr == Field(id).reg_addr && !(before & Mask(id)) && (after & Mask(id));
    };
    const auto fell = [&](u32 id) {
        return addr == Field(id).reg_addr && (before & Mask(id)) && !(after & Mask(id));
    };
    if (rose(TQ7_CSTOPFSM_CAL_STARTf)) {
        cs_task_pending_ = true;
        cs_task_done_at_ = now + timing_.cs_task;
        // The flag drops with the start, so a caller polling it cannot take the previous task's
        // completion for this one.
        set_field_locked(TQ7_CSTOPFSM_CAL_DONEf, 0, 0);
    }
    if (rose(TQ7_CS_LLD_STARTf)) {
        lld_pending_ = true;
        lld_done_at_ = now + timing_.lld;
        // A scripted result belongs to the measurement started next.
        lld_scripted_ = !lld_script_.empty();
        // The scripted value is taken out at the start and kept aside, so replacing the script
        // during a measurement does not change its result.
        if (lld_scripted_) {
            lld_scripted_value_ = lld_script_.front();
            lld_script_.erase(lld_script_.begin());
        }
        set_field_locked(TQ7_CS_LLD_DONEf, 0, 0);
    }
    for (unsigned p = 0; p < 2; ++p) {
        // Powering a PLL down forgets its calibration, so it needs a new one after power-up even
        // with unchanged dividers.
        if (fell(kPll[p].pwrdb)) {
            pll_[p].calibrated_vco = 0;
        }
    }
    if (addr >= kLaneBase && addr < kLaneBase + kLanes * kLaneStride) {
        const unsigned lane = (addr - kLaneBase) / kLaneStride;
        // Shifted back to lane 0, the address can be compared with the field map, which gives lane
        // 0's registers.
        const std::uint32_t lane0 = addr - lane * kLaneStride;
        const std::uint16_t sw = Mask(TQ7_TXDRVSWCTRLf);
        // A pulse with the transmitter unpowered leaves the done flag alone and schedules nothing.
        if (lane0 == Field(TQ7_TXDRVSWCTRLf).reg_addr && !(before & sw) && (after & sw) &&
            field_locked(TQ7_TXPWRDBf, lane) == 1) {
            set_field_locked(TQ7_TXTAPMAPDONEf, lane, 0);
            lane_[lane].tap_map_pending = true;
            lane_[lane].tap_map_at = now + timing_.tap_map;
        }
    }
}

// Drops calibrations and work in flight, so nothing started before a reset can complete after it.
// Board clocks, lock delays and scripts are left as they are.
void Serdes30Macro::reset_calib_locked() {
    pll_ = {};
    job_ = CalibJob{};
    cs_task_pending_ = false;
    lld_pending_ = false;
    for (Lane &l : lane_) {
        l.tap_map_pending = false;
        l.calib_since = 0;
    }
}

// Takes effect at once: lock is judged from the current clock, so a PLL calibrated with another
// reference frequency reads as unlocked.
void Serdes30Macro::set_board_clocks(std::uint32_t refclk0_khz, std::uint32_t refclk1_khz) {
    std::lock_guard<std::mutex> g(mutex_);
    board_khz_ = {refclk0_khz, refclk1_khz};
}

// Replaces any results still queued from an earlier script; an empty vector returns to computed
// differences.
void Serdes30Macro::script_lld_errors(std::vector<int> errors) {
    std::lock_guard<std::mutex> g(mutex_);
    lld_script_ = std::move(errors);
}

void Serdes30Macro::script_dpm_temperature(std::vector<std::uint8_t> codes) {
    std::lock_guard<std::mutex> g(mutex_);
    dpm_script_ = std::move(codes);
}

std::uint32_t Serdes30Macro::vco_khz(unsigned pll) {
    std::lock_guard<std::mutex> g(mutex_);
    return vco_khz_locked(pll & 1u);
}

bool Serdes30Macro::pll_locked(unsigned pll) {
    std::lock_guard<std::mutex> g(mutex_);
    // Firmware and clock-slice work whose time has passed is completed first, otherwise the answer
    // would lag until the next step.
    step_firmware_locked();
    step_clock_slice_locked();
    return pll_locked_locked(pll & 1u);
}

// Tells whether a calibration is on record, not whether the PLL can lock: a VCO calibrated outside
// the band also returns true.
bool Serdes30Macro::vco_calibrated(unsigned pll) {
    std::lock_guard<std::mutex> g(mutex_);
    step_firmware_locked();
    step_clock_slice_locked();
    return pll_[pll & 1u].calibrated_vco != 0;
}

}  // namespace sim
