// The 30G test-feature road as arm-server runs it after the tool road's bring-up of macro 2, then
// the tool on the same lane: injected PRBS errors, a refused loopback type and the loopback read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hostkernel/harness.h"
#include "serdes30_test_road.h"
#include "serdes_tool/tool_client.h"
#include "serdes_tool_road.h"
#include "sim/arm_soc.h"
#include "sim/serdes30_bank.h"

namespace {

constexpr unsigned kLane = 8;  // lane 4 of macro 2
constexpr unsigned kMacroLane = 4;

class Serdes30TestRoad : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("serlane", "chipn=1"), 0);
        testing::internal::CaptureStdout();
        const runner::Status tool_road = run_serdes_tool_road(0, 2, 4);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(tool_road.ok()) << out;
    }

    std::string Run(runner::Status *status) {
        testing::internal::CaptureStdout();
        *status = run_serdes30_test_road(0, kLane);
        return testing::internal::GetCapturedStdout();
    }

    tool::Reply Tool(unsigned iotype, tool::Cmd cmd) {
        cmd.start_sds_id = kLane;
        cmd.sds_num = 1;
        return client.call(iotype, cmd);
    }

    sim::ArmSoc soc{sim::ChipVersion::Cs, 1};
    sim::Serdes30Bank bank{soc};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    hk::UserProcess proc{0, 0, "serdes_tool"};
    tool::Client client{proc};
};

TEST_F(Serdes30TestRoad, LoopsLaneEightBackAndChecksItsOwnPrbs31) {
    runner::Status status;
    const std::string out = Run(&status);
    EXPECT_TRUE(status.ok()) << status.why();
    EXPECT_EQ(
        out,
        "arm-server: road serdes-tool: chip 0 lane 8 loopback par_tx2rx, prbs31 tx and rx, prbs status\n"
        "arm-server: road serdes-tool: loop par_tx2rx: ioctl 0, reply 35 bytes: lane[8] set loop par_tx2rx "
        "success\n"
        "arm-server: road serdes-tool: prbs31 tx: ioctl 0, reply 21 bytes: \nserdes 8 prbs_set ok\n"
        "arm-server: road serdes-tool: prbs31 rx: ioctl 0, reply 21 bytes: \nserdes 8 prbs_set ok\n"
        "arm-server: road serdes-tool: prbs status: ioctl 0, reply 73 bytes: \n PhySds 08(02,04) prbs: en 1, "
        "type prbs31, state 0, cnt 0x0   ;  alos: 0\n");
    // No polarity swap on the loop: the saved polarities stay.
    EXPECT_EQ((bank.macro(0, 2).peek(0x4004 + 512 * kMacroLane) >> 8) & 1, 0);
    EXPECT_EQ((bank.macro(0, 2).peek(0x4098 + 512 * kMacroLane) >> 8) & 1, 0);

    ASSERT_GE(client.open(), 0);
    bank.macro(0, 2).inject_prbs_errors(kMacroLane, 700);
    tool::Cmd prbs_status;
    prbs_status.cmd_type = 1;
    EXPECT_EQ(Tool(tool::kPrbs, prbs_status).text,
              "\n PhySds 08(02,04) prbs: en 1, type prbs31, state 1, cnt 0x2bc ;  alos: 0");
    // Reading the checker's word cleared the count.
    EXPECT_EQ(Tool(tool::kPrbs, prbs_status).text,
              "\n PhySds 08(02,04) prbs: en 1, type prbs31, state 0, cnt 0x0   ;  alos: 0");

    tool::Cmd loop3;
    loop3.rw = tool::kWrite;
    loop3.val0 = 3;
    EXPECT_EQ(Tool(tool::kLoop, loop3).text, "lane[8] set loop ser_tx2rx failed\n");
    EXPECT_NE(hk::log_text().find("Serdes chk err tavsd_set_loopback_tq7 "), std::string::npos);
    tool::Cmd read;
    EXPECT_EQ(Tool(tool::kLoop, read).text, "lane[8] loop status is: par_tx2rx  \n");
    client.close();
}

TEST_F(Serdes30TestRoad, FailsTheStepWhenTheLoopbackIsRefused) {
    // The lane's receiver centre path powered down: the loopback refuses the lane.
    sim::Serdes30Macro &m = bank.macro(0, 2);
    const std::uint32_t csr49 = 0x40E2 + 512 * kMacroLane;
    m.poke(csr49, static_cast<std::uint16_t>(m.peek(csr49) & ~0x4));
    runner::Status status;
    const std::string out = Run(&status);
    EXPECT_EQ(status.why(), "road serdes-tool: loop par_tx2rx");
    EXPECT_NE(out.find("arm-server: road serdes-tool: loop par_tx2rx: ioctl 0, status 0x235, reply 34 bytes: "
                       "lane[8] set loop "
                       "par_tx2rx failed\narm-server: failed: road serdes-tool: loop par_tx2rx\n"),
              std::string::npos)
        << out;
}

// The tool reaches the monitors, the eye scans and the dumps of the brought-up lane.
TEST_F(Serdes30TestRoad, ToolReachesMonitorsEyeScansAndDumps) {
    ASSERT_GE(client.open(), 0);
    struct Case {
        const char *name;
        unsigned iotype;
        tool::Cmd cmd;
    };
    tool::Cmd hvcc;
    hvcc.chnl_sel = 3 | (6 << 8) | (1 << 16) | (2 << 24);  // HVCC, 1024 steps over 800
    hvcc.tap1_type = 800 | (5 << 16);
    tool::Cmd dpm;
    tool::Cmd eye4;
    tool::Cmd ram;
    ram.cmd_type = 2;
    tool::Cmd cs_cfg;
    cs_cfg.cmd_type = 4;
    const Case cases[] = {{"voltage", tool::kVoltage, hvcc},
                          {"eye", tool::kEye, eye4},
                          {"ram", tool::kDump, ram},
                          {"cs cfg", tool::kDump, cs_cfg}};
    const char *const expected[] = {
        "\n[chip0 sds8] hvcc voltage value: 900 mV\n",
        "\n PhySds 08(02,04) eye: low: -60,    top:  60,    left:-20,  right: 20  ",
        "\n18000:",
        "CS or PLL0 PLAN_ID = 10",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        tool::Reply r = Tool(c.iotype, c.cmd);
        EXPECT_EQ(r.ret, 0) << c.name;
        EXPECT_NE(r.text.find(expected[i]), std::string::npos) << c.name << "\n" << r.text;
    }
    // DPM of the lane's macro: its shared-sensor macro 3 is still down, so the temperature task
    // never finishes there and the report fails with the corner step.
    tool::Reply r = Tool(tool::kDpm, dpm);
    EXPECT_NE(r.text.find("chip0 macro2 get dpm info fail ret 0x1321"), std::string::npos) << r.text;
    client.close();
}

// The tool road's macro init brought macro 2 up from the product rows 4 to 11 in order: lanes 4 to
// 7 run PLL1 on plan 12 (25.78125 Gb/s), lanes 8 to 11 PLL0 on plan 10, and the later lanes' records
// leave PLL1 alone. The hardware and the saved plans agree, before and after a reload of serlane.
TEST_F(Serdes30TestRoad, MacroInitLeavesEachPllOnThePlanOfTheLanesThatRunFromIt) {
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "after the macro init" : "after rmmod and insmod");
        if (load == 1) {
            ASSERT_EQ(kernel.rmmod("serlane"), 0);
            ASSERT_EQ(kernel.insmod("serlane", "chipn=1"), 0);
        }
        ASSERT_GE(client.open(), 0);
        tool::Cmd cs_cfg;
        cs_cfg.cmd_type = 4;
        cs_cfg.start_sds_id = 4;
        cs_cfg.sds_num = 1;
        const std::string clk = client.call(tool::kDump, cs_cfg).text;
        const std::size_t pll1 = clk.find("CS or PLL1");
        ASSERT_NE(pll1, std::string::npos) << clk;
        EXPECT_EQ(clk.substr(pll1),
                  "CS or PLL1 PLAN_ID = 12 \nPLL1 is locked\nDIV CSR is 0xd0a9  0x8211\n"
                  "HSCLK = REF1 * Na_div * Nb / (S * M * Kb)\n"
                  "      = 156250(khz) * 3 * 55 / (1 * 2 * 1)\n      = 12890625\n"
                  " mclk = 1289062   mclk_32b = 805664\nSerial clk = HSCLK * 2 * MODE");
        const std::string head =
            "\nplan id\tdata_rate\trefclk\tcsh_flg\ths_freq \tcs_div0\tcs_div1\ttx_cfg\trx_cfg\trxo_32b\n\n";
        const std::string plan12 = "12\t25781250\t156250\t0\t12890625\t0x90a9\t0x8251\t0x8008\t0x8006\t8\n";
        const std::string plan10 = "10\t 1250000\t156250\t0\t 5000000\t0x8a62\t0x8610\t0xcc08\t0xcc06\t16\n";
        for (unsigned lane = 4; lane < 12; ++lane) {
            tool::Cmd plan;
            plan.start_sds_id = lane;
            plan.sds_num = 1;
            EXPECT_EQ(client.call(tool::kFreqPlan, plan).text, head + (lane < 8 ? plan12 : plan10)) << lane;
        }
        client.close();
    }
}

// rmmod and insmod over the brought-up 30G macros: the load-time sync rebuilds each lane's plans
// from the hardware.
TEST_F(Serdes30TestRoad, ReloadRebuildsTheLanePlansFromTheHardware) {
    ASSERT_GE(client.open(), 0);
    for (unsigned macro : {3u, 1u, 0u}) {
        tool::Cmd init;
        init.rw = tool::kWrite;
        init.macro_id = macro;
        init.init_param = 4;
        ASSERT_EQ(client.call(tool::kPower, init).text,
                  "macro[" + std::to_string(macro) + "] init success\n");
    }
    client.close();
    ASSERT_EQ(kernel.rmmod("serlane"), 0);
    ASSERT_EQ(kernel.insmod("serlane", "chipn=1"), 0);
    ASSERT_GE(client.open(), 0);
    tool::Cmd info;
    info.sds_num = 28;
    const std::string text = client.call(tool::kMainInfo, info).text;
    client.close();
    for (unsigned lane = 0; lane < 28; ++lane) {
        SCOPED_TRACE(lane);
        const std::size_t at = text.find("\n chip0 sds" + std::to_string(lane) + "(");
        ASSERT_NE(at, std::string::npos) << text;
        const std::string line = text.substr(at, text.find('\n', at + 1) - at);
        const std::size_t p = line.find("plan_id(cs:");
        ASSERT_NE(p, std::string::npos) << line;
        unsigned cs = 0;
        unsigned ds = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + p, "plan_id(cs:%u,ds:%u)", &cs, &ds), 2) << line;
        EXPECT_EQ(ds, cs) << line;  // a lane runs the plan of the PLL on its spine
        EXPECT_EQ(ds, lane < 8 ? 12u : lane < 12 ? 10u : 5u) << line;
    }
}

}  // namespace
