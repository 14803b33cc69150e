// A 16G-class SerDes macro behind its 512 KiB SerDes window.
//
// Bus face: the shared SerDes window (sim/serdes_window.h). Reset values come from the driver's
// field map. Status bits (power-sequencer flags, PLL lock, tap-map done, loss of signal)
// are the model's and cannot be written; the MCU error flags only clear where 0 is written.
// MCU RAM (0x18000 to 0x1FFFE) is one store: the image, and at its top the firmware API words.
//
// Behaviour:
// - GRSTB pin low: every register at its reset value, MCU RAM cleared, writes dropped;
// - PWRDB pin low: nothing powers up and the firmware does not run;
// - an LRSTB pin bit falling puts that lane's registers back to reset, all but its power controls
//   DSPWRDNB and RXTXPWRDNB (the pulse neither powers a lane up nor down);
// - CS_FSM_PWR_SEQ_DONE falls on a PLL power change or a PWRDB pin change and is back a settle
//   time later;
// - the lane sequencer: ALL_PWRSEQ_DONE while idle; a change of DSPWRDNB, RXTXPWRDNB, RXPWRDB or
//   TXPWRDB raises its done flag a settle time later, but only with that block's regulator
//   bleeders off (else the sequence never ends);
// - TXTAPMAPDONE a while after TXDRVSWCTRL goes 0 to 1; PLLs read out of lock unless a test
//   locks them; SIGDET_LOS follows the lane's line signal;
// - the firmware runs only while MCURSTB is 1, the macro powered, and MCU RAM holds the known
//   version text: it answers clock-slice and lane calibration, soft reset and adaptation requests
//   in the API words, each a while after the request:
//   - clock-slice calibration (CS_CALIB_EN_API) recalibrates each PLL whose VCO calibration is not
//     bypassed in CSAPI_CSR1: out of lock meanwhile, locked at the end when powered with its dividers
//     putting its VCO (refclk x Nb x NA x KA / (10 x REFDIV)) in band; then TOP_FSM_DONE_API;
//   - lane calibration (DS_CALIB_EN_API) clears DS_CALIB_STATUS_API and sets it when the lane is
//     out of soft reset, powered (DSPWRDNB and RXTXPWRDNB) and its spine PLL locked;
//   - DS_SOFT_RESET_API 1 stops the lane's tasks and acknowledges in DS_SOFT_RESET_STATUS_API; 0
//     clears the acknowledgement and the firmware rereads the lane's request words;
//   - DS_CTLE_EN_API runs CTLE to CTLE_DONE_STATUS_API, DS_DFE_EN_API then runs DFE; DS_TOP_FSM_API
//     shows the lane's task. The adapted CTLE and DFE values are not the firmware's to change;
//   - while running it keeps each lane's supply voltages in MCU RAM (big-endian words at
//     0x1FCFC + 28 x lane, then the low supply; 1200 and 900 mV unless a test sets them);
//   - it measures the lane's eye (closed without a signal, power or a locked spine PLL) when CTLE
//     is done and when the adaptation ends (DFE running, out of soft reset, CTLE done or not
//     asked for). The lane record at 0x1FCE8 + 28 x lane then holds the half openings after CTLE
//     (+2, +4) and after the adaptation (+6, +8), the data level (+0 high byte), the edge points
//     (+0xE high byte left, +0x10 right and down, +0x12 up; signed) and the eye's error count
//     (+0x18, big-endian, all ones for a closed eye);
//   - the PCIe link log keeps six big-endian words a lane at 0x1FC56 + 12 x lane (Serdes16LinkLog),
//     counting from the image load (its data area is zero in the image);
// - a converter's reset release (ADCRSTB, SSADCRSTB, DSADCRSTB 0 to 1) flips its comparator status
//   and puts the selected input's code in its data field (the shared-sensor converter reads the
//   MOS detector's P code with SSADCINPUTSEL 1 and its N code with 2 while MOSDETEN is set);
// - the PRBS checker compares with its own generator in a TX-to-RX loopback (parallel or serial)
//   and with the line otherwise (a signal without a pattern: every bit a mismatch); the error
//   register DS_RX_CSR18 counts mismatches as an 11-bit mantissa and 4-bit exponent and clears
//   on read;
// - the RX-to-TX alignment: a TX_PA_STATUS_CLR pulse raises TX_PHASE_ALIGN_DONE, TXPHSWRITE
//   clears itself, and with SSCDR_RX2TXLPBK_VLD the transmitter phase TXPHSVAL follows the
//   receiver's as 2 x ((EPHASE_SSC + 16) mod 64);
// - the eye monitor: EMREADY while powered (EYEMONPWRDB) and idle; EYESCANSTART starts a scan
//   and clears itself when it ends; EYECOR0/1 (8-bit two's complement) then hold the eye's edges:
//   in a vertical mode (odd EYESCANMODE) the low and top edge at the phase MPHSOFST, in a
//   horizontal mode the left and right edge at the voltage MVOLOFST, of a diamond-shaped eye per
//   lane (40 by 24 unless a test sets it; a test can also script the corners of the next scans);
//   on a lane powered down both edges are 0;
// - the firmware: DS_DFE_EN_API 1 to 0 ends the lane's adaptation (DS_ADAPT_DONE_STATUS_API);
// - CSTOPFSM_CAL_START 0 to 1 runs the sensor sequence: a while later CSTOPFSM_CAL_DONE rises,
//   the start bit clears and TEMPRD holds 466 + 2 x (die temperature + 40), 596 at 25 C.
//
// Test face: timing, the VCO band, silent firmware or clock-slice sequencer, a withheld firmware
// answer, a stuck lane sequencer, forced PLL lock, the lane's line signal, injected MCU memory
// errors, peek/poke without side effects (the test face for adapted values), access log.
#ifndef SIM_SERDES16_MACRO_H
#define SIM_SERDES16_MACRO_H

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hwbus/bus.h"
#include "sim/serdes_window.h"
#include "vclock/clock.h"

namespace sim {

struct Serdes16Timing {
    vclock::Nanos cs_settle = 20 * vclock::kUs;    // CS_FSM_PWR_SEQ_DONE back after a change
    vclock::Nanos lane_settle = 50 * vclock::kUs;  // lane power sequencer
    vclock::Nanos tap_map = 20 * vclock::kUs;      // TXTAPMAPDONE after TXDRVSWCTRL rises
    vclock::Nanos fw_calib = 2 * vclock::kMs;      // firmware clock-slice and lane calibration
    vclock::Nanos fw_ack = 50 * vclock::kUs;       // firmware acknowledges a soft reset
    vclock::Nanos ctle = 20 * vclock::kMs;         // CTLE adaptation
    vclock::Nanos dpm = 100 * vclock::kUs;         // the DPM sensor sequence (CSTOPFSM)
    vclock::Nanos eye_scan = 20 * vclock::kUs;     // one eye-monitor scan
};

// The macro's converters: clock slice, shared sensors, and one per lane.
enum class Serdes16Adc { kCs, kSs, kDs };

// Firmware answers a test can withhold: the request is taken, the answer never comes.
enum class Serdes16Answer {
    kPllLock,       // index: PLL 0 or 1 never locks
    kTopFsmDone,    // TOP_FSM_DONE_API after clock-slice calibration
    kLaneCalib,     // index: lane; DS_CALIB_STATUS_API
    kSoftResetAck,  // index: lane; DS_SOFT_RESET_STATUS_API
    kCtleDone,      // index: lane; CTLE_DONE_STATUS_API
    kCount
};

// The words of a lane's PCIe link log in MCU RAM, in order.
enum class Serdes16LinkLog {
    kAdaptations,   // adaptations ended since the image was loaded
    kCalibrations,  // lane calibrations passed
    kSoftResets,    // soft resets acknowledged
    kSignalLost,    // adaptations that ended without a signal
    kUseMode,       // PMA_MODE at the last adaptation's end (0 PCIe)
    kRateMode,      // RXRATEMODE at the last adaptation's end
};

class Serdes16Macro : public SerdesWindow {
  public:
    static constexpr unsigned kLanes = 8;
    static constexpr std::uint32_t kRefClkKhz = 100000;  // both reference clocks

    Serdes16Macro(std::string name, unsigned lanes);

    // The SoC pins of the macro.
    void set_pwrdb_pin(bool high);
    void set_grstb_pin(bool high);
    void set_lrstb_pins(std::uint32_t bits);  // bit n: lane n out of reset

    // Lane power as the lanes' neighbours see it (a PCIe controller's link training): bit n when
    // lane n is powered (macro powered and out of global reset, DSPWRDNB and RXTXPWRDNB set).
    // The listener runs after a write or pin change that changed it, outside the model's lock.
    std::uint32_t powered_lanes();
    void on_lane_power(std::function<void()> listener);

    // Test face.
    void set_timing(const Serdes16Timing &timing);
    void set_firmware_silent(bool silent);
    void set_cs_sequencer_silent(bool silent);
    void set_lane_sequencer_stuck(bool stuck);
    // Forces a PLL's lock state as if calibration had (not) locked it.
    void set_pll_locked(unsigned pll, bool locked);
    void withhold(Serdes16Answer answer, unsigned index, bool on);
    void set_lane_signal(unsigned lane, bool present);
    void inject_ram_ecc_error();
    // Measurement circuits: a converter's input code (lane only for kDs), the MOS detector's codes
    // per MOS type, the die temperature, a lane's supplies as the firmware reports them.
    void set_adc_code(Serdes16Adc adc, unsigned lane, std::uint16_t code);
    void set_mos_codes(unsigned mos_type, std::uint16_t p_code, std::uint16_t n_code);
    void set_die_temperature(int celsius);
    void set_supply_mv(unsigned lane, std::uint16_t hvcc, std::uint16_t lvcc);
    // Pattern errors the checker counts at its next read; a lane whose transmitter never follows
    // the receiver's phase in the RX-to-TX loopback.
    void inject_prbs_errors(unsigned lane, std::uint32_t count);
    void set_rx2tx_never_aligns(unsigned lane, bool never);
    // The lane's eye: half height (voltage) and half width (phase); scripted corners of the next
    // scans, one pair per scan, before the shape answers again.
    void set_eye(unsigned lane, int half_height, int half_width);
    void script_eye_corners(unsigned lane, const std::vector<std::pair<int, int>> &corners);
    bool firmware_running();
    std::uint16_t peek(std::uint32_t reg_addr);
    void poke(std::uint32_t reg_addr, std::uint16_t value);
    unsigned lanes() const { return lanes_; }

  private:
    // One power block of a lane's sequencer.
    struct Seq {
        vclock::Nanos done_at = 0;
        bool up = false;
        bool busy = false;   // a sequence that has not finished (or never will)
        bool never = false;  // started with its bleeders on, or stuck
        bool done = false;   // the done flag of the last finished sequence
    };
    enum Block { kDs, kRxTx, kRx, kTx, kBlocks };
    struct Lane {
        std::array<Seq, kBlocks> seq{};
        vclock::Nanos tap_map_at = 0;
        bool signal = true;
    };
    // A firmware request bit and when it became effective.
    struct Request {
        vclock::Nanos since = 0;
        bool on = false;
        bool answered = false;
    };
    struct LaneFw {
        Request calib, soft_reset, ctle;
        bool dfe_on = false;
        bool dfe_stopped = false;  // DFE switched off: the adaptation is done
        bool reset_acked = false;  // this soft reset's acknowledgement is counted
        bool ctle_measured = false;
        bool adapted = false;  // this adaptation's end is recorded
    };
    struct EyeOpening {
        bool open = false;
        int half_height = 0;
        int half_width = 0;
    };

    std::uint32_t powered_lanes_locked() const;
    // Runs change under the lock, then the lane-power listener when the powered lanes changed.
    void changing_power(const std::function<void()> &change);
    // What a bus access reaches (SerdesWindow); each takes the model's lock.
    std::uint16_t read_register(std::uint32_t addr) override;
    void write_register(std::uint32_t addr, std::uint16_t value) override;
    std::uint16_t read_locked(std::uint32_t addr);
    void write_locked(std::uint32_t addr, std::uint16_t value);
    void reset_locked();
    void reset_lane_locked(unsigned lane);
    void ram_written_locked(std::uint32_t addr);
    void release_mcu_locked();
    void step_firmware_locked();
    void lane_written_locked(unsigned lane, std::uint32_t lane0_addr, std::uint16_t before,
                             std::uint16_t after);
    void start_sequence_locked(unsigned lane, Block b, bool up);
    std::uint16_t lane_status_locked(unsigned lane, std::uint32_t lane0_addr, std::uint16_t v);
    bool firmware_running_locked() const;
    void track_requests_locked(vclock::Nanos now);
    bool withheld_locked(Serdes16Answer answer, unsigned index) const;
    std::uint16_t field_locked(std::uint32_t field, unsigned lane) const;
    bool vco_in_band_locked(unsigned pll) const;
    bool lane_powered_locked(unsigned lane) const;
    bool lane_ready_locked(unsigned lane) const;
    bool pll_calibrates_locked(unsigned pll) const;
    void finish_cs_calib_locked();
    std::uint16_t lane_task_locked(unsigned lane, vclock::Nanos now) const;
    void sensors_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after);
    void step_sensors_locked();
    void write_supplies_locked();
    // The firmware's records in MCU RAM (serdes16_records.cpp).
    EyeOpening measure_eye_locked(unsigned lane) const;
    void count_locked(unsigned lane, Serdes16LinkLog word);
    void record_ctle_eye_locked(unsigned lane);
    void record_adaptation_locked(unsigned lane);
    std::uint16_t adc_input_locked(Serdes16Adc adc, unsigned lane) const;
    std::uint16_t lane_pattern_read_locked(unsigned lane, std::uint32_t lane0, std::uint16_t v);
    void lane_pattern_written_locked(unsigned lane, std::uint32_t lane0, std::uint16_t before,
                                     std::uint16_t after);
    std::uint16_t lane_reg_locked(unsigned lane, std::uint32_t field) const;

    std::uint16_t lane_eye_read_locked(unsigned lane, std::uint32_t lane0, std::uint16_t v);
    void lane_eye_written_locked(unsigned lane, std::uint32_t lane0, std::uint16_t before,
                                 std::uint16_t after);

    struct LaneEye {
        int half_height = 40;
        int half_width = 24;
        std::vector<std::pair<int, int>> script;
        bool scanning = false;
        vclock::Nanos done_at = 0;
    };
    struct LanePattern {
        std::uint32_t injected = 0;
        bool align_done = false;
        bool never_aligns = false;
    };

    struct Sensors {
        std::uint16_t cs_code = 0;
        std::uint16_t ss_code = 0;
        std::array<std::uint16_t, kLanes> ds_code{};
        std::array<std::uint16_t, 2> mos_p{411, 619};
        std::array<std::uint16_t, 2> mos_n{352, 543};
        int temperature = 25;
        bool dpm_busy = false;
        vclock::Nanos dpm_done_at = 0;
        std::array<std::uint16_t, kLanes> hvcc_mv{1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200};
        std::array<std::uint16_t, kLanes> lvcc_mv{900, 900, 900, 900, 900, 900, 900, 900};
    };

    unsigned lanes_;
    std::mutex mutex_;
    std::vector<std::uint16_t> regs_;  // by register address / 2
    std::vector<std::uint16_t> reset_;
    std::array<Lane, kLanes> lane_{};
    std::array<LaneFw, kLanes> lane_fw_{};
    Request cs_calib_;
    Serdes16Timing timing_;
    bool pwrdb_ = false;
    bool grstb_ = false;
    std::uint32_t lrstb_ = 0;
    vclock::Nanos cs_done_at_ = 0;
    bool cs_silent_ = false;
    bool lane_stuck_ = false;
    bool fw_silent_ = false;
    bool fw_known_ = false;
    std::array<bool, 2> pll_locked_{};
    std::uint64_t vco_low_khz_ = 10000000;
    std::uint64_t vco_high_khz_ = 17000000;
    std::array<std::uint32_t, static_cast<unsigned>(Serdes16Answer::kCount)> withheld_{};
    Sensors sensors_;
    std::array<LanePattern, kLanes> pattern_{};
    std::array<LaneEye, kLanes> eye_{};
    bool peeking_ = false;  // a test's look: reads change nothing
    std::function<void()> power_listener_;
};

}  // namespace sim

#endif
