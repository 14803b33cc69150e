// Port reset and power-off against the controller model and the fake serlane, with a power-off
// started at chosen virtual times and places inside a running reset.
#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pcie_lane_map.h"
#include "pcie_link_config.h"
#include "pcxbase_regs_fixture.h"
#include "serlane_fake.h"
#include "vclock/clock.h"

namespace {

// Port 0 x16 over two macros, port 9 x2, port 12 x8 (macro 6), core 2: 16 x8, 18 x4.
const sim::PcieBoard &port_reset_board() {
    // The board is a function-local static, so the reference handed to the fixture's base
    // constructor stays valid for every test. Ports left out of the table, such as port 1, count
    // as unused, and the tests of the early returns rely on that.
    static const sim::PcieBoard board{{
        {0, 4, 4, 16, {}},
        {9, 1, 4, 2, {}},
        {12, 3, 4, 8, {}},
        {16, 3, 4, 8, {}},
        {18, 2, 4, 4, {}},
    }};
    return board;
}

constexpr std::uint64_t kPort12 = sim::pcie_port_window(12);  // the port the reset tests take

// Each test starts from one mapped chip with the load-time capture done and the lane fake and log
// emptied. The helpers then read the outcome from three places: the port records, the log text and
// the list of lane calls.
class PcxbasePortReset : public PcxbaseRecords {
  protected:
    PcxbasePortReset() : PcxbaseRecords(1, port_reset_board()) {}
    // The order matters: the base class maps the registers and installs zeroed records, and only
    // then can the capture fill them. The fake and the log are cleared last, so whatever the
    // capture caused is not counted by a test.
    void SetUp() override {
        PcxbaseRecords::SetUp();
        ASSERT_EQ(pcie_get_bios_config_each_chip(0, soc.pcie(0).valid_ports()), 0);
        serlane_fake_reset();
        hk::clear_log();
    }
    void TearDown() override {
        serlane_fake_reset();
        PcxbaseRecords::TearDown();
    }
    sim::PcieController &ctrl() { return soc.pcie(0); }
    // The record is looked up afresh on each call. The port must be below 80, because the lookup
    // gives a null pointer from there on and the result is dereferenced unchecked.
    static u64 status(u32 port) { return get_rc_ltssm(port)->port_status; }
    static bool logged(const std::string &text) { return hk::log_text().find(text) != std::string::npos; }
    // Copies the recorded calls of one function in the order they were made, so a comparison with
    // a lane list checks sequence and repeats as well as membership.
    static std::vector<serlane_fake_call> calls(u32 fn) {
        std::vector<serlane_fake_call> out;
        for (u32 i = 0; i < serlane_fake_call_count(); ++i) {
            serlane_fake_call c{};
            serlane_fake_call_get(i, &c);
            if (c.fn == fn) {
                out.push_back(c);
            }
        }
        return out;
    }
    // Meaningful only for calls whose first argument is a physical lane id, as with REINIT and
    // POWER. DS_2_PHY is keyed by macro << 8 | lane instead.
    static std::vector<u32> phys(const std::vector<serlane_fake_call> &c) {
        std::vector<u32> out;
        for (const serlane_fake_call &x : c) {
            out.push_back(x.a);
        }
        return out;
    }
    // The fake's physical ids of the port's lanes, group by group.
    static std::vector<u32> port_phys(u32 port) {
        // The driver's own lane map fills up to three groups, and the first group's micro_num says
        // how many of them are in use. The expected ids therefore follow the driver's grouping and
        // order.
        pci_lane_relation_s g[3]{};
        EXPECT_EQ(pcie_portid_to_micro_lane(port, &g[0], &g[1], &g[2]), 0);
        std::vector<u32> out;
        for (u32 i = 0; i < g[0].micro_num; ++i) {
            for (u32 l = 0; l < g[i].lane_num; ++l) {
                out.push_back(SERLANE_FAKE_PHY(g[i].macro, g[i].start_lane + l));
            }
        }
        return out;
    }
    // This is virtual time, so a difference of two readings is the time slept in the code under
    // test and not the speed of the host. That is what makes exact comparisons possible.
    static vclock::Nanos now() { return vclock::Clock::instance().now(); }
};

// Three early exits: a port number out of range, a port the board does not use, and a port already
// powered off. Only the first is an error, and it is the one that logs nothing. None may write a
// register or touch a lane.
TEST_F(PcxbasePortReset, ResetEndsAtItsFirstChecks) {
    get_rc_ltssm(12)->port_status = POWEROFFED;
    struct Case {
        u32 port;
        int ret;
        const char *line;  // "" when nothing is logged
    };
    const Case cases[] = {
        {20, 0x10000002, ""},
        {1, 0, ": port id: 1 is not used, port reset just return\n"},
        {12, 0, ": power backup , reset quick break"},
    };
    for (const Case &c : cases) {
        hk::clear_log();
        ctrl().clear_log();
        EXPECT_EQ(pcie_port_reset(c.port), c.ret) << c.port;
        if (*c.line == 0) {
            EXPECT_TRUE(hk::log_lines().empty()) << hk::log_text();
        } else {
            EXPECT_TRUE(logged(c.line)) << hk::log_text();
        }
        // Reads are allowed on these paths; only a write would mean that the reset had begun.
        for (const hwbus::Access &a : log(0)) {
            EXPECT_FALSE(a.is_write) << std::hex << a.addr;
        }
    }
    // The entry check marks a port RESETTING only if it is not powering off, so the quick break
    // has to leave POWEROFFED in place.
    EXPECT_EQ(status(12), static_cast<u64>(POWEROFFED));
    EXPECT_EQ(serlane_fake_call_count(), 0u);
}

TEST_F(PcxbasePortReset, ResetRestoresTheLoadTimeConfiguration) {
    // Fill-back registers as the driver found them at load, then changed behind its back.
    const std::uint64_t fill[] = {sim::kPcieTl + 0x590, sim::kPcieDl + 0x148, sim::kPcieMac + 0x3E4,
                                  sim::kPcieRp + 0x18, sim::kPcieRp + 0x684};
    // SetUp has already captured the registers once. The records are emptied and the capture is
    // run again after the pokes, which makes 0x100 to 0x104 the values a reset must write back.
    serlane_fake_reset();
    pcie_rc_ltssm_addr_clear();
    records.assign(80 * PCIE_RC_LTSSM_SIZE, 0);
    pcie_rc_ltssm_addr_set(records.data());
    for (unsigned i = 0; i < 5; ++i) {
        ctrl().poke(kPort12 + fill[i], 0x100 + i);
    }
    ASSERT_EQ(pcie_get_bios_config_each_chip(0, ctrl().valid_ports()), 0);
    // Overwriting all five registers ensures that the values found after the reset can only have
    // come from the capture.
    for (unsigned i = 0; i < 5; ++i) {
        ctrl().poke(kPort12 + fill[i], 0xBAD);
    }
    hk::clear_log();
    vclock::Nanos t0 = now();
    ASSERT_EQ(pcie_port_reset(12), 0) << hk::log_text();
    EXPECT_GE(now() - t0, 11 * vclock::kMs);
    // Collects the four milestones in log order and skips other lines. A missing, repeated or
    // swapped milestone makes the vectors differ.
    std::vector<std::string> order;
    for (const hk::LogLine &l : hk::log_lines()) {
        for (const char *want : {"port id: 12 start reset flow", "port id: 12 start establish_link",
                                 "establish link finish", "port id: 12 start restore config"}) {
            if (l.text.find(want) != std::string::npos) {
                order.push_back(want);
            }
        }
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"port id: 12 start reset flow", "port id: 12 start establish_link",
                                        "establish link finish", "port id: 12 start restore config"}));
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(ctrl().peek(kPort12 + fill[i]), 0x100u + i) << i;
    }
    EXPECT_EQ(ctrl().peek(kPort12 + sim::kPcieRp + 0x58) >> 22 & 1, 1u);  // presence detected
    EXPECT_EQ(status(12), static_cast<u64>(SDK_READY));
    // Each lane of the port is reinitialised exactly once, in the order of the lane map.
    EXPECT_EQ(phys(calls(SERLANE_FAKE_REINIT)), port_phys(12));
}

TEST_F(PcxbasePortReset, CoreTwoFirstPortOnlyTogglesEnableAndValid) {
    vclock::Nanos t0 = now();
    get_rc_ltssm(16)->port_status = SDK_READY;
    ASSERT_EQ(pcie_port_reset(16), 0);
    // Exact equality holds because nothing but the driver's own sleeps moves the virtual clock
    // here.
    EXPECT_EQ(now() - t0, 100 * vclock::kMs);
    EXPECT_EQ(serlane_fake_call_count(), 0u);
    EXPECT_EQ(status(16), static_cast<u64>(SDK_READY));
    EXPECT_TRUE(logged("pcie core2 port0 reset start"));
    EXPECT_TRUE(logged("pcie core2 port0 reset finish"));
    EXPECT_FALSE(logged("start reset flow"));
    // Port 16 is bit 0 within core 2 but bit 16 in the chip-wide register. Both must be set again
    // once the toggle is over.
    EXPECT_EQ(ctrl().peek(sim::pcie_core_global(2) + 0x4) & 1, 1u);
    EXPECT_EQ(ctrl().peek(sim::kPcieGlobal + 0x48) >> 16 & 1, 1u);
}

// The power-off lands halfway through the reset's pause of at least 10 ms. The pause is not cut
// short: the reset sees the new status at its next check, returns 0 and never reaches the link or
// the lanes.
TEST_F(PcxbasePortReset, PowerOffInThePauseEndsTheResetBeforeTheLink) {
    int reset_ret = -99;
    vclock::Nanos t0 = now();
    vclock::Thread resetter([&] { reset_ret = pcie_port_reset(12); });
    vclock::Thread power([&] {
        vclock::Clock::instance().sleep_for(5 * vclock::kMs);  // 5 ms after "start reset flow"
        EXPECT_EQ(pcie_port_reset_poweroff(12), 0);
    });
    resetter.join();
    power.join();
    EXPECT_EQ(reset_ret, 0);
    EXPECT_GE(now() - t0, 10 * vclock::kMs);
    EXPECT_TRUE(logged("port id: 12 start reset flow"));
    EXPECT_FALSE(logged("start establish_link")) << hk::log_text();
    EXPECT_TRUE(logged("power backup , reset quick break"));
    EXPECT_EQ(status(12), static_cast<u64>(POWEROFFED));
    EXPECT_EQ(calls(SERLANE_FAKE_REINIT).size(), 0u);
    EXPECT_EQ(phys(calls(SERLANE_FAKE_POWER)), port_phys(12));  // the cleared live valid bit notwithstanding
}

TEST_F(PcxbasePortReset, PowerOffDuringTheFirstLaneGroupLeavesTheSecondUntouched) {
    pci_lane_relation_s g[3]{};
    ASSERT_EQ(pcie_portid_to_micro_lane(0, &g[0], &g[1], &g[2]), 0);
    ASSERT_EQ(g[0].micro_num, 2u);
    // The hook lambda captures nothing, so its flag has to be static, and it is set to false
    // explicitly because a static keeps its value if the test is repeated. The flag lets only the
    // first lane's reinit start the power-off.
    static bool fired;
    fired = false;
    serlane_fake_set_hook([](const serlane_fake_call *c) {
        if (c->fn == SERLANE_FAKE_REINIT && !fired) {
            fired = true;
            EXPECT_EQ(pcie_port_reset_poweroff(0), 0);
        }
    });
    EXPECT_EQ(pcie_port_reset(0), 0);
    EXPECT_EQ(status(0), static_cast<u64>(POWEROFFED));
    std::vector<serlane_fake_call> reinit = calls(SERLANE_FAKE_REINIT);
    // The power-off arrives at the first lane, yet the whole first group is still reinitialised,
    // since the status is checked between groups and not between lanes.
    EXPECT_EQ(reinit.size(), g[0].lane_num);
    for (const serlane_fake_call &c : reinit) {
        EXPECT_EQ(c.a / 16, g[0].macro);
    }
    EXPECT_FALSE(logged("establish link finish"));
}

TEST_F(PcxbasePortReset, PowerOffAfterTheLastCheckIsNeverTurnedBackToReady) {
    static bool fired;
    fired = false;
    // The presence-detect write is the reset's last register step, after its last check.
    ctrl().regs().on_write(kPort12 + sim::kPcieRp + 0x58, [](std::uint32_t v) {
        // Only a write that sets bit 22 triggers the power-off. From here on, only the final ready
        // mark could overwrite the status, and it must leave POWEROFFED alone.
        if ((v >> 22 & 1) != 0 && !fired) {
            fired = true;
            EXPECT_EQ(pcie_port_reset_poweroff(12), 0);
        }
    });
    EXPECT_EQ(pcie_port_reset(12), 0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(status(12), static_cast<u64>(POWEROFFED));
}

// The register offsets are relative to the subctrl block, and both registers are expected to
// receive the same mask.
struct PowerOffCase {
    u32 port;
    std::uint64_t reg_a;
    std::uint64_t reg_b;
    std::uint32_t mask;
    u32 lanes;
};

TEST_F(PcxbasePortReset, PowerOffWritesTheLaneMaskAloneAndPowersEachLaneDown) {
    // Each mask has one bit per lane: 0xF0 is four bits for port 18, 0xFFFF is sixteen for port 0,
    // and 3 << 18 is bits 18 and 19 for port 9.
    const PowerOffCase cases[] = {
        {18, 0x3A4, 0x3C4, 0xF0, 4},
        {0, 0x39C, 0x3BC, 0xFFFF, 16},
        {9, 0x39C, 0x3BC, 0x3u << 18, 2},
    };
    for (const PowerOffCase &c : cases) {
        // Ports 0 and 9 share a register pair, so without zeroing, the 0xFFFF of one case could
        // remain beside the 0xC0000 of the next.
        for (std::uint64_t r : {0x39Cu, 0x3BCu, 0x3A4u, 0x3C4u}) {
            ctrl().poke(sim::kPcieSubctrl + r, 0);
        }
        serlane_fake_reset();
        ctrl().clear_log();
        ASSERT_EQ(pcie_port_reset_poweroff(c.port), 0) << c.port;
        EXPECT_EQ(ctrl().peek(sim::kPcieSubctrl + c.reg_a), c.mask) << c.port;
        EXPECT_EQ(ctrl().peek(sim::kPcieSubctrl + c.reg_b), c.mask) << c.port;
        for (const hwbus::Access &a : log(0)) {
            // The access log holds absolute addresses, while peek and poke take chip-relative
            // ones, hence the added controller base.
            if (a.addr == sim::kPcieCtrlBase + sim::kPcieSubctrl + c.reg_a) {
                EXPECT_TRUE(a.is_write);  // a set register: never read back
            }
        }
        std::vector<serlane_fake_call> power = calls(SERLANE_FAKE_POWER);
        EXPECT_EQ(power.size(), c.lanes) << c.port;
        for (const serlane_fake_call &p : power) {
            EXPECT_EQ(p.b, 0u);
        }
        EXPECT_EQ(status(c.port), static_cast<u64>(POWEROFFED));
    }
}

TEST_F(PcxbasePortReset, PowerOffRefusalsAndLaneFailuresAreLogged) {
    EXPECT_EQ(pcie_port_reset_poweroff(20), -22);
    EXPECT_TRUE(logged(": Port_id(20) is over MAX_PORTS_PROD(20)\n"));
    EXPECT_EQ(pcie_port_reset_poweroff(1), 0);
    EXPECT_TRUE(logged(": port id: 1 is not used, port poweroff just return\n"));
    EXPECT_EQ(status(1), static_cast<u64>(PORT_UNUSED));
    std::vector<u32> lanes = port_phys(12);
    ASSERT_EQ(lanes.size(), 8u);
    // A physical id is macro * 16 + lane, so id 101 would split into macro 6, lane 5. The look-up
    // script needs the same pair packed differently, as 0x605.
    u32 m3 = lanes[3] / 16, l3 = lanes[3] % 16, m5 = lanes[5] / 16, l5 = lanes[5] % 16;
    ASSERT_EQ(serlane_fake_script(SERLANE_FAKE_POWER, 0, lanes[3], 7), 1);
    ASSERT_EQ(serlane_fake_script(SERLANE_FAKE_DS_2_PHY, 0, m5 << 8 | l5, 9), 1);
    // Lane failures are logged but do not stop the loop or change the result. Seven power calls
    // remain of eight: the scripted failure on lane 3 is still a recorded call, while lane 5 never
    // gets that far.
    EXPECT_EQ(pcie_port_reset_poweroff(12), 0);
    EXPECT_TRUE(logged(": ds_powerdown FAIL! ret7 port12 micro" + std::to_string(m3) + " lane" +
                       std::to_string(l3) + "\n"))
        << hk::log_text();
    EXPECT_TRUE(logged(": ds_powerdown FAIL! ret9 port12 micro" + std::to_string(m5) + " lane" +
                       std::to_string(l5) + "\n"));
    // Every other lane was powered down; the one whose look-up failed was not.
    EXPECT_EQ(calls(SERLANE_FAKE_POWER).size(), 7u);
    EXPECT_EQ(status(12), static_cast<u64>(POWEROFFED));
}

// A core-2 port strapped x16 has no lane mask: the power-off fails at its last step. The error is
// returned, the port stays POWEROFFING (never recorded as powered off) and no mask is written.
TEST_F(PcxbasePortReset, AFailedPowerOffIsReturnedAndTheDoneStatusIsNotRecorded) {
    const std::uint64_t strap = sim::pcie_core_global(2) + 0xB4;  // port-in-chip 18: bits 18:16
    // Replaces only the three strap bits, 0x70000, with 0x40000 and keeps the rest of the register
    // as it was.
    ctrl().poke(strap, (ctrl().peek(strap) & ~(7u << 16)) | (4u << 16));
    // Starting from zero, any mask written by the failing power-off would show in the final
    // checks.
    for (std::uint64_t r : {0x3A4u, 0x3C4u}) {
        ctrl().poke(sim::kPcieSubctrl + r, 0);
    }
    hk::clear_log();
    EXPECT_EQ(pcie_port_reset_poweroff(18), -EINVAL);
    EXPECT_EQ(status(18), static_cast<u64>(POWEROFFING));
    // The failing step's line (its text ends in a line feed of its own) is the power-off's only one.
    std::vector<hk::LogLine> lines = hk::log_lines();
    ASSERT_EQ(lines.size(), 2u) << hk::log_text();
    // The pattern leaves the source line number open, so edits to the driver that shift it do not
    // break the test.
    EXPECT_THAT(
        lines[0].text,
        ::testing::MatchesRegex("PCX Base: \\[ERROR\\]: set_pcie_dbg_subctrl_reg: [0-9]+: pcie width error"));
    EXPECT_EQ(lines[1], (hk::LogLine{lines[0].level, ""}));
    EXPECT_EQ(ctrl().peek(sim::kPcieSubctrl + 0x3A4), 0u);
    EXPECT_EQ(ctrl().peek(sim::kPcieSubctrl + 0x3C4), 0u);
}

}  // namespace
