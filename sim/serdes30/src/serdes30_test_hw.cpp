// Test and monitor hardware of the 30G-class macro: PRBS checker, loss-of-signal detector, eye
// monitor, the three ADCs and the temperature measurement task.
#include <algorithm>
#include <cstdlib>

#include "serdes30_fields.h"
#include "sim/serdes30_macro.h"

namespace sim {

namespace {

using serdes30::Field;
using serdes30::kLaneBase;
using serdes30::kLaneStride;
using serdes30::Mask;

// ADC indices below kLanes are the lane converters; the two shared ones follow.
constexpr unsigned kCsAdc = Serdes30Macro::kLanes;
constexpr unsigned kSsAdc = Serdes30Macro::kLanes + 1;

// The fields the model drives of each ADC: power, reset, comparator, result, decimation.
struct AdcFields {
    u32 pwrdb, rstb, comp, data, decm;
};
constexpr AdcFields kDsAdc{TQ7_DSADCPWRDBf, TQ7_DSADCRSTBf, TQ7_DSDFCOMPSTATUSf, TQ7_DSDFDATAf,
                           TQ7_DSDECMFACTORf};
constexpr AdcFields kCsAdcFields{TQ7_ADCPWRDBf, TQ7_ADCRSTBf, TQ7_CSDFCOMPSTATUSf, TQ7_CSDFDATAf,
                                 TQ7_CSDECMFACTORf};
constexpr AdcFields kSsAdcFields{TQ7_SSADCPWRDBf, TQ7_SSADCRSTBf, TQ7_SSDFCOMPSTATUSf, TQ7_SSDFDATAf,
                                 TQ7_SSDECMFACTORf};

const AdcFields &FieldsOf(unsigned adc) {
    return adc == kCsAdc ? kCsAdcFields : adc == kSsAdc ? kSsAdcFields : kDsAdc;
}
// The shared ADCs have no lane, so their fields are accessed as lane 0, with no lane offset.
unsigned LaneOf(unsigned adc) {
    return adc < Serdes30Macro::kLanes ? adc : 0;
}

// Full scale of the ADC inputs, millivolts.
constexpr std::uint32_t kAdcFullScaleMv = 800;

// Reads nine-bit two's complement: 0x1FF gives -1 and 0x100 gives -256. The caller must pass no
// bits above bit 8.
int Signed9(std::uint32_t v) {
    return (v & 0x100u) ? static_cast<int>(v) - 512 : static_cast<int>(v);
}
// The reverse of Signed9, with saturation: -5 becomes 0x1FB and 300 becomes 0xFF.
std::uint32_t Code9(int v) {
    return static_cast<std::uint32_t>(std::clamp(v, -256, 255)) & 0x1FFu;
}

// PRBSCNTEXP and PRBSCNT for a count: exact below 2048, else a mantissa of 1024 to 2047 shifted.
std::uint16_t EncodeErrors(std::uint32_t n) {
    if (n == 0) {
        return 0;
    }
    std::uint32_t e = 0;
    std::uint32_t m = n;
    // For 5000 the exponent reaches 2, since 5000 >> 1 is 2500 and still too big; the mantissa
    // 1250 is stored as (1250 - 1024) << 1 = 452. The loop leaves at least 1024, so the
    // subtraction cannot go below zero. Counts too large for exponent 15 saturate at mantissa
    // 2047.
    if (n >= 2048) {
        e = 1;
        while ((n >> e) > 2047 && e < 15) {
            ++e;
        }
        const std::uint32_t k = std::min<std::uint32_t>(n >> e, 2047);
        m = (k - 1024) << 1;
    }
    return static_cast<std::uint16_t>(Mask(TQ7_PRBSERRf) | (e << Field(TQ7_PRBSCNTEXPf).pos) | m);
}

}  // namespace

bool Serdes30Macro::loopback_locked(unsigned lane) const {
    return field_locked(TQ7_TXRXPARLPBKENf, lane) == 1 || field_locked(TQ7_TXRXSERLPBKENf, lane) == 1;
}

// Reading the checker's word clears the count.
std::uint16_t Serdes30Macro::prbs_word_locked(unsigned lane) {
    // With the checker off the word is 0 and the injected count is kept for a later read.
    if (field_locked(TQ7_PRBSCHKENf, lane) != 1) {
        return 0;
    }
    int arriving = lane_[lane].far_end_prbs;
    // Loopback replaces the far end's pattern with the lane's own generator, which counts only if
    // it is enabled and selected as transmit data. The -1 matches no pattern select.
    if (loopback_locked(lane)) {
        const bool gen = field_locked(TQ7_PRBSGENENf, lane) == 1 && field_locked(TQ7_TXDATASELf, lane) == 2;
        arriving = gen ? static_cast<int>(field_locked(TQ7_PRBSGENPATSELf, lane)) : -1;
    }
    if (arriving != static_cast<int>(field_locked(TQ7_PRBSCHKPATSELf, lane))) {
        return EncodeErrors(0xFFFFFFFFu);  // nothing to lock to: every bit counts
    }
    const std::uint16_t word = EncodeErrors(lane_[lane].prbs_errors);
    lane_[lane].prbs_errors = 0;
    return word;
}

// Takes the word read so far and replaces or patches it for registers whose content depends on
// live state. Other addresses pass through unchanged.
std::uint16_t Serdes30Macro::test_read_locked(std::uint32_t addr, std::uint16_t v) {
    if (addr < kLaneBase || addr >= kLaneBase + kLanes * kLaneStride) {
        return v;
    }
    const unsigned lane = (addr - kLaneBase) / kLaneStride;
    const std::uint32_t lane0 = addr - lane * kLaneStride;
    if (lane0 == Field(TQ7_DS_RX_CSR20_ALLf).reg_addr) {
        return prbs_word_locked(lane);
    }
    if (lane0 == Field(TQ7_SIGDETLOSf).reg_addr) {
        // In loopback the receiver sees its own transmitter, so a missing line signal is not
        // reported.
        const bool los = !lane_[lane].signal && !loopback_locked(lane);
        return static_cast<std::uint16_t>((v & ~Mask(TQ7_SIGDETLOSf)) | (los ? Mask(TQ7_SIGDETLOSf) : 0));
    }
    if (lane0 == Field(TQ7_EMREADYf).reg_addr) {
        const bool ready = field_locked(TQ7_EYEMONPWRDBf, lane) == 1 &&
                           field_locked(TQ7_RXMONPWRDBf, lane) == 1 && lane_[lane].eye_aligned;
        return static_cast<std::uint16_t>((v & ~Mask(TQ7_EMREADYf)) | (ready ? Mask(TQ7_EMREADYf) : 0));
    }
    return v;
}

void Serdes30Macro::test_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after) {
    const vclock::Nanos now = vclock::Clock::instance().now();
    // True when this write hits the given lane's copy of the field and takes it from all zero to
    // nonzero.
    const auto rose = [&](u32 id, unsigned lane) {
        const SERDES_REG_S &f = Field(id);
        return addr == static_cast<std::uint32_t>(static_cast<int>(f.reg_addr) +
                                                  f.offset * static_cast<int>(lane)) &&
               !(before & Mask(id)) && (after & Mask(id));
    };
    for (unsigned adc = 0; adc < adc_.size(); ++adc) {
        // Skips lanes beyond the configured count, but not the shared ADCs, whose indices start at
        // kLanes.
        if (adc < kLanes && adc >= lanes_) {
            continue;
        }
        const AdcFields &f = FieldsOf(adc);
        // Releasing the reset starts a conversion if the ADC has power. The new word is already
        // stored, so power and reset may be set in one write. Toggling the reset during a
        // conversion keeps the first deadline.
        if (rose(f.rstb, LaneOf(adc)) && field_locked(f.pwrdb, LaneOf(adc)) == 1 && !adc_[adc].pending) {
            adc_[adc].pending = true;
            adc_[adc].done_at = now + timing_.adc_conv;
            ++test_pending_;
        }
    }
    if (addr < kLaneBase || addr >= kLaneBase + kLanes * kLaneStride) {
        return;
    }
    const unsigned lane = (addr - kLaneBase) / kLaneStride;
    Lane &l = lane_[lane];
    // Alignment is lost when the eye monitor is powered down and needs a new rising edge of the
    // align enable to come back.
    if (field_locked(TQ7_EYEMONPWRDBf, lane) == 0) {
        l.eye_aligned = false;
    } else if (rose(TQ7_MCOARSEALIGNENf, lane) && field_locked(TQ7_RXMONPWRDBf, lane) == 1) {
        l.eye_aligned = true;
    }
    if (rose(TQ7_EYESCANSTARTf, lane) && !l.eye_pending) {
        l.eye_pending = true;
        l.eye_done_at = now + timing_.eye_scan;
        ++test_pending_;
    }
}

// Completes whatever has reached its deadline. Results are worked out from the fields as they
// stand at this call, not as they stood when the conversion or scan began.
void Serdes30Macro::step_test_locked() {
    if (test_pending_ == 0) {
        return;
    }
    const vclock::Nanos now = vclock::Clock::instance().now();
    for (unsigned adc = 0; adc < adc_.size(); ++adc) {
        if (adc_[adc].pending && now >= adc_[adc].done_at) {
            adc_[adc].pending = false;
            --test_pending_;
            finish_adc_locked(adc);
        }
    }
    for (unsigned n = 0; n < lanes_; ++n) {
        if (lane_[n].eye_pending && now >= lane_[n].eye_done_at) {
            lane_[n].eye_pending = false;
            --test_pending_;
            finish_eye_scan_locked(n);
        }
    }
}

// Gives the voltage the analog test bus routes to an ADC. Each switch on the path must be set as
// expected, otherwise the input is 0 mV.
std::uint32_t Serdes30Macro::adc_input_mv_locked(unsigned adc) const {
    const Serdes30AdcInputs &in = adc_inputs_;
    if (adc == kCsAdc) {
        if (field_locked(TQ7_CSATBTOPSELf) != 6 || field_locked(TQ7_MOSDETCML2CMOSPWRDBf) != 1) {
            return 0;
        }
        const std::uint32_t osc = field_locked(TQ7_MOSDETOSCATBCTRLf);
        return osc == 2 ? in.cs_pmos_mv : osc == 1 ? in.cs_nmos_mv : 0;
    }
    if (adc == kSsAdc) {
        if (field_locked(TQ7_MOSDETENf) != 1) {
            return 0;
        }
        const std::uint32_t sel = field_locked(TQ7_SSADCINPUTSELf);
        // The select codes are the reverse of the clock-slice ones above: here 1 is the PMOS
        // voltage and 2 the NMOS one.
        return sel == 1 ? in.ss_pmos_mv : sel == 2 ? in.ss_nmos_mv : 0;
    }
    if (field_locked(TQ7_DSTOPLVLATBOUTENf, adc) != 1) {
        return 0;
    }
    const std::uint32_t top = field_locked(TQ7_DSTOPATBCTRLf, adc);
    if (top == 2 && field_locked(TQ7_TXDRVREGATBCTRLf, adc) == 5 &&
        field_locked(TQ7_TXTOPATBCTRLf, adc) == 1) {
        return in.hvcc_mv / 2;  // through the TX regulator's divider
    }
    if (top == 3 && field_locked(TQ7_DSCLKTOPATBCTRLf, adc) == 1) {
        return in.lvcc_mv * 9 / 10;
    }
    return 0;
}

void Serdes30Macro::finish_adc_locked(unsigned adc) {
    const AdcFields &f = FieldsOf(adc);
    const unsigned lane = LaneOf(adc);
    if (field_locked(f.pwrdb, lane) != 1 || field_locked(f.rstb, lane) != 1) {
        return;  // powered down or reset again before the end
    }
    // Each decimation step doubles the resolution. At 400 mV and factor 2 there are 1024 steps,
    // giving code 512; at factor 4 a full-scale 800 mV would give 4096 and is held at 4095.
    const std::uint32_t steps = 256u << field_locked(f.decm, lane);
    const std::uint32_t code =
        std::min<std::uint32_t>(adc_input_mv_locked(adc) * steps / kAdcFullScaleMv, 0xFFF);
    set_field_locked(f.data, lane, code);
    // The comparator bit flips once per finished conversion, so completion shows as a change of
    // level even when the code repeats.
    set_field_locked(f.comp, lane, field_locked(f.comp, lane) ^ 1u);
}

// Clears the start bit, then measures a diamond-shaped eye whose opening shrinks linearly to
// nothing at its edge. Results are two signed nine-bit offsets, symmetric about zero.
void Serdes30Macro::finish_eye_scan_locked(unsigned lane) {
    set_field_locked(TQ7_EYESCANSTARTf, lane, 0);
    const Serdes30EyeShape &eye = lane_[lane].eye;
    const int middle = Signed9(field_locked(TQ7_DSSPARE3f, lane) & 0x1FFu);
    int r0 = 0;
    int r1 = 0;
    if ((field_locked(TQ7_EYESCANMODEf, lane) & 1u) == 0) {
        // Horizontal: the phase edges at the requested voltage.
        const int rel = std::abs(Signed9(field_locked(TQ7_MVOLOFSTf, lane)) - middle);
        // With height 100, width 40 and an offset 25 from the middle, w is 40 * 75 / 100 = 30.
        // Outside the eye, or with no height, both edges are 0 and the division is skipped.
        const int w = eye.height > 0 && rel < eye.height ? eye.width * (eye.height - rel) / eye.height : 0;
        r0 = -w;
        r1 = w;
    } else {
        // Vertical: the voltage edges at the requested phase.
        const int rel = std::abs(Signed9(field_locked(TQ7_MPHSOFSTf, lane)));
        const int h = eye.width > 0 && rel < eye.width ? eye.height * (eye.width - rel) / eye.width : 0;
        r0 = -h;
        r1 = h;
    }
    set_field_locked(TQ7_EMRESULT0f, lane, Code9(r0));
    set_field_locked(TQ7_EMRESULT1f, lane, Code9(r1));
}

// Codes run in half-degree steps with 466 at -40 °C, so 25 °C gives 65 * 2 + 466 = 596. Any other
// task selection leaves the reading as it was.
void Serdes30Macro::finish_cs_task_test_locked(std::uint32_t task_sel) {
    if (task_sel == 0 && field_locked(TQ7_DPMDETTASKSELf) == 1) {
        set_field_locked(TQ7_TEMPRDf, 0,
                         static_cast<std::uint32_t>((temperature_c_ + 40) * 2 + 466) & 0x3FFu);
    }
}

// Matters only outside loopback. A negative pattern matches no checker setting, so the checker
// then reports a saturated count.
void Serdes30Macro::set_far_end_prbs(unsigned lane, int pattern) {
    std::lock_guard<std::mutex> g(mutex_);
    lane_.at(lane).far_end_prbs = pattern;
}

// Counts add up until a read with a matching pattern reports and clears them. An index outside
// lane_ throws std::out_of_range.
void Serdes30Macro::inject_prbs_errors(unsigned lane, std::uint32_t count) {
    std::lock_guard<std::mutex> g(mutex_);
    lane_.at(lane).prbs_errors += count;
}

void Serdes30Macro::set_eye_shape(unsigned lane, Serdes30EyeShape shape) {
    std::lock_guard<std::mutex> g(mutex_);
    lane_.at(lane).eye = shape;
}

void Serdes30Macro::set_temperature(int celsius) {
    std::lock_guard<std::mutex> g(mutex_);
    temperature_c_ = celsius;
}

// The voltages are sampled when a conversion finishes, so a change made during one affects its
// result.
void Serdes30Macro::set_adc_inputs(const Serdes30AdcInputs &inputs) {
    std::lock_guard<std::mutex> g(mutex_);
    adc_inputs_ = inputs;
}

}  // namespace sim
