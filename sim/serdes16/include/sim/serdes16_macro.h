// A 16G-class SerDes macro behind its 512 KiB SerDes window.
//
// Bus face: 16-bit registers; register address A sits at byte offset 2A and is reached with one
// 32-bit access (the upper half reads 0, writes of it are dropped). Reset values come from the
// driver's field map. Status bits (power-sequencer flags, PLL lock, tap-map done, loss of signal)
// are the model's and cannot be written; the MCU error flags only clear where 0 is written.
// MCU RAM (0x18000 to 0x1FFFE) is one store: the image, and at its top the firmware API words.
//
// Behaviour:
// - GRSTB pin low: every register at its reset value, MCU RAM cleared, writes dropped;
// - PWRDB pin low: nothing powers up and the firmware does not run;
// - an LRSTB pin bit falling puts that lane's registers back to reset;
// - CS_FSM_PWR_SEQ_DONE falls on a PLL power change or a PWRDB pin change and is back a settle
//   time later;
// - the lane sequencer: ALL_PWRSEQ_DONE while idle; a change of DSPWRDNB, RXTXPWRDNB, RXPWRDB or
//   TXPWRDB raises its done flag a settle time later, but only with that block's regulator
//   bleeders off (else the sequence never ends);
// - TXTAPMAPDONE a while after TXDRVSWCTRL goes 0 to 1; PLLs read out of lock unless a test
//   locks them; SIGDET_LOS follows the lane's line signal;
// - the firmware runs only while MCURSTB is 1, the macro powered, and MCU RAM holds the known
//   version text: it answers clock-slice and lane calibration, soft reset and adaptation requests
//   in the API words, each a while after the request.
//
// Test face: timing, silent firmware or clock-slice sequencer, a stuck lane sequencer, PLL lock,
// the lane's line signal, injected MCU memory errors, peek/poke without side effects, access log.
#ifndef SIM_SERDES16_MACRO_H
#define SIM_SERDES16_MACRO_H

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hwbus/bus.h"
#include "vclock/clock.h"

namespace sim {

struct Serdes16Timing {
    vclock::Nanos cs_settle = 20 * vclock::kUs;    // CS_FSM_PWR_SEQ_DONE back after a change
    vclock::Nanos lane_settle = 50 * vclock::kUs;  // lane power sequencer
    vclock::Nanos tap_map = 20 * vclock::kUs;      // TXTAPMAPDONE after TXDRVSWCTRL rises
    vclock::Nanos fw_calib = 2 * vclock::kMs;      // firmware clock-slice and lane calibration
    vclock::Nanos fw_ack = 50 * vclock::kUs;       // firmware acknowledges a soft reset
    vclock::Nanos ctle = 20 * vclock::kMs;         // CTLE adaptation
};

class Serdes16Macro : public hwbus::Device {
public:
    static constexpr unsigned kLanes = 8;

    Serdes16Macro(std::string name, unsigned lanes);

    // Bus face.
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    // The SoC pins of the macro.
    void set_pwrdb_pin(bool high);
    void set_grstb_pin(bool high);
    void set_lrstb_pins(std::uint32_t bits);  // bit n: lane n out of reset

    // Test face.
    void set_timing(const Serdes16Timing &timing);
    void set_firmware_silent(bool silent);
    void set_cs_sequencer_silent(bool silent);
    void set_lane_sequencer_stuck(bool stuck);
    void set_pll_locked(unsigned pll, bool locked);
    void set_lane_signal(unsigned lane, bool present);
    void inject_ram_ecc_error();
    bool firmware_running();
    std::uint16_t peek(std::uint32_t reg_addr);
    void poke(std::uint32_t reg_addr, std::uint16_t value);
    // Accesses in order; addr is the register address, value the 16-bit register value.
    std::vector<hwbus::Access> log();
    void clear_log();
    void set_log_enabled(bool enabled);

    const std::string &name() const { return name_; }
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
    };
    struct LaneFw {
        Request calib, soft_reset, ctle;
    };

    std::uint16_t read_locked(std::uint32_t addr);
    void write_locked(std::uint32_t addr, std::uint16_t value);
    void reset_locked();
    void reset_lane_locked(unsigned lane);
    void ram_written_locked(std::uint32_t addr);
    void release_mcu_locked();
    void step_firmware_locked();
    void lane_written_locked(unsigned lane, std::uint32_t lane0_addr, std::uint16_t before, std::uint16_t after);
    void start_sequence_locked(unsigned lane, Block b, bool up);
    std::uint16_t lane_status_locked(unsigned lane, std::uint32_t lane0_addr, std::uint16_t v);
    bool firmware_running_locked() const;
    void track_requests_locked(vclock::Nanos now);

    std::string name_;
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
    bool log_enabled_ = true;
    std::vector<hwbus::Access> log_;
};

}  // namespace sim

#endif
