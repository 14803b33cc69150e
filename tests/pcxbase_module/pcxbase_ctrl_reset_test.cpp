// Controller reset and de-reset of a root port against the controller model and the fake serlane:
// the registers written and their order, the idle waits, the SerDes lanes re-initialised, the TL
// clock rules and two de-resets of one core running at once.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

#include "pcie_ctrl_reset.h"
#include "pcie_lane_map.h"
#include "pcxbase_regs_fixture.h"
#include "serlane_fake.h"
#include "vclock/clock.h"

namespace {

constexpr std::uint64_t kB = sim::kPcieCtrlBase;  // chip 0
using namespace pcxbase_reg;
// Core 0's registers the reset writes, chip-relative (the model's peek and poke).
constexpr std::uint64_t kPortReset0 = sim::pcie_core_global(0) + kCorePortReset;
constexpr std::uint64_t kPortEn0 = sim::pcie_core_global(0) + kCorePortEn;
constexpr std::uint64_t kPhyReset0 = sim::pcie_core_global(0) + kCorePhyReset;
constexpr std::uint64_t kPcsSoftReset0 = sim::pcie_core_global(0) + kCorePcsSoftReset;
constexpr std::uint64_t kPcs0Address = kB + sim::kPciePcs;
constexpr std::uint64_t kPort4 = kB + 0x2A4000;  // port 4's window

// Core 0 carries two x8 ports (0 and 4), core 2 an x4 at its first position and an x4 after it.
const sim::PcieBoard &ctrl_reset_board() {
    static const sim::PcieBoard board{{
        {0, 3, 4, 8, {}},
        {4, 3, 4, 8, {}},
        {16, 2, 4, 4, {}},
        {18, 2, 4, 4, {}},
    }};
    return board;
}

class PcxbaseCtrlReset : public PcxbaseRegs {
  protected:
    PcxbaseCtrlReset() : PcxbaseRegs(1, ctrl_reset_board()) {}
    void SetUp() override {
        PcxbaseRegs::SetUp();
        records.assign(80 * PCIE_RC_LTSSM_SIZE, 0);
        pcie_rc_ltssm_addr_set(records.data());
        (void)pcie_port_lock_init();
        for (u32 p : {0u, 4u}) {
            get_rc_ltssm(p)->port_status = RESETTING;
            get_rc_ltssm(p)->ltssm_cfg.glb_cfg.lane_num = 3;
            get_rc_ltssm(p)->ltssm_cfg.max_sup_width = 8;
        }
        serlane_fake_reset();
    }
    void TearDown() override {
        pcie_rc_ltssm_addr_clear();
        PcxbaseRegs::TearDown();
    }
    sim::PcieController &ctrl() { return soc.pcie(0); }
    std::vector<hwbus::Access> writes() {
        std::vector<hwbus::Access> out;
        for (const hwbus::Access &a : log(0)) {
            if (a.is_write) {
                out.push_back(a);
            }
        }
        return out;
    }
    std::size_t reads_of(std::uint64_t addr) {
        std::vector<hwbus::Access> l = log(0);
        return static_cast<std::size_t>(std::count_if(
            l.begin(), l.end(), [addr](const hwbus::Access &a) { return !a.is_write && a.addr == addr; }));
    }
    static std::vector<serlane_fake_call> calls() {
        std::vector<serlane_fake_call> out(serlane_fake_call_count());
        for (u32 i = 0; i < out.size(); ++i) {
            serlane_fake_call_get(i, &out[i]);
        }
        return out;
    }
    // The lane look-up and re-initialisation of macro lanes [first, last) of chip 0.
    static std::vector<std::vector<u32>> reinit_calls(u32 macro, u32 first, u32 last,
                                                      bool last_lookup_only = false) {
        std::vector<std::vector<u32>> out;
        for (u32 l = first; l < last; ++l) {
            out.push_back({SERLANE_FAKE_DS_2_PHY, 0, macro, l});
            if (!(last_lookup_only && l + 1 == last)) {
                out.push_back({SERLANE_FAKE_REINIT, 0, SERLANE_FAKE_PHY(macro, l), 0});
            }
        }
        return out;
    }
    static std::vector<std::vector<u32>> flat(const std::vector<serlane_fake_call> &c) {
        std::vector<std::vector<u32>> out;
        for (const serlane_fake_call &x : c) {
            out.push_back({x.fn, x.chip, x.a, x.b});
        }
        return out;
    }

    std::vector<std::uint8_t> records;
};

constexpr std::uint64_t kOdrIdleCore0 = kB + sim::kPcieApIobRxOdr + 0x1A0;
constexpr std::uint64_t kIobTxSlv = kB + sim::kPcieApIobTx + 0x220C;

TEST_F(PcxbaseCtrlReset, ModeZeroResetWritesEachStepInOrder) {
    for (std::uint64_t en : {kApMgCeEna, kApMgNfeEna, kApMgFeEna}) {
        ctrl().poke(sim::kPcieApMg + en, 0xFFFFFFFF);
    }
    ctrl().poke(kPortEn0, 0x101);  // ports 0 and 4 enabled
    ctrl().clear_log();
    ASSERT_EQ(pcie_rp_port_controller_reset(4, PCIE_RESET_MODE_RESET), 0);
    EXPECT_EQ(writes(), (std::vector<hwbus::Access>{
                            {true, kB + sim::kPcieApMg + kApMgCeEna, 4, 0xFFFFFFEF},  // error enables, bit 4
                            {true, kB + sim::kPcieApMg + kApMgNfeEna, 4, 0xFFFFFFEF},
                            {true, kB + sim::kPcieApMg + kApMgFeEna, 4, 0xFFFFFFEF},
                            {true, kPort4 + 0x1080, 4, 0},          // MSI off
                            {true, kPort4 + 0x4E4, 4, 0x8},         // system error interrupt off
                            {true, kPort4 + 0x580, 4, 0xFFFFFFFF},  // TL masks 1 and 0
                            {true, kPort4 + 0x574, 4, 0xFFFFFFFF},
                            {true, kPort4 + 0x208C, 4, 0xFFFFFFFF},  // DL mask
                            {true, kPort4 + 0x3058, 4, 0xFFFFFFFF},  // MAC mask
                            {true, kB + kPortEn0, 4, 0x1},           // port 4 disabled, port 0 kept
                            {true, kB + 0x220048, 4, 0x50001},       // valid bit 4 cleared
                            {true, kB + 0x200904, 4, 0x10},          // IOB TX reset pulse
                            {true, kB + 0x200904, 4, 0x0},
                            {true, kB + kPortReset0, 4, 0x01000100},  // port and controller soft reset
                            {true, kPort4 + 0x4D4, 4, 1u << 24},      // FLR enable
                            {true, kB + kPhyReset0, 4, 0x100},        // sticky
                            {true, kB + kPcsSoftReset0, 4, 0xFF00},   // PCS lanes 8 to 15
                        }));
    // The idle polls come after the port is disabled and before it is made invalid.
    std::vector<hwbus::Access> l = log(0);
    auto at = [&l](bool w, std::uint64_t addr) {
        return std::find_if(l.begin(), l.end(),
                            [&](const hwbus::Access &a) { return a.is_write == w && a.addr == addr; }) -
               l.begin();
    };
    EXPECT_LT(at(true, kB + kPortEn0), at(false, kOdrIdleCore0));
    EXPECT_LT(at(false, kOdrIdleCore0), at(false, kIobTxSlv));
    EXPECT_LT(at(false, kIobTxSlv), at(true, kB + 0x220048));
    EXPECT_EQ(reads_of(kOdrIdleCore0), 1u);
    EXPECT_EQ(reads_of(kIobTxSlv), 1u);
}

struct WaitCase {
    u32 mode;
    bool pending;
    std::size_t polls;  // reads of each idle status
    bool warned;
};

TEST_F(PcxbaseCtrlReset, IdleWaitsRunOnlyForAResetAndNeverStopIt) {
    const WaitCase cases[] = {
        {PCIE_RESET_MODE_RESET, false, 1, false},
        {PCIE_RESET_MODE_RESET, true, 102, true},
        {PCIE_RESET_MODE_POWEROFF, true, 0, false},
        {PCIE_RESET_MODE_POWEROFF, false, 0, false},
    };
    for (const WaitCase &c : cases) {
        ctrl().set_traffic_pending(4, c.pending);
        ctrl().poke(kPcsSoftReset0, 0);
        ctrl().clear_log();
        hk::clear_log();
        vclock::Nanos t0 = vclock::Clock::instance().now();
        EXPECT_EQ(pcie_rp_port_controller_reset(4, c.mode), 0);
        vclock::Nanos took = vclock::Clock::instance().now() - t0;
        EXPECT_EQ(reads_of(kOdrIdleCore0), c.polls) << c.mode << c.pending;
        EXPECT_EQ(reads_of(kIobTxSlv), c.polls) << c.mode << c.pending;
        std::string log_all = hk::log_text();
        EXPECT_EQ(log_all.find("[WARN]: pcie_wait_inbound_idle: ") != std::string::npos, c.warned) << log_all;
        EXPECT_EQ(log_all.find(": INBOUND is not idle\n\n") != std::string::npos, c.warned);
        EXPECT_EQ(log_all.find("[WARN]: pcie_wait_outbound_idle: ") != std::string::npos, c.warned);
        EXPECT_EQ(log_all.find(": OUTBOUND is not idle\n\n") != std::string::npos, c.warned);
        // 1 ms between polls, busy-waited, plus the final 1 ms.
        EXPECT_EQ(took, (c.pending && c.mode == 0 ? 205 : 1) * vclock::kMs) << c.mode << c.pending;
        EXPECT_EQ(ctrl().peek(kPcsSoftReset0), 0xFF00u);  // the reset went on
    }
    ctrl().set_traffic_pending(4, false);
}

TEST_F(PcxbaseCtrlReset, MissingRecordIsABadParameter) {
    pcie_rc_ltssm_addr_clear();
    ctrl().clear_log();
    EXPECT_EQ(pcie_rp_port_controller_reset(4, 0), 0x10000002);
    EXPECT_TRUE(log(0).empty());
}

TEST_F(PcxbaseCtrlReset, DeresetReinitialisesTheLanesAndReleasesTheResets) {
    ASSERT_EQ(pcie_rp_port_controller_reset(4, PCIE_RESET_MODE_POWEROFF), 0);
    ctrl().poke(kPcsSoftReset0, 0x1FF00);     // PCS soft reset held too
    ctrl().poke(pcs_lane(0, 8) + 0x1C, 0x5);  // a write-1-to-clear status
    ctrl().clear_log();
    ASSERT_EQ(pcie_port_controller_dereset(4, 3), 0) << hk::log_text();
    EXPECT_EQ(flat(calls()), reinit_calls(6, 0, 8));
    EXPECT_EQ(ctrl().peek(kPcsSoftReset0), 0u);              // PCS and lanes 8 to 15 out of reset
    EXPECT_EQ(ctrl().peek(kPortReset0), 0u);                 // logic
    EXPECT_EQ(ctrl().peek(kPhyReset0), 0u);                  // sticky
    EXPECT_EQ(ctrl().peek(sim::pcie_pcs(0) + 0x5C), 0xFFu);  // EIOS counted from bit 0
    EXPECT_EQ(ctrl().peek(sim::pcie_pcs(0) + 0x394), 3u << 16);
    EXPECT_EQ(ctrl().peek(sim::pcie_pcs(0) + 0x34), 7u << 3);
    for (u32 lane = 0; lane < 16; ++lane) {
        std::uint64_t lb = pcs_lane(0, lane);
        bool mine = lane >= 8;
        EXPECT_EQ(ctrl().peek(lb + 0x0C), mine ? 0x336200u : 0u) << lane;
        EXPECT_EQ(ctrl().peek(lb + 0x48), mine ? 0x7FFu : 0u) << lane;
        // 0x7BC84 with both read thresholds 15 and both almost-full thresholds 23.
        EXPECT_EQ(ctrl().peek(lb + 0x50), mine ? 0xBDDEFu : 0u) << lane;
        EXPECT_EQ(ctrl().peek(lb + 0x1C), 0u) << lane;
    }
    // The TL clock closed and opened again on lanes 8 to 15; the table skipped its read-only rows.
    std::vector<hwbus::Access> w = writes();
    auto wrote = [&w](std::uint64_t addr) {
        std::vector<std::uint64_t> v;
        for (const hwbus::Access &a : w) {
            if (a.addr == addr) {
                v.push_back(a.value);
            }
        }
        return v;
    };
    EXPECT_EQ(wrote(kB + sim::kPcieSubctrl + 0x3CC), std::vector<std::uint64_t>{0xFF00});
    EXPECT_EQ(wrote(kB + sim::kPcieSubctrl + 0x3C8), std::vector<std::uint64_t>{0xFF00});
    EXPECT_EQ(ctrl().tl_clock_gate(0), 0xFFFFFFFFu);
    EXPECT_TRUE(wrote(kB + pcs_lane(0, 8) + 0x14).empty());
    EXPECT_EQ(wrote(kB + pcs_lane(0, 8) + 0x1C), std::vector<std::uint64_t>{0x5});
    EXPECT_EQ(wrote(kPort4 + 0x4D4), std::vector<std::uint64_t>{0});  // FLR off
}

TEST_F(PcxbaseCtrlReset, LookupFailureOnTheThirdLaneStopsTheDereset) {
    ctrl().poke(kPcsSoftReset0, 0x1FF00);
    serlane_fake_script(SERLANE_FAKE_DS_2_PHY, 0, 6u << 8 | 2, 0x21);
    ctrl().clear_log();
    EXPECT_EQ(pcie_port_controller_dereset(4, 3), 0x10000001);
    EXPECT_EQ(flat(calls()), reinit_calls(6, 0, 3, true));
    std::vector<std::string> t = nonempty_texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].rfind("PCX Base: [ERROR]: pcie_port_controller_dereset: ", 0), 0u) << t[0];
    EXPECT_EQ(t[0].substr(t[0].size() - 27), ": port 4 logic dereset fail") << t[0];
    EXPECT_TRUE(writes().empty());  // nothing released
    EXPECT_EQ(ctrl().peek(kPcsSoftReset0), 0x1FF00u);
}

TEST_F(PcxbaseCtrlReset, ReinitFailureOfAnX16PortStopsBeforeItsSecondMacro) {
    get_rc_ltssm(0)->ltssm_cfg.max_sup_width = 16;
    serlane_fake_script(SERLANE_FAKE_REINIT, 0, SERLANE_FAKE_PHY(5, 7), 0x31);
    EXPECT_EQ(pcie_port_controller_dereset(0, 4), 0x10000001);
    EXPECT_EQ(flat(calls()), reinit_calls(5, 0, 8));
}

TEST_F(PcxbaseCtrlReset, PendingPowerOffSkipsTheLanesButNotTheRest) {
    get_rc_ltssm(4)->port_status = POWEROFFING;
    ctrl().poke(kPcsSoftReset0, 0x1FF00);
    EXPECT_EQ(pcie_port_controller_dereset(4, 3), 0);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ctrl().peek(kPcsSoftReset0), 0u);
    EXPECT_EQ(ctrl().peek(sim::pcie_pcs(0) + 0x5C), 0xFFu);
    EXPECT_EQ(get_rc_ltssm(4)->port_status, static_cast<u64>(POWEROFFING));  // the check only looks
}

struct ClockCase {
    u32 port;
    u32 strap;  // core 2's position-0 strap byte, poked; 0 keeps the board's
    u32 open;
    std::uint64_t reg;  // 0: nothing written
    std::uint32_t value;
    const char *line;
};

TEST_F(PcxbaseCtrlReset, TlClockMasksAndThePort16Rules) {
    const ClockCase cases[] = {
        {4, 0, 1, 0x3C8, 0xFF00, "[INFO]: pcie_port_tl_clock_set: %: pcie portid 4 lane_num is 8"},
        {4, 0, 0, 0x3CC, 0xFF00, "[INFO]: pcie_port_tl_clock_set: %: pcie portid 4 lane_num is 8"},
        {18, 0, 1, 0x3D0, 0xF0, "[INFO]: pcie_port_tl_clock_set: %: pcie portid 18 lane_num is 4"},
        {16, 0, 0, 0, 0, "[ERROR]: pcie_port_tl_clock_set: %: pcie core2 port0 do not close tl clock"},
        {16, 0, 1, 0, 0, "[ERROR]: pcie_port_tl_clock_set: %: pcie core2 port0 do nothing"},
        {16, 3, 0, 0x3D4, 0xFF, "[INFO]: pcie_port_tl_clock_set: %: pcie portid 16 lane_num is 8"},
        {16, 4, 1, 0, 0, "[ERROR]: pcie_port_tl_clock_set: %: pcie core2 port0 do nothing"},
    };
    for (const ClockCase &c : cases) {
        if (c.strap != 0) {
            ctrl().poke(sim::pcie_core_global(2) + 0xB4, c.strap);
        }
        ctrl().clear_log();
        hk::clear_log();
        EXPECT_EQ(pcie_port_tl_clock_set(c.port, c.open), 0);
        std::vector<hwbus::Access> w = writes();
        if (c.reg == 0) {
            EXPECT_TRUE(w.empty()) << c.port;
        } else {
            EXPECT_EQ(w, (std::vector<hwbus::Access>{{true, kB + sim::kPcieSubctrl + c.reg, 4, c.value}}))
                << c.port;
        }
        std::vector<std::string> t = nonempty_texts();
        ASSERT_EQ(t.size(), 1u) << c.port;
        std::string want = c.line;
        std::string head = "PCX Base: " + want.substr(0, want.find('%'));
        std::string tail = want.substr(want.find('%') + 1);
        EXPECT_EQ(t[0].rfind(head, 0), 0u) << t[0];
        EXPECT_EQ(t[0].substr(t[0].size() - tail.size()), tail) << t[0];
    }
    EXPECT_EQ(ctrl().tl_clock_gate(0), 0xFFFF00FFu);  // port 4 closed last
}

// Two de-resets of one core at once, each shared write held back long enough for the other to
// run in between: the chip lock keeps every port's fields.
TEST_F(PcxbaseCtrlReset, ParallelDeresetsOfOneCoreKeepBothPortsFields) {
    ctrl().poke(kPcsSoftReset0, 0x1FFFF);
    ctrl().poke(kPortReset0, 0x01010101);
    const std::uint64_t shared[] = {kB + kPortReset0,    kB + kPhyReset0,      kB + kPcsSoftReset0,
                                    kPcs0Address + 0x34, kPcs0Address + 0x394, kPcs0Address + 0x5C};
    int hook =
        soc.bus().add_interceptor([&shared](bool is_write, std::uint64_t addr, unsigned, std::uint64_t *) {
            if (is_write && std::find(std::begin(shared), std::end(shared), addr) != std::end(shared)) {
                vclock::Clock::instance().sleep_for(50 * vclock::kUs);
            }
            return false;
        });
    int r0 = -1;
    int r4 = -1;
    {
        vclock::Thread t0("dereset0", [&r0] { r0 = pcie_port_controller_dereset(0, 3); });
        vclock::Thread t4("dereset4", [&r4] { r4 = pcie_port_controller_dereset(4, 3); });
        t0.join();
        t4.join();
    }
    soc.bus().remove_interceptor(hook);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(r4, 0);
    EXPECT_EQ(ctrl().peek(kPcsSoftReset0), 0u);
    EXPECT_EQ(ctrl().peek(kPortReset0), 0u);
    EXPECT_EQ(ctrl().peek(sim::pcie_pcs(0) + 0x394), 3u << 16 | 3u);
    EXPECT_EQ(ctrl().peek(sim::pcie_pcs(0) + 0x5C), 0xFFu);
    EXPECT_EQ(serlane_fake_call_count(), 32u);
}

thread_local bool tl_hold_first_pcs_write = false;

// Port 0's de-reset releases the PCS soft reset (bit 16) while port 4 puts its lanes into reset:
// the release is held between its read and its write until port 4 has run, and the chip lock
// keeps port 4's lanes.
TEST_F(PcxbaseCtrlReset, PcsSoftResetReleaseKeepsTheOtherPortsLaneResetMadeMeanwhile) {
    ctrl().poke(kPcsSoftReset0, 0x10000);
    vclock::Clock &clk = vclock::Clock::instance();
    std::atomic<bool> in_window{false};
    int hook = soc.bus().add_interceptor([&](bool is_write, std::uint64_t addr, unsigned, std::uint64_t *) {
        if (is_write && addr == kB + kPcsSoftReset0 && tl_hold_first_pcs_write) {
            tl_hold_first_pcs_write = false;
            {
                std::lock_guard<std::mutex> g(clk.lock());
                in_window = true;
            }
            clk.notify();
            clk.sleep_for(50 * vclock::kUs);
        }
        return false;
    });
    int r0 = -1;
    {
        vclock::Thread t0("dereset0", [&r0] {
            tl_hold_first_pcs_write = true;
            r0 = pcie_port_controller_dereset(0, 3);
        });
        vclock::Thread t4("lanes4", [&] {
            clk.wait([&] { return in_window.load(); });
            (void)pcie_pcs_lane_reset(4, 8);
        });
        t0.join();
        t4.join();
    }
    soc.bus().remove_interceptor(hook);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(ctrl().peek(kPcsSoftReset0), 0xFF00u);  // PCS out of soft reset, port 4's lanes 8 to 15 held
}

}  // namespace
