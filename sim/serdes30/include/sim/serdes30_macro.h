// A 30G-class SerDes macro behind its 512 KiB SerDes window.
//
// Bus face: 16-bit registers; register address A sits at byte offset 2A and is reached with one
// 32-bit access (the upper half reads 0, writes of it are dropped). Reset values come from the
// driver's field map. Status bits (power-sequencer done flags, MCU error flags and addresses, the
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
//   DFE adaptation done while DFE is enabled and loss of signal from the lane's input.
//
// Test face: settle times, silent sequencers or firmware, injected ECC/parity errors (the firmware
// halts), the lane's input signal, register peek/poke without side effects, and the access log.
#ifndef SIM_SERDES30_MACRO_H
#define SIM_SERDES30_MACRO_H

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hwbus/bus.h"
#include "vclock/clock.h"

namespace sim {

struct Serdes30Timing {
    vclock::Nanos cs_settle = 3 * vclock::kMs;    // PWRDB pin high to clock-slice done
    vclock::Nanos pll_settle = 20 * vclock::kUs;  // clock-slice done dip on a PLL power change
    vclock::Nanos lane_settle = 10 * vclock::kUs; // lane power sequencer
    vclock::Nanos fw_ack = 50 * vclock::kUs;      // firmware acknowledges a soft reset
    vclock::Nanos ctle = 20 * vclock::kMs;        // CTLE adaptation
};

enum class Serdes30Firmware { None, Calib, Adapt };

class Serdes30Macro : public hwbus::Device {
public:
    static constexpr unsigned kLanes = 8;

    Serdes30Macro(std::string name, unsigned lanes, std::uint16_t cs_digital_version);

    // Bus face.
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    // The SoC pins of the macro (bit 0 of the pin words in the configuration window).
    void set_pwrdb_pin(bool high);
    void set_grstb_pin(bool high);

    // Test face.
    void set_timing(const Serdes30Timing &timing);
    void set_cs_sequencer_silent(bool silent);
    void set_lane_sequencer_silent(bool silent);
    void set_firmware_silent(bool silent);
    void set_cs_digital_version(std::uint16_t version);
    void inject_ram_ecc_error(std::uint16_t addr);
    void inject_rom_parity_error(std::uint16_t addr);
    void set_lane_signal(unsigned lane, bool present);
    Serdes30Firmware firmware();  // what the MCU runs now
    std::uint16_t peek(std::uint32_t reg_addr);
    void poke(std::uint32_t reg_addr, std::uint16_t value);
    // Accesses in order; addr is the register address, value the 16-bit register value.
    std::vector<hwbus::Access> log();
    void clear_log();
    void set_log_enabled(bool enabled);

    const std::string &name() const { return name_; }

private:
    struct Lane {
        vclock::Nanos pwr_done_at = 0;
        vclock::Nanos soft_reset_since = 0;
        vclock::Nanos ctle_since = 0;
        bool signal = true;
    };

    std::uint16_t read_locked(std::uint32_t addr);
    void write_locked(std::uint32_t addr, std::uint16_t value);
    void reset_locked();
    void release_mcu_locked();
    void step_firmware_locked();
    void lane_api_write_locked(unsigned lane, std::uint16_t before, std::uint16_t after);
    void power_fields_written_locked(std::uint32_t addr, std::uint16_t before, std::uint16_t after);
    bool cs_done_locked() const;
    bool firmware_running_locked() const;
    void ram_store_locked(std::uint32_t addr, std::uint16_t value);

    std::string name_;
    unsigned lanes_;
    std::uint16_t cs_version_;
    std::mutex mutex_;
    std::vector<std::uint16_t> regs_;   // by register address / 2
    std::vector<std::uint16_t> reset_;
    std::array<Lane, kLanes> lane_{};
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
    bool log_enabled_ = true;
    std::vector<hwbus::Access> log_;
};

}  // namespace sim

#endif
