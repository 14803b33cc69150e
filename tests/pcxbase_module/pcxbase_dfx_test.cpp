// The exported diagnostics of pcxbase on the controller model: loopbacks at each point, the
// LTSSM trace, speeds, counters, port enable, AER injection and their range rules.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pcie_dfx.h"
#include "pcxbase_dfx_fixture.h"
#include "vclock/clock.h"

namespace {

using LoopbackSet = int(u32, u32, u32, print_info *);

// Reads the clock that the tests compare against, often for an exact duration rather than a range.
vclock::Nanos now() {
    return vclock::Clock::instance().now();
}

// The three refusals differ in what they log: mode 9 is turned down silently, mode 10 and port 20
// each with a line of their own.
TEST_F(PcxbaseDfx, LoopbackModesNineAndTenAndBadPortsAreRefused) {
    auto set = sym<LoopbackSet>("pcie_loopback_set");
    EXPECT_EQ(set(4, 9, 1, nullptr), -22);
    // Checked before the next call, because the log gathers lines until it is cleared.
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(set(4, 10, 1, nullptr), -22);
    EXPECT_EQ(bodies(), std::vector<std::string>{"mode is 10 over PCI_LOOP_MAX 10,"});
    hk::clear_log();
    EXPECT_EQ(set(20, 0, 1, nullptr), -22);
    EXPECT_EQ(bodies(), std::vector<std::string>{"Port_id is 20 over maxport 20,"});
    // Covers all three calls, since the register log was last cleared in SetUp: a refusal comes
    // before any register access.
    EXPECT_TRUE(ctrl().log().empty());
}

// Port 4 is the second x8 port of core 0 and owns lanes 8 to 15, so its mask bits are 0xFF00. The
// test enters with mode 0 and leaves with mode 1; both work on the same lane mask.
TEST_F(PcxbaseDfx, MacLoopbackReachesLoopbackActiveAndKeepsTheOtherPortsLanes) {
    auto set = sym<LoopbackSet>("pcie_loopback_set");
    std::uint64_t mask = sim::pcie_core_global(0) + 0x14;
    ctrl().poke(mask, 0x3);  // port 0's first lanes, looped by someone else
    vclock::Nanos t0 = now();
    ASSERT_EQ(set(4, 0, 1, nullptr), 0) << hk::log_text();
    EXPECT_GE(now() - t0, 2 * vclock::kMs);  // the model needs 2 ms
    EXPECT_LT(now() - t0, 5 * vclock::kMs);
    // Port 4's 0xFF00 is merged with the 0x3 already there.
    EXPECT_EQ(ctrl().peek(mask), 0xFF03u);
    // Bits 29:24 of this MAC register hold the LTSSM state.
    EXPECT_EQ(ctrl().peek(mac(4, 0x60)) >> 24 & 0x3F, 0x39u);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Port is 4 start lane8, lanenum 8\r",
                                                  "port 4 lp cfg mac value 0xff03 lane 8 num 8"}));
    hk::clear_log();
    // A data error count left when the loopback ends is only warned about: the call still returns
    // 0 and clears the lanes.
    ctrl().poke(mac(4, 0x2B8), 3);
    ASSERT_EQ(set(4, 1, 0, nullptr), 0);
    // Only port 4's bits go: 0xFF03 becomes 0x3, and the bits poked for port 0 stay.
    EXPECT_EQ(ctrl().peek(mask), 0x3u);
    EXPECT_EQ(ctrl().peek(mac(4, 0x4)) & 1, 0u);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Port is 4 start lane8, lanenum 8\r",
                                                  "[WARN]loopback data err, value 3",
                                                  "port 4 lp cfg mac value 0x3 lane 8 num 8"}));
}

// The new mask is logged before the loopback registers change: on entry before the error count is
// cleared and the mask written, on leaving before the mask is written.
TEST_F(PcxbaseDfx, MacLoopbackLogsTheNewMaskBeforeWritingIt) {
    auto set = sym<LoopbackSet>("pcie_loopback_set");
    // The interceptor is given bus addresses, so the controller base is added here; peek and poke
    // take chip-relative ones.
    const std::uint64_t mask = sim::kPcieCtrlBase + sim::pcie_core_global(0) + 0x14;
    const std::uint64_t err_cnt = sim::kPcieCtrlBase + mac(4, 0x2B8);
    const std::uint64_t enter = sim::kPcieCtrlBase + mac(4, 0x4);
    std::vector<std::string> seen;  // each write with what the log held by then
    // Runs on each bus access and notes the order without changing it: returning false lets the
    // write go on to the model.
    int hook = soc.bus().add_interceptor([&](bool is_write, std::uint64_t addr, unsigned, std::uint64_t *) {
        if (is_write && (addr == mask || addr == err_cnt || addr == enter)) {
            bool logged = hk::log_text().find("lp cfg mac value") != std::string::npos;
            seen.push_back(std::string(addr == mask      ? "mask"
                                       : addr == err_cnt ? "err_cnt"
                                                         : "enter") +
                           (logged ? " after the line" : " before the line"));
        }
        return false;
    });
    ASSERT_EQ(set(4, 0, 1, nullptr), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"err_cnt after the line", "mask after the line",
                                              "enter after the line"}));
    seen.clear();
    // Without this the line logged on entry would still be found, and each write on leaving would
    // count as logged.
    hk::clear_log();
    ASSERT_EQ(set(4, 0, 0, nullptr), 0);
    // The hook holds references to locals of this test, so it must be gone before they are.
    soc.bus().remove_interceptor(hook);
    // Leaving writes the mask and the enter register but not the error count, which has to survive
    // for the warning about data errors.
    EXPECT_EQ(seen, (std::vector<std::string>{"mask after the line", "enter after the line"}));
    EXPECT_EQ(ctrl().peek(sim::pcie_core_global(0) + 0x14), 0u);
}

// Ports 0 and 4 share core 0's loopback lane mask; each write is held back long enough for the
// other port to run in between, and the chip lock keeps both ports' lanes.
TEST_F(PcxbaseDfx, TwoMacLoopbacksOfOneCoreAtOnceKeepBothPortsLanes) {
    auto set = sym<LoopbackSet>("pcie_loopback_set");
    // Being constexpr, the address can be used in the lambda below without a capture.
    constexpr std::uint64_t mask = sim::kPcieCtrlBase + sim::pcie_core_global(0) + 0x14;
    int hook = soc.bus().add_interceptor([](bool is_write, std::uint64_t addr, unsigned, std::uint64_t *) {
        if (is_write && addr == mask) {
            // Sleeps between a port's read of the mask and its write. Without the lock both ports
            // could read 0 and the later write would win, leaving 0x00FF or 0xFF00 instead of
            // 0xFFFF.
            vclock::Clock::instance().sleep_for(50 * vclock::kUs);
        }
        return false;
    });
    // Starts at a failing value, so a thread that sets no result is noticed.
    int r0 = -1;
    int r4 = -1;
    {
        vclock::Thread t0("loop0", [&] { r0 = set(0, 0, 1, nullptr); });
        vclock::Thread t4("loop4", [&] { r4 = set(4, 0, 1, nullptr); });
        t0.join();
        t4.join();
    }
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(r4, 0);
    EXPECT_EQ(ctrl().peek(sim::pcie_core_global(0) + 0x14), 0xFFFFu);
    {
        // Leaving is a read-modify-write of the same mask and runs the same risk: a lost update
        // would leave one port's eight bits set.
        vclock::Thread t0("unloop0", [&] { r0 = set(0, 0, 0, nullptr); });
        vclock::Thread t4("unloop4", [&] { r4 = set(4, 0, 0, nullptr); });
        t0.join();
        t4.join();
    }
    soc.bus().remove_interceptor(hook);
    EXPECT_EQ(ctrl().peek(sim::pcie_core_global(0) + 0x14), 0u);
}

TEST_F(PcxbaseDfx, MacLoopbackNeverReachedIsBusyAfterAThousandTries) {
    auto set = sym<LoopbackSet>("pcie_loopback_set");
    ctrl().fault_loopback_never(4, true);
    // A count of 9 from before the call; the error line below must show 0, which proves that
    // entering cleared it.
    ctrl().poke(mac(4, 0x2B8), 9);
    vclock::Nanos t0 = now();
    // -16 is -EBUSY.
    EXPECT_EQ(set(4, 0, 1, nullptr), -16);
    // A thousand tries in exactly one second makes 1 ms for each try.
    EXPECT_EQ(now() - t0, vclock::kSec);
    std::vector<std::string> b = bodies();
    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(b.empty());
    // The count was cleared on entry; the loopback stays configured.
    EXPECT_EQ(b.back(), "[ERR]port 4,err_stat 0x10 0x0 err_cnt 0");
    EXPECT_EQ(ctrl().peek(sim::pcie_core_global(0) + 0x14), 0xFF00u);
}

// Modes 2 to 5 are written as a number into bits 26:24 of each lane's register, while modes 7 and
// 8 work on one bit of another lane register. Both x8 ports share the core, so all 16 lanes are
// read to see that the neighbour's stay at 0.
TEST_F(PcxbaseDfx, PcsAndP0ModesSwitchOnlyThePortsLanes) {
    auto set = sym<LoopbackSet>("pcie_loopback_set");
    // The modes follow each other without a switch-off, so each must replace the field and not be
    // ORed into it: 2 followed by 4 has to read 4, not 6.
    for (u32 mode = 2; mode <= 5; ++mode) {
        ASSERT_EQ(set(4, mode, 1, nullptr), 0);
        for (unsigned lane = 0; lane < 16; ++lane) {
            EXPECT_EQ(ctrl().peek(lane_reg(0, lane, 0x0)) >> 24 & 7, lane >= 8 ? mode : 0u)
                << mode << " " << lane;
        }
    }
    // Switching off with mode 3 also clears the 5 left by the loop, so the mode given on leaving
    // need not match the one set.
    ASSERT_EQ(set(4, 3, 0, nullptr), 0);
    EXPECT_EQ(ctrl().peek(lane_reg(0, 8, 0x0)), 0u);
    // Port 0 this time, so lanes 0 to 7 change. Mode 7 with enable 1 sets 0x40 in them and mode 8
    // with enable 0 takes it away again.
    for (u32 mode : {7u, 8u}) {
        ASSERT_EQ(set(0, mode, mode == 7 ? 1u : 0u, nullptr), 0);
        for (unsigned lane = 0; lane < 16; ++lane) {
            EXPECT_EQ(ctrl().peek(lane_reg(0, lane, 0x10)), lane < 8 && mode == 7 ? 0x40u : 0u)
                << mode << " " << lane;
        }
    }
    EXPECT_TRUE(calls().empty());  // no SerDes loopback for modes 7 and 8
}

TEST_F(PcxbaseDfx, SerdesLoopbackOfAnX16PortSetsSixteenLanesAndReportsTheFirstFailure) {
    auto set = sym<LoopbackSet>("pcie_loopback_set");
    ASSERT_EQ(set(8, 6, 1, nullptr), 0);
    std::vector<std::vector<u32>> want;
    // Macro, first lane and lane count, in the order the driver visits them: 8 + 4 + 4 lanes make
    // the x16 port.
    const u32 rows[3][3] = {{8, 0, 8}, {7, 0, 4}, {10, 0, 4}};
    for (const auto &r : rows) {
        for (u32 i = 0; i < r[2]; ++i) {
            // Each lane takes two calls: the look-up turns macro and lane into a PHY number, and
            // the loopback call uses that number. The last value is 2 for on; switching off passes
            // 0.
            want.push_back({SERLANE_FAKE_DS_2_PHY, 0, r[0], r[1] + i});
            want.push_back({SERLANE_FAKE_LOOPBACK, 0, SERLANE_FAKE_PHY(r[0], r[1] + i), 2});
        }
    }
    std::vector<std::vector<u32>> got;
    for (const serlane_fake_call &c : calls()) {
        got.push_back({c.fn, c.chip, c.a, c.b});
    }
    EXPECT_EQ(got, want);
    // 16 lanes with two calls each.
    EXPECT_EQ(want.size(), 32u);

    auto reset = sym<void()>("serlane_fake_reset");
    auto script = sym<int(serlane_fake_u32, serlane_fake_u32, serlane_fake_u32, serlane_fake_u32)>(
        "serlane_fake_script");
    reset();
    // The script key for a look-up packs the macro above the lane, so macro 7 lane 1 is 0x701,
    // whereas a recorded call keeps them apart in a and b.
    script(SERLANE_FAKE_DS_2_PHY, 0, 7u << 8 | 1, 0x55);
    script(SERLANE_FAKE_LOOPBACK, 0, SERLANE_FAKE_PHY(10, 2), 0x66);
    // Macro 7 is visited before macro 10, so its 0x55 is the result and the later 0x66 is dropped.
    EXPECT_EQ(set(8, 6, 0, nullptr), 0x55);
    std::size_t loops = 0;
    for (const serlane_fake_call &c : calls()) {
        // Counts the loopback calls made, whatever they returned, so the scripted failure on macro
        // 10 lane 2 is included.
        loops += c.fn == SERLANE_FAKE_LOOPBACK && c.b == 0 ? 1 : 0;
    }
    EXPECT_EQ(loops, 15u);  // every lane tried but the one whose look-up failed
    EXPECT_TRUE(lines().empty());
}

// Every diagnostic refuses a port beyond the chips, each with its own rule.
TEST_F(PcxbaseDfx, PortRangeRules) {
    // One chip has 20 ports, numbered 0 to 19, so 20 is the first beyond it. The tracer
    // configuration is tried at its own limit of 80.
    const std::string range = "Port_id(20) is over MAX_PORTS_PROD(20)";
    struct Case {
        const char *name;
        // A plain function pointer, which the lambdas convert to because they capture nothing;
        // each gets the fixture as its argument to look up its symbol.
        int (*call)(PcxbaseDfx &);
        // Two conventions occur: -22, which is -EINVAL, and the driver's own code 0x10000002.
        // Callers of these functions see different values for the same bad port.
        int result;
        std::vector<std::string> log;
    };
    // The log lists are compared whole. The row for the capability port expects two lines, one
    // from the range check and one from the function that called it.
    const Case cases[] = {
        {"trace show",
         [](PcxbaseDfx &f) { return f.sym<int(u32, print_info *)>("pcie_ltssm_trace_show")(20, nullptr); },
         -22,
         {range}},
        {"trace clear",
         [](PcxbaseDfx &f) { return f.sym<int(u32)>("pcie_ltssm_trace_clear")(20); },
         0x10000002,
         {}},
        {"trace mode",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32)>("pcie_ltssm_trace_mode_set")(20, 1); },
         0x10000002,
         {}},
        {"load status",
         [](PcxbaseDfx &f) { return f.sym<int(u32, print_info *)>("pcie_get_load_status")(20, nullptr); },
         -22,
         {}},
        {"tracer config 80",
         [](PcxbaseDfx &f) {
             // A valid structure, so that only the port number can cause the refusal.
             dfx_tracer_cfg cfg{};
             return f.sym<int(u32, dfx_tracer_cfg *)>("pcie_tracer_config")(80, &cfg);
         },
         -22,
         {"Port_id(80) is over MAX_PORTS(80)"}},
        {"tracer config null",
         [](PcxbaseDfx &f) { return f.sym<int(u32, dfx_tracer_cfg *)>("pcie_tracer_config")(4, nullptr); },
         -22,
         {"tracer_cfg is Null"}},
        {"mode get",
         [](PcxbaseDfx &f) { return f.sym<int(u32, pcie_port_info_s *)>("pcie_mode_get")(4, nullptr); },
         -22,
         {"Port_info is Null"}},
        {"speed",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32)>("pcie_link_speed_change")(4, 5); },
         -22,
         {"speed 0x5 is invalid"}},
        {"capability port",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32)>("pcie_speed_capability_set")(20, 4, 4); },
         -22,
         {range, "port_id or chipv is invalid"}},
        {"capability max",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32)>("pcie_speed_capability_set")(4, 5, 1); },
         -22,
         {"max link speed 0x5 is invalid"}},
        {"capability target",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32)>("pcie_speed_capability_set")(4, 4, 0); },
         -22,
         {"target link speed 0x0 is invalid"}},
        {"capability order",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32)>("pcie_speed_capability_set")(4, 2, 3); },
         -22,
         {"target_link_speed can not exceed max_link_speed"}},
        {"err cnt null",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32 *)>("pcie_err_cnt_get")(4, 0, nullptr); },
         -22,
         {"err cnt addr is invalid"}},
        {"err cnt type",
         [](PcxbaseDfx &f) {
             // A valid address, so the type is what gets refused.
             u32 v = 0;
             return f.sym<int(u32, u32, u32 *)>("pcie_err_cnt_get")(4, 2, &v);
         },
         -22,
         {"type(2) is invalid"}},
        {"err clear type",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32)>("pcie_err_cnt_clear")(4, 7); },
         -22,
         {"type(7) is invalid"}},
        {"disable link",
         [](PcxbaseDfx &f) { return f.sym<int(u32)>("pcie_disable_link")(20); },
         -22,
         {range}},
        {"port en",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32)>("pcie_set_port_en")(20, 1, 0); },
         -22,
         {range}},
        {"aer type",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32)>("pcie_tl_aer_err_type_set")(4, 2, 3); },
         -22,
         {"[ERR]fault type err 3"}},
        {"aer fault",
         [](PcxbaseDfx &f) { return f.sym<int(u32, u32, u32)>("pcie_tl_aer_err_type_set")(4, 1, 3); },
         -22,
         {}},
    };
    for (const Case &c : cases) {
        // Both logs are emptied for each row, so its lines and register accesses are its own.
        hk::clear_log();
        ctrl().clear_log();
        EXPECT_EQ(c.call(*this), c.result) << c.name;
        EXPECT_EQ(bodies(), c.log) << c.name;
        EXPECT_TRUE(ctrl().log().empty()) << c.name;
    }
}

// Type 0 injects correctable errors, seen in the AER status at 0x110, and type 1 uncorrectable
// ones, seen at 0x104. The fault number is the bit number in that status.
TEST_F(PcxbaseDfx, AerInjectionRaisesTheMatchingStatusBit) {
    auto inject = sym<int(u32, u32, u32)>("pcie_tl_aer_err_type_set");
    struct Case {
        u32 type;
        u32 fault;
        std::uint64_t status;  // RP register whose bit `fault` rises; 0 when nothing is injected
        // Independent of status: fault 21 is injected and logged, fault 13 is logged only, and
        // fault 4 is injected with no line, shown as nullptr.
        const char *log;
    };
    const Case cases[] = {
        {0, 0, 0x110, nullptr},
        {0, 12, 0x110, nullptr},
        {0, 13, 0, "Advisory nonROfatal error status,not used"},
        {0, 15, 0, "Header log overflow status.not used"},
        {1, 4, 0x104, nullptr},
        {1, 17, 0x104, nullptr},
        {1, 20, 0x104, nullptr},
        {1, 21, 0x104, "ACS violation status,used for RP"},
        {1, 23, 0, "multicast block status,not used"},
        {1, 26, 0x104, "Poisoned TLP Egress Blocked Status, used for RP"},
    };
    for (const Case &c : cases) {
        // Clears the bit raised by the row before, since the checks compare the whole registers.
        ctrl().poke(rp(4, 0x104), 0);
        ctrl().poke(rp(4, 0x110), 0);
        hk::clear_log();
        // Returns 0 also for the faults that are logged as not used and not injected.
        EXPECT_EQ(inject(4, c.type, c.fault), 0) << c.type << " " << c.fault;
        // Both statuses are checked in each row: type 0 with fault 12 must give 0x1000 at 0x110
        // and leave 0x104 at 0.
        EXPECT_EQ(ctrl().peek(rp(4, 0x104)), c.status == 0x104 ? 1u << c.fault : 0u) << c.fault;
        EXPECT_EQ(ctrl().peek(rp(4, 0x110)), c.status == 0x110 ? 1u << c.fault : 0u) << c.fault;
        // The injection register is 0x2A8 for type 0 and 0x2A4 for type 1.
        EXPECT_EQ(ctrl().peek(sim::pcie_port_window(4) + (c.type == 0 ? 0x2A8 : 0x2A4)),
                  0u);  // pulsed, not left on
        EXPECT_EQ(bodies(), c.log == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.log})
            << c.fault;
    }
}

// Fault 24 needs its severity bit set during the injection. The test replays the register log to
// see the order: severity raised, error injected, severity put back.
TEST_F(PcxbaseDfx, AtomicOpEgressBlockedIsInjectedFatalAndItsSeverityRestored) {
    auto inject = sym<int(u32, u32, u32)>("pcie_tl_aer_err_type_set");
    ctrl().poke(rp(4, 0x10C), 0x00000030);  // severity bit 24 clear, others set
    ctrl().clear_log();
    EXPECT_EQ(inject(4, 1, 24), 0);
    std::vector<std::uint64_t> sev;
    bool injected_while_fatal = false;
    for (const hwbus::Access &a : ctrl().log()) {
        // Logged addresses are bus addresses, so the chip base is added.
        if (a.is_write && a.addr == sim::pcie_chip_base(0) + rp(4, 0x10C)) {
            sev.push_back(a.value);
        }
        if (a.is_write && a.addr == sim::pcie_chip_base(0) + sim::pcie_port_window(4) + 0x2A4 &&
            a.value == 1u << 24) {
            // Exactly one severity write so far means that bit 24 was raised and not yet restored
            // when the error went in.
            injected_while_fatal = sev.size() == 1;
        }
    }
    // 0x30 with bit 24 added is 0x01000030; the second write brings back the old value with its
    // other bits intact.
    EXPECT_EQ(sev, (std::vector<std::uint64_t>{0x01000030, 0x00000030}));
    EXPECT_TRUE(injected_while_fatal);
    EXPECT_EQ(ctrl().peek(rp(4, 0x104)), 1u << 24);
    EXPECT_EQ(bodies(), std::vector<std::string>{"AtomicOP egress port block status,used for RP"});
}

TEST_F(PcxbaseDfx, DisablingAPortStuckInStateZeroSleepsThriceAndPulsesForceIdle) {
    auto port_en = sym<int(u32, u32, u32)>("pcie_set_port_en");
    std::uint64_t en = sim::pcie_core_global(0) + 0x4;
    // Bit 0 enables port 0 and bit 8 port 4, so disabling port 4 must leave 0x1.
    ctrl().poke(en, 0x101);
    // LTSSM state 0, which the driver finds unchanged at each look and reports as stuck.
    ctrl().poke(mac(4, 0x60), 0);
    vclock::Nanos t0 = now();
    ctrl().clear_log();
    EXPECT_EQ(port_en(4, 0, 10), 0);
    // Three sleeps of 24 ms, then the 10 ms the caller asked for: 82 ms.
    EXPECT_EQ(now() - t0, (3 * 24 + 10) * vclock::kMs);
    EXPECT_EQ(ctrl().peek(en), 0x1u);
    EXPECT_EQ(bodies(), std::vector<std::string>{"Port_id(4) ltssm stucked status=0!!"});
    std::vector<std::uint64_t> idle;
    for (const hwbus::Access &a : ctrl().log()) {
        // Port 4's bit in the force-idle register is bit 4, so the pulse is 0x10 followed by 0.
        if (a.is_write && a.addr == sim::pcie_chip_base(0) + sim::kPcieApIobTx + 0x8F4) {
            idle.push_back(a.value);
        }
    }
    EXPECT_EQ(idle, (std::vector<std::uint64_t>{0x10, 0x0}));

    // A port whose LTSSM moves sleeps only the given time (100 ms for 0); enabling returns at once.
    ctrl().poke(mac(4, 0x60), 0x11u << 24);
    hk::clear_log();
    t0 = now();
    EXPECT_EQ(port_en(4, 0, 0), 0);
    EXPECT_EQ(now() - t0, 100 * vclock::kMs);
    EXPECT_TRUE(lines().empty());
    t0 = now();
    EXPECT_EQ(port_en(4, 1, 50), 0);
    EXPECT_EQ(now() - t0, 0);
    // Port 4's bit 8 is back beside port 0's bit 0, which stayed set throughout.
    EXPECT_EQ(ctrl().peek(en), 0x101u);
}

TEST_F(PcxbaseDfx, PortInformationSpeedsLinkDisableAndCounters) {
    ctrl().poke(sim::pcie_core_global(1) + 0x80, 0x1);  // port 8 is a root port
    // Filled with 9, a value none of the fields should end with, so a field left unwritten shows.
    pcie_port_info_s info{9, 9, 9, 9};
    ASSERT_EQ(sym<int(u32, pcie_port_info_s *)>("pcie_mode_get")(8, &info), 0);
    EXPECT_EQ(info.port_type, 1u);
    EXPECT_EQ(info.port_width, 16u);
    EXPECT_EQ(info.port_gen, 4u);
    EXPECT_EQ(info.link_status, 1u);

    ASSERT_EQ(sym<int(u32, u32)>("pcie_link_speed_change")(8, 3), 0);
    // The low four bits of Link Control 2 hold the target speed, and bit 5 of Link Control,
    // checked next, starts the retraining that applies it.
    EXPECT_EQ(ctrl().peek(rp(8, 0x70)) & 0xF, 3u);
    EXPECT_EQ(ctrl().peek(rp(8, 0x50)) & 0x20, 0x20u);
    ASSERT_EQ(sym<int(u32, u32, u32)>("pcie_speed_capability_set")(8, 3, 2), 0);
    // Link Capabilities holds the width from bit 4 and the maximum speed in bits 3:0: x16 at speed
    // 3 is 0x103. The target of 2 goes to Link Control 2 instead.
    EXPECT_EQ(ctrl().peek(rp(8, 0x4C)), 16u << 4 | 3);
    EXPECT_EQ(ctrl().peek(rp(8, 0x70)) & 0xF, 2u);

    ctrl().poke(lane_reg(0, 8, 0x10), 0x8000);
    ASSERT_EQ(sym<int(u32)>("pcie_disable_link")(4), 0);
    EXPECT_EQ(ctrl().peek(lane_reg(0, 8, 0x10)), 0x4000u);  // receive-valid 0, its override on

    std::uint64_t dl = sim::pcie_port_window(4) + sim::kPcieDl;
    // Each counter is the low byte of its register. The upper bytes are not zero, so a read that
    // is too wide or a clear that wipes the whole register would show.
    ctrl().poke(dl + 0x50, 0x1234);
    ctrl().poke(dl + 0x54, 0x5607);
    u32 lcrc = 0;
    u32 dcrc = 0;
    ASSERT_EQ(sym<int(u32, u32, u32 *)>("pcie_err_cnt_get")(4, 1, &lcrc), 0);
    ASSERT_EQ(sym<int(u32, u32, u32 *)>("pcie_err_cnt_get")(4, 0, &dcrc), 0);
    EXPECT_EQ(lcrc, 0x34u);
    EXPECT_EQ(dcrc, 0x07u);
    ASSERT_EQ(sym<int(u32, u32)>("pcie_err_cnt_clear")(4, 1), 0);
    // Only the low byte of the chosen counter is cleared: 0x1234 becomes 0x1200, and the other
    // register keeps its value.
    EXPECT_EQ(ctrl().peek(dl + 0x50), 0x1200u);
    EXPECT_EQ(ctrl().peek(dl + 0x54), 0x5607u);
}

TEST_F(PcxbaseDfx, LoadStatusAndErrorCodeStateGoToTheBufferAndTheLog) {
    // The state sits from bit 16 up and is printed in hex. The low half has one bit per lane,
    // printed counting from 1: 0x8005 has bits 0, 2 and 15, hence lanes 1, 3 and 16.
    ctrl().poke(mac(4, 0x24C), 0x11u << 16 | 0x8005);
    char buf[256] = {};
    print_info info{buf, sizeof(buf), 0};
    ASSERT_EQ(sym<int(u32, print_info *)>("pcie_get_load_status")(4, &info), 0);
    // The first line is worded differently in the buffer and in the log, so the two are compared
    // separately.
    EXPECT_EQ(std::string(buf),
              "the the ltssm state is : 11\nthe number 1 lane has load.\nthe number 3 lane has load.\n"
              "the number 16 lane has load.\n");
    // The used length leaves out the terminating zero.
    EXPECT_EQ(info.used_lenth, std::string(buf).size());
    EXPECT_EQ(bodies(),
              (std::vector<std::string>{"the ltssm state is : 11", "the number 1 lane has load.",
                                        "the number 3 lane has load.", "the number 16 lane has load."}));

    hk::clear_log();
    // Each counter its own value, with bits set above its field, so that a counter read from
    // another's register or with the wrong width shows.
    const std::uint64_t dl = sim::pcie_port_window(4) + sim::kPcieDl;
    ctrl().poke(mac(4, 0x5C), 0xA0000005);   // PHY lane errors 15:0
    ctrl().poke(mac(4, 0x8C), 0x5A000106);   // symbol unlocks 15:0
    ctrl().poke(mac(4, 0x54), 0x80000080);   // interrupt status, whole
    ctrl().poke(mac(4, 0x2B8), 0x00310203);  // loopback data errors 15:0
    ctrl().poke(mac(4, 0x2BC), 0x00420009);  // PCS receive errors 15:0
    ctrl().poke(mac(4, 0x39C), 0x0053000B);  // framing errors 15:0
    ctrl().poke(dl + 0x50, 0x1107);          // LCRC errors 7:0
    ctrl().poke(dl + 0x54, 0x110C);          // DCRC errors: not among them
    char text[512] = {};
    print_info out{text, sizeof(text), 0};
    ASSERT_EQ(sym<int(u32, print_info *)>("pcie_error_code_state_get")(4, &out), 0);
    // The masked fields print in decimal: 0x5A000106 gives 0x0106, or 262, and 0x00310203 gives
    // 0x0203, or 515. The number in brackets after each function name is compared too, so a change
    // to it in the driver's output breaks this test.
    EXPECT_EQ(std::string(text),
              "\r\n[pcie_get_phy_lane_err_counter][92]: phy_lane_err_counter = 5"
              "\r\n[pcie_get_symbol_unlock_counter][107]: symbol_unlock_counter = 262"
              "\r\n[pcie_get_mac_int_status][122]: mac_int_status = 0x80000080"
              "\r\n[pcie_get_loop_back_link_data_err_cnt][137]: loop_back_link_data_err_cnt = 515"
              "\r\n[pcie_get_pcs_rx_err_cnt][152]: pcs_rx_err_cnt = 9"
              "\r\n[pcie_get_reg_framing_err_count][167]: reg_framing_err_count = 11"
              "\r\n[pcie_get_dl_lcrc_err_num][183]: dl_lcrc_err_num = 7");
    EXPECT_EQ(bodies(), (std::vector<std::string>{"phy_lane_err_counter = 5", "symbol_unlock_counter = 262",
                                                  "mac_int_status = 0x80000080",
                                                  "loop_back_link_data_err_cnt = 515", "pcs_rx_err_cnt = 9",
                                                  "reg_framing_err_count = 11", "dl_lcrc_err_num = 7"}));

    // A buffer too small for the second line ends the output there with 0xE018.
    char small[80] = {};
    // The first line takes 63 of the 80 bytes, and the 17 left cannot hold the second.
    print_info tight{small, sizeof(small), 0};
    hk::clear_log();
    EXPECT_EQ(sym<int(u32, print_info *)>("pcie_error_code_state_get")(4, &tight), 0xE018);
    EXPECT_EQ(tight.used_lenth,
              std::string("\r\n[pcie_get_phy_lane_err_counter][92]: phy_lane_err_counter = 5").size());
    // Only the used bytes are compared, so whatever the failed line left behind them does not
    // matter.
    EXPECT_EQ(std::string(small, tight.used_lenth),
              "\r\n[pcie_get_phy_lane_err_counter][92]: phy_lane_err_counter = 5");
    // The log stops at the same point as the buffer: the counters after the failure are not
    // reported at all.
    EXPECT_EQ(bodies(), std::vector<std::string>{"phy_lane_err_counter = 5"});
}

TEST_F(PcxbaseDfx, TracerConfigSetsItsFieldsThenRecaptures) {
    auto config = sym<int(u32, dfx_tracer_cfg *)>("pcie_tracer_config");
    dfx_tracer_cfg cfg{1, 1, 5, 0x2A, 0x11, 0x300};
    // Puts an entry in the ring first, so that finding it empty afterwards shows the recapture.
    ctrl().trace_ltssm(4, 0x10);
    ASSERT_EQ(config(4, &cfg), 0);
    // The fields pack into 0x8005002A here and 0x00110300 in the next register.
    EXPECT_EQ(ctrl().peek(mac(4, 0x2DC)), 0x80000000u | 5u << 16 | 0x2A);
    EXPECT_EQ(ctrl().peek(mac(4, 0x2E0)), 0x11u << 16 | 0x300);
    EXPECT_EQ(ctrl().peek(mac(4, 0x88)), 0u);  // recaptured: the ring is empty again
    // The nines must not reach the registers: with the first two fields at 0 the rest of the
    // structure is ignored.
    dfx_tracer_cfg off{0, 0, 9, 9, 9, 9};
    ASSERT_EQ(config(4, &off), 0);
    EXPECT_EQ(ctrl().peek(mac(4, 0x2DC)), 5u << 16 | 0x2A);  // only the capture-mode bit changes
}

}  // namespace
