// The macro's measurement circuits: the three kinds of converter, the DPM sensor sequence and the
// supply voltages the running firmware reports (kept in its lane records, serdes16_records.cpp).
#include "serdes16_fields.h"
#include "sim/serdes16_macro.h"

namespace sim {

using namespace serdes16_fields;

namespace {

// A converter's reset and the status and data fields its release updates.
struct AdcDesc {
    Serdes16Adc adc;
    u32 rstb, status, data;
};
constexpr AdcDesc kAdcs[] = {
    {Serdes16Adc::kCs, TQ5_ADCRSTBf, TQ5_CSDFCOMPSTATUSf, TQ5_CSDFDATAf},
    {Serdes16Adc::kSs, TQ5_SSADCRSTBf, TQ5_SSDFCOMPSTATUSf, TQ5_SSDFDATAf},
    {Serdes16Adc::kDs, TQ5_DSADCRSTBf, TQ5_DSDFCOMPSTATUSf, TQ5_DSDFDATAf},
};

}  // namespace

// Picks the code a conversion would deliver now. The lane matters for the kDs converters alone and
// is used as an unchecked index, so callers must pass an existing lane.
std::uint16_t Serdes16Macro::adc_input_locked(Serdes16Adc adc, unsigned lane) const {
    switch (adc) {
        case Serdes16Adc::kCs:
            return sensors_.cs_code;
        case Serdes16Adc::kDs:
            return sensors_.ds_code[lane];
        case Serdes16Adc::kSs:
            break;
    }
    const std::uint16_t det = regs_[Addr(TQ5_MOSDETENf) / 2];
    const std::uint16_t sel = Get(regs_[Addr(TQ5_SSADCINPUTSELf) / 2], TQ5_SSADCINPUTSELf);
    // The MOS detector replaces the shared sensor's own code only while it is enabled and the
    // input select is 1 (P codes) or 2 (N codes). Any other select value falls through to ss_code.
    if (Bit(det, TQ5_MOSDETENf) && (sel == 1 || sel == 2)) {
        const unsigned type = Bit(det, TQ5_MOSDETMOSTYPESELf) ? 1 : 0;
        return sel == 1 ? sensors_.mos_p[type] : sensors_.mos_n[type];
    }
    return sensors_.ss_code;
}

// Reacts to edges between the register's value before and after a write, so writing the same value
// again starts nothing.
void Serdes16Macro::sensors_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after) {
    for (const AdcDesc &a : kAdcs) {
        const bool per_lane = a.adc == Serdes16Adc::kDs;
        // The kDs converters repeat once per lane, so their address is tested by its offset within
        // a lane stride. The range tests come first because the unsigned subtraction would wrap
        // for an address below kLaneBase.
        if (per_lane ? (addr < kLaneBase || addr >= kLaneBase + kLanes * kLaneStride ||
                        (addr - kLaneBase) % kLaneStride != Addr(a.rstb) - kLaneBase)
                     : addr != Addr(a.rstb)) {
            continue;
        }
        // A conversion runs only when the reset bit goes from 0 to 1, and it completes within the
        // same write.
        if (Bit(before, a.rstb) || !Bit(after, a.rstb)) {
            continue;
        }
        const unsigned lane = per_lane ? (addr - kLaneBase) / kLaneStride : 0;
        const std::uint32_t at = Addr(a.status) + (per_lane ? lane * kLaneStride : 0);
        std::uint16_t v = regs_[at / 2];
        // The status bit flips with each conversion instead of being set, so a reader must compare
        // it with the value seen before the release. Data goes into the same word, so both change
        // in one store.
        v = Put(v, a.status, !Bit(v, a.status));
        regs_[at / 2] = Set(v, a.data, adc_input_locked(a.adc, lane));
    }
    if (addr == Addr(TQ5_CSTOPFSM_CAL_STARTf) && !Bit(before, TQ5_CSTOPFSM_CAL_STARTf) &&
        Bit(after, TQ5_CSTOPFSM_CAL_STARTf)) {
        // A start while a sequence is still running pushes its end back by a full dpm time.
        sensors_.dpm_busy = true;
        sensors_.dpm_done_at = vclock::Clock::instance().now() + timing_.dpm;
        const std::uint32_t done = Addr(TQ5_CSTOPFSM_CAL_DONEf) / 2;
        regs_[done] = Put(regs_[done], TQ5_CSTOPFSM_CAL_DONEf, false);
    }
}

// Time only takes effect when this is called: the first call at or after dpm_done_at finishes the
// sequence, and later calls do nothing until another start.
void Serdes16Macro::step_sensors_locked() {
    if (!sensors_.dpm_busy || vclock::Clock::instance().now() < sensors_.dpm_done_at) {
        return;
    }
    sensors_.dpm_busy = false;
    const std::uint32_t start = Addr(TQ5_CSTOPFSM_CAL_STARTf) / 2;
    const std::uint32_t done = Addr(TQ5_CSTOPFSM_CAL_DONEf) / 2;
    const std::uint32_t temp = Addr(TQ5_TEMPRDf) / 2;
    regs_[start] = Put(regs_[start], TQ5_CSTOPFSM_CAL_STARTf, false);
    regs_[done] = Put(regs_[done], TQ5_CSTOPFSM_CAL_DONEf, true);
    // Two codes per degree with 466 at -40 C, so 25 C gives 466 + 2 * 65 = 596. The temperature
    // used is the one set when the sequence finishes, not when it started.
    regs_[temp] =
        Set(regs_[temp], TQ5_TEMPRDf, static_cast<std::uint16_t>(466 + 2 * (sensors_.temperature + 40)));
}

// The code shows up in the registers at the next release of that converter's reset. The lane is
// ignored for kCs and kSs.
void Serdes16Macro::set_adc_code(Serdes16Adc adc, unsigned lane, std::uint16_t code) {
    std::lock_guard<std::mutex> g(mutex_);
    if (adc == Serdes16Adc::kCs) {
        sensors_.cs_code = code;
    } else if (adc == Serdes16Adc::kSs) {
        sensors_.ss_code = code;
    } else {
        sensors_.ds_code.at(lane) = code;
    }
}

// mos_type is the value of the TQ5_MOSDETMOSTYPESELf bit these codes answer to, 0 or 1.
void Serdes16Macro::set_mos_codes(unsigned mos_type, std::uint16_t p_code, std::uint16_t n_code) {
    std::lock_guard<std::mutex> g(mutex_);
    sensors_.mos_p.at(mos_type) = p_code;
    sensors_.mos_n.at(mos_type) = n_code;
}

void Serdes16Macro::set_die_temperature(int celsius) {
    std::lock_guard<std::mutex> g(mutex_);
    sensors_.temperature = celsius;
}

void Serdes16Macro::set_supply_mv(unsigned lane, std::uint16_t hvcc, std::uint16_t lvcc) {
    std::lock_guard<std::mutex> g(mutex_);
    sensors_.hvcc_mv.at(lane) = hvcc;
    sensors_.lvcc_mv.at(lane) = lvcc;
    // Without running firmware the voltages are only stored and the reported records stay as they
    // were.
    if (firmware_running_locked()) {
        write_supplies_locked();
    }
}

}  // namespace sim
