// A 30G-class SerDes macro behind its 512 KiB SerDes window.
//
// Bus face: the shared SerDes window (sim/serdes_window.h). Reset values come from the driver's
// field map. Status bits (power-sequencer done flags, MCU error flags and addresses, the
// clock slice's digital version) are not writable; the MCU error flags clear when 0 is written.
// MCU RAM (0x18000 to 0x1FFFE) is one store: images, API words and the firmware's answers.
//
// Behaviour:
// - the SoC's GRSTB pin low resets every register but MCU RAM and holds them (writes are dropped);
// - the clock slice's power-sequencer done flag rises a settle time after the PWRDB pin goes high
//   and dips for a while on a PLL power change (mirrored in CSSPARE1 bit 0 on a clock slice of
//   digital version 1); a lane's DSPWRSQDONE drops on any change of its power fields and returns;
// - the firmware acts only while MCURSTB is 1. At release it identifies the image in RAM by its
//   version text and a check kept as the words are written; an unknown or partly written image
//   answers nothing. Either image acknowledges a lane's soft reset; the adaptation image runs CTLE
//   on an enabled lane out of soft reset (done after a while, cleared by a soft reset), reports
//   DFE adaptation done while DFE is enabled and loss of signal from the lane's input;
// - the calibration image, at its release, clears TOP_FSM_DONE and takes the requests present then
//   (CS_CALIB_EN with the CSAPI_CSR3 bypasses, each lane's DS_CALIB_EN); it sets the flag once every
//   task is done. A PLL's VCO calibration finishes whether or not a lock follows; a lane task waits
//   for a powered lane on a locked PLL. The adaptation image answers a lane's DS_CALIB_EN (soft
//   reset released) with DS_CALIB_DONE_STATUS, cleared with the request;
// - a PLL locks when macro and PLL are powered and its VCO, from the dividers and the board clock
//   it selects, is in band and was calibrated at that frequency (by firmware or by the clock
//   slice's own calibration machine, CSTOPFSM_CAL_START with a VCO task selected);
// - CSTOPFSM_CAL_START runs a task and raises CSTOPFSM_CAL_DONE; the start bit stays up while the
//   DPM fine-tune runs in the background. CS_LLD_START measures the VCO position of the PLL
//   LCVCOCALSEL names against the calibrated one and raises CS_LLD_DONE with a signed difference;
// - a powered transmitter's TXDRVSWCTRL pulse drops TXTAPMAPDONE until the taps are mapped;
// - test hardware (serdes30_test_hw.cpp): the PRBS checker compares what reaches it (its own
//   generator through a loopback, or a far-end pattern) and counts injected errors in PRBSERR,
//   PRBSCNTEXP and PRBSCNT, cleared by reading the word; SIGDETLOS follows the lane's signal; the eye
//   monitor is ready once powered and coarse-aligned and a scan clears EYESCANSTART after a scan time
//   with 9-bit results from the lane's eye shape; releasing an ADC's reset flips its comparator
//   after a conversion time with DFDATA from the routed voltage scaled by the decimation; task 0
//   with DPMDETTASKSEL 1 measures the temperature into TEMPRD; the adaptation image keeps each
//   lane's DS_TOP_FSM_API code and reports adaptation done while DFE is paused.
//
// Test face: settle times, silent sequencers or firmware, injected ECC/parity errors (the firmware
// halts), the lane's input signal, board clocks, scripted lock-detector errors and DPM
// temperature readings, register peek/poke without side effects, and the access log.
#ifndef SIM_SERDES30_MACRO_H
#define SIM_SERDES30_MACRO_H

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hwbus/bus.h"
#include "sim/serdes_window.h"
#include "vclock/clock.h"

namespace sim {

struct Serdes30Timing {
    vclock::Nanos cs_settle = 500 * vclock::kUs;   // PWRDB pin high to clock-slice done
    vclock::Nanos pll_settle = 20 * vclock::kUs;   // clock-slice done dip on a PLL power change
    vclock::Nanos lane_settle = 10 * vclock::kUs;  // lane power sequencer
    vclock::Nanos fw_ack = 50 * vclock::kUs;       // firmware acknowledges a soft reset
    vclock::Nanos ctle = 20 * vclock::kMs;         // CTLE adaptation
    vclock::Nanos fw_calib = 2 * vclock::kMs;      // calibration image: one release's work list
    vclock::Nanos lane_calib = 500 * vclock::kUs;  // adaptation image: a lane re-calibration
    vclock::Nanos cs_task = 200 * vclock::kUs;     // clock-slice top-FSM task
    vclock::Nanos lld = 20 * vclock::kUs;          // lock-detector measurement
    vclock::Nanos tap_map = 4 * vclock::kUs;       // TX FIR tap mapping
    vclock::Nanos eye_scan = 200 * vclock::kUs;    // one eye-monitor scan
    vclock::Nanos adc_conv = 20 * vclock::kUs;     // one ADC conversion
};

// What a lane's eye monitor finds: the eye's half height in voltage-offset steps around the middle
// and its half width in phase steps; the opening narrows linearly toward the corners.
struct Serdes30EyeShape {
    int height = 60;
    int width = 20;
};

// Voltages the analog test bus can route to the ADCs, millivolts.
struct Serdes30AdcInputs {
    std::uint32_t hvcc_mv = 900;
    std::uint32_t lvcc_mv = 800;
    std::uint32_t cs_pmos_mv = 322;  // clock-slice corner oscillators
    std::uint32_t cs_nmos_mv = 276;
    std::uint32_t ss_pmos_mv = 320;  // shared-sensor corner transistors
    std::uint32_t ss_nmos_mv = 280;
};

// VCO band of the clock slice's LC oscillators, kHz.
constexpr std::uint32_t kSerdes30VcoMinKhz = 12000000;
constexpr std::uint32_t kSerdes30VcoMaxKhz = 16000000;

enum class Serdes30Firmware { None, Calib, Adapt };

class Serdes30Macro : public SerdesWindow {
  public:
    static constexpr unsigned kLanes = 8;

    Serdes30Macro(std::string name, unsigned lanes, std::uint16_t cs_digital_version);

    // The SoC pins of the macro (bit 0 of the pin words in the configuration window).
    void set_pwrdb_pin(bool high);
    void set_grstb_pin(bool high);

    // Test face.
    void set_timing(const Serdes30Timing &timing);
    void set_cs_sequencer_silent(bool silent);
    void set_lane_sequencer_silent(bool silent);
    void set_firmware_silent(bool silent);
    void set_cs_digital_version(std::uint16_t version);
    // A slow lock: the PLL's out-of-lock flag stays up this long after its VCO calibration.
    void set_pll_lock_delay(unsigned pll, vclock::Nanos delay);
    void inject_ram_ecc_error(std::uint16_t addr);
    void inject_rom_parity_error(std::uint16_t addr);
    void set_lane_signal(unsigned lane, bool present);
    // Board reference clocks 0 and 1 in kHz.
    void set_board_clocks(std::uint32_t refclk0_khz, std::uint32_t refclk1_khz);
    // Results of the next lock-detector measurements started, in order, before the computed ones
    // (signed: positive means the VCO sits above its calibrated position).
    void script_lld_errors(std::vector<int> errors);
    // DPMTEMPERATURE readings taken in order; the last one stays.
    void script_dpm_temperature(std::vector<std::uint8_t> codes);
    // Test hardware: a PRBS pattern code (0 PRBS7 .. 8 user-defined) arriving from the far end, or
    // -1 for none; errors the lane's checker sees next; eye shape; die temperature; ADC inputs.
    void set_far_end_prbs(unsigned lane, int pattern);
    void inject_prbs_errors(unsigned lane, std::uint32_t count);
    void set_eye_shape(unsigned lane, Serdes30EyeShape shape);
    void set_temperature(int celsius);
    void set_adc_inputs(const Serdes30AdcInputs &inputs);
    std::uint32_t vco_khz(unsigned pll);  // from the dividers and the selected board clock
    bool pll_locked(unsigned pll);
    bool vco_calibrated(unsigned pll);
    Serdes30Firmware firmware();  // what the MCU runs now
    std::uint16_t peek(std::uint32_t reg_addr);
    void poke(std::uint32_t reg_addr, std::uint16_t value);

  private:
    struct Lane {
        vclock::Nanos pwr_done_at = 0;
        vclock::Nanos soft_reset_since = 0;
        vclock::Nanos ctle_since = 0;
        bool signal = true;
        vclock::Nanos calib_since = 0;  // DS_CALIB_EN with soft reset released, adaptation image
        vclock::Nanos tap_map_at = 0;
        bool tap_map_pending = false;
        bool dfe_paused = false;  // DFE enable cleared while out of soft reset
        int far_end_prbs = -1;
        std::uint32_t prbs_errors = 0;
        Serdes30EyeShape eye;
        bool eye_aligned = false;
        bool eye_pending = false;
        vclock::Nanos eye_done_at = 0;
    };
    // An ADC conversion in flight: lanes' data-slice ADCs 0 to 7, the clock slice's 8, the shared
    // sensors' 9.
    struct AdcState {
        bool pending = false;
        vclock::Nanos done_at = 0;
    };
    struct Pll {
        std::uint32_t calibrated_vco = 0;  // 0: not calibrated since power-up
        vclock::Nanos calibrated_at = 0;
    };
    // The calibration image's work list, taken at its release.
    struct CalibJob {
        bool active = false;
        vclock::Nanos done_at = 0;
        bool cs = false;
        std::uint16_t cs_bypass = 0;
        std::uint8_t lanes = 0;  // lanes still to calibrate
    };

    // What a bus access reaches (SerdesWindow); each takes the model's lock.
    std::uint16_t read_register(std::uint32_t addr) override;
    void write_register(std::uint32_t addr, std::uint16_t value) override;
    std::uint16_t read_locked(std::uint32_t addr);
    void write_locked(std::uint32_t addr, std::uint16_t value);
    void reset_locked();
    void release_mcu_locked();
    void step_firmware_locked();
    void lane_api_write_locked(unsigned lane, std::uint16_t before, std::uint16_t after);
    void store_top_state_locked(unsigned lane, std::uint16_t w0, std::uint16_t w14);
    void power_fields_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after);
    bool cs_done_locked() const;
    bool firmware_running_locked() const;
    void ram_store_locked(std::uint32_t addr, std::uint16_t value);
    // Calibration behaviour (serdes30_calib.cpp).
    std::uint32_t field_locked(std::uint32_t id, unsigned lane = 0) const;
    void set_field_locked(std::uint32_t id, unsigned lane, std::uint32_t value);
    std::uint32_t vco_khz_locked(unsigned pll) const;
    bool pll_locked_locked(unsigned pll) const;
    bool lane_ready_locked(unsigned lane) const;
    void calibrate_vco_locked(unsigned pll);
    void start_calib_job_locked();
    void step_calib_job_locked();
    void step_clock_slice_locked();
    std::uint16_t calib_read_locked(std::uint32_t addr, std::uint16_t v);
    void calib_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after);
    void reset_calib_locked();
    // Test hardware (serdes30_test_hw.cpp).
    std::uint16_t test_read_locked(std::uint32_t addr, std::uint16_t v);
    void test_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after);
    void step_test_locked();
    void finish_cs_task_test_locked(std::uint32_t task_sel);
    void finish_adc_locked(unsigned adc);
    void finish_eye_scan_locked(unsigned lane);
    std::uint32_t adc_input_mv_locked(unsigned adc) const;
    bool loopback_locked(unsigned lane) const;
    std::uint16_t prbs_word_locked(unsigned lane);

    unsigned lanes_;
    std::uint16_t cs_version_;
    std::mutex mutex_;
    std::vector<std::uint16_t> regs_;  // by register address / 2
    std::vector<std::uint16_t> reset_;
    std::array<Lane, kLanes> lane_{};
    std::array<Pll, 2> pll_{};
    std::array<vclock::Nanos, 2> lock_delay_{};  // test face, kept over resets
    CalibJob job_;
    std::array<std::uint32_t, 2> board_khz_{100000, 100000};
    std::vector<int> lld_script_;
    std::vector<std::uint8_t> dpm_script_;
    std::array<AdcState, kLanes + 2> adc_{};
    unsigned test_pending_ = 0;  // eye scans and conversions in flight
    int temperature_c_ = 25;
    Serdes30AdcInputs adc_inputs_;
    vclock::Nanos cs_task_done_at_ = 0;
    bool cs_task_pending_ = false;
    vclock::Nanos lld_done_at_ = 0;
    bool lld_pending_ = false;
    bool lld_scripted_ = false;
    int lld_scripted_value_ = 0;
    Serdes30Timing timing_;
    bool pwrdb_ = false;
    bool grstb_ = false;
    vclock::Nanos cs_done_at_ = 0;
    bool cs_silent_ = false;
    bool lane_silent_ = false;
    bool fw_silent_ = false;
    bool halted_ = false;
    Serdes30Firmware fw_ = Serdes30Firmware::None;
    std::uint32_t ram_check_ = 0;
};

}  // namespace sim

#endif
