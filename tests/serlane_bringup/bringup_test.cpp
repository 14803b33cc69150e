// Parallel init and its step-major engine, macro and lane re-initialisation, core power and SSC.
#include "bringup_fixture.h"

namespace serlane_bringup_test {
namespace {

using opsfake::Call;
using BringupTest = OpsTest;

// The rows of the other chips are compared byte for byte with chip 0's, so that the field checks
// after that need to look at chip 0 only.
TEST(InitValues, RowsFollowTheLaneGroupsAndAreTheSameForEveryChip) {
    const TAVIX_API_SERDES_INIT_S *row = g_tavix_serdes_init_value[0];
    for (u32 chip = 1; chip < CHIP0_CHIP_NUM; ++chip) {
        EXPECT_EQ(std::memcmp(row, g_tavix_serdes_init_value[chip], sizeof(g_tavix_serdes_init_value[0])), 0);
    }
    // plan0 and plan1 are the rate plans a lane names for PLL0 and PLL1, and cs tells which PLL it
    // runs from. Lane 0 names 11 and 12 with cs 1, so it runs plan 12. Lane 20 has plan1 0,
    // meaning no plan for PLL1.
    const struct {
        u32 lane, plan0, plan1, cs, ref;
        TAVIX_USE_MODE_E mode;
        TAVIX_TXOCLK16B32B_MODE_E txo;
        u32 term, tx_pn, rx_pn, main, ctle_za2;
    } spots[] = {
        // clang-format off
        {.lane = 0, .plan0 = 11, .plan1 = 12, .cs = 1, .ref = 1, .mode = TAVIX_USE_MODE_ETH, .txo = TAVIX_TXOCLK16B32B_MODE_32B,
         .term = 0, .tx_pn = 1, .rx_pn = 0, .main = 53, .ctle_za2 = 2},
        {.lane = 2, .plan0 = 11, .plan1 = 12, .cs = 1, .ref = 1, .mode = TAVIX_USE_MODE_ETH, .txo = TAVIX_TXOCLK16B32B_MODE_32B,
         .term = 0, .tx_pn = 0, .rx_pn = 1, .main = 53, .ctle_za2 = 2},
        {.lane = 5, .plan0 = 10, .plan1 = 12, .cs = 1, .ref = 1, .mode = TAVIX_USE_MODE_ETH, .txo = TAVIX_TXOCLK16B32B_MODE_32B,
         .term = 0, .tx_pn = 0, .rx_pn = 1, .main = 53, .ctle_za2 = 2},
        {.lane = 7, .plan0 = 10, .plan1 = 12, .cs = 1, .ref = 1, .mode = TAVIX_USE_MODE_ETH, .txo = TAVIX_TXOCLK16B32B_MODE_32B,
         .term = 0, .tx_pn = 1, .rx_pn = 0, .main = 53, .ctle_za2 = 2},
        {.lane = 9, .plan0 = 10, .plan1 = 10, .cs = 0, .ref = 1, .mode = TAVIX_USE_MODE_ETH, .txo = TAVIX_TXOCLK16B32B_MODE_32B,
         .term = 0, .tx_pn = 0, .rx_pn = 0, .main = 63, .ctle_za2 = 5},
        {.lane = 20, .plan0 = 5, .plan1 = 0, .cs = 0, .ref = 0, .mode = TAVIX_USE_MODE_QOLX, .txo = TAVIX_TXOCLK16B32B_MODE_32B,
         .term = 1, .tx_pn = 0, .rx_pn = 0, .main = 53, .ctle_za2 = 2},
        {.lane = 32, .plan0 = 13, .plan1 = 15, .cs = 0, .ref = 0, .mode = TAVIX_USE_MODE_PCIE, .txo = TAVIX_TXOCLK16B32B_MODE_DISABLE,
         .term = 0, .tx_pn = 1, .rx_pn = 0, .main = 53, .ctle_za2 = 4},
        {.lane = 33, .plan0 = 13, .plan1 = 15, .cs = 0, .ref = 0, .mode = TAVIX_USE_MODE_PCIE, .txo = TAVIX_TXOCLK16B32B_MODE_DISABLE,
         .term = 0, .tx_pn = 0, .rx_pn = 0, .main = 53, .ctle_za2 = 4},
        {.lane = 47, .plan0 = 17, .plan1 = 20, .cs = 0, .ref = 1, .mode = TAVIX_USE_MODE_SAS, .txo = TAVIX_TXOCLK16B32B_MODE_DISABLE,
         .term = 0, .tx_pn = 0, .rx_pn = 0, .main = 53, .ctle_za2 = 4},
        {.lane = 67, .plan0 = 13, .plan1 = 15, .cs = 0, .ref = 0, .mode = TAVIX_USE_MODE_PCIE, .txo = TAVIX_TXOCLK16B32B_MODE_DISABLE,
         .term = 0, .tx_pn = 0, .rx_pn = 0, .main = 53, .ctle_za2 = 4},
        // clang-format on
    };
    for (const auto &s : spots) {
        const TAVIX_API_SERDES_INIT_S &r = row[s.lane];
        EXPECT_EQ(r.phy_sds_id, s.lane);
        EXPECT_EQ(r.serdes_rate_type[0], s.plan0) << s.lane;
        EXPECT_EQ(r.serdes_rate_type[1], s.plan1) << s.lane;
        EXPECT_EQ(r.use_cs_id, s.cs) << s.lane;
        EXPECT_EQ(r.refclk_sel, s.ref) << s.lane;
        EXPECT_EQ(r.use_mode, s.mode) << s.lane;
        EXPECT_EQ(r.txo_16b32b_mode, s.txo) << s.lane;
        EXPECT_EQ(r.rxtermfloating, s.term) << s.lane;
        EXPECT_EQ(r.tx_pn_cross_en, s.tx_pn) << s.lane;
        EXPECT_EQ(r.rx_pn_cross_en, s.rx_pn) << s.lane;
        EXPECT_EQ(r.tx_pre_cfg.fir_main, s.main) << s.lane;
        EXPECT_EQ(r.rx_ctle_cfg.CTLEZA2, s.ctle_za2) << s.lane;
    }
    // Pre-tap -10 except on lanes 8 to 11; the SAS set D and the PCIe set C differ in two fields.
    EXPECT_EQ(row[0].tx_pre_cfg.fir_pre1, -10);
    EXPECT_EQ(row[10].tx_pre_cfg.fir_pre1, 0);
    EXPECT_EQ(row[44].rx_ctle_cfg.CTLEBST2, 3);
    EXPECT_EQ(row[44].rx_ctle_cfg.CTLEBST3, 2);
    EXPECT_EQ(row[43].rx_ctle_cfg.CTLEBST2, 1);
    EXPECT_EQ(row[43].rx_ctle_cfg.CTLEPASSGN, 1);
    // The spot rows cover ten lanes; the totals over all lanes catch a swapped polarity on a lane
    // that has no spot row.
    u32 tx_swapped = 0;
    u32 rx_swapped = 0;
    for (u32 lane = 0; lane < CHIP0_SERDES_ALL_LANE_NUM; ++lane) {
        tx_swapped += row[lane].tx_pn_cross_en;
        rx_swapped += row[lane].rx_pn_cross_en;
        EXPECT_EQ(row[lane].cs_init_type, TAVIX_MOUDEL_INIT_NORMAL);
        EXPECT_EQ(row[lane].dpm_bypass_en, 0u);
    }
    EXPECT_EQ(tx_swapped, 5u);
    EXPECT_EQ(rx_swapped, 4u);
}

// Lane 36 is lane 0 of macro 5 and lane 56 is lane 0 of macro 8, so the two records make two
// macros with one lane each.
TEST_F(BringupTest, TwoMacrosRunStepMajorHoldingBothMacrosBusyWordsThroughout) {
    auto rec = Records(36, 1);
    auto rec56 = Records(56, 1);
    rec.push_back(rec56[0]);
    ASSERT_EQ(chip0_serdes_par_init(0, 2, rec.data()), 0u);

    auto steps = model->calls("tavsd_macro_step_init");
    // Step 0 runs on both macros before step 1 runs on either, and so on up to step 3.
    EXPECT_EQ(Steps(steps), (std::vector<std::pair<u32, u32>>{
                                {0, 5}, {0, 8}, {1, 5}, {1, 8}, {2, 5}, {2, 8}, {3, 5}, {3, 8}}));
    for (const Call &c : steps) {
        // held is a mask with one bit per macro whose words are taken at the time of the call.
        // Bits 5 and 8 (0x120) must both be set even though the step itself works on one macro.
        EXPECT_EQ(c.held & ((1u << 5) | (1u << 8)), (1u << 5) | (1u << 8)) << "step " << c.args[0];
        // A first bring-up of the macro, its clock slices and its lane.
        EXPECT_EQ(c.args[1], 0u);
        EXPECT_EQ(c.args[2], 1u);
        EXPECT_EQ(c.args[3], 1u);
    }
    EXPECT_TRUE(BusyFree(0, 5));
    EXPECT_TRUE(BusyFree(0, 8));
    // Neither macro ran a plan: both cores were powered up at their pins before step 0.
    EXPECT_EQ(CfgWrites(5), CorePowerUp16G());
    EXPECT_EQ(CfgWrites(8), CorePowerUp16G());
    EXPECT_TRUE(LogHas("chip0 par_init0 m5d0 init to 13(2500000) (cs0, ref0, init_type 0,0)\n"));
    EXPECT_TRUE(LogHas("chip0 par_init1 m8d0 init to 13(2500000) (cs0, ref0, init_type 0,0)\n"));
    EXPECT_TRUE(LogHas("tx_cfg_csr : 0xb400 , val in chip_serdes_plan is : 0xb400!!!\n"));
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_USE_MODE, 0), 1u);
    // Both PLLs get a reference clock item, since the lane names a plan for each: 13 on PLL0 and
    // 15 on PLL1.
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0), 100000u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1), 100000u);
    // Only the chip's saved-state block is left: the macro records are freed.
    EXPECT_EQ(kernel.live_allocations(), 1u);
}

TEST_F(BringupTest, AStepFailureDropsThatMacroOnlyAndIsReportedComposed) {
    // Only step 1 of macro 5 fails, with 0x31; macro 8 sees success throughout.
    model->hook("tavsd_macro_step_init",
                [](const Call &c) { return (c.macro == 5 && c.args[0] == 1) ? 0x31u : 0u; });
    auto rec = Records(36, 1);
    rec.push_back(Records(56, 1)[0]);
    // Each level appends a hex digit to the status it got from below: 0x31 becomes 0x312, then
    // 0x3124, then 0x31244. The three log checks below follow the same chain, so changing a step
    // number at one level changes them too.
    EXPECT_EQ(chip0_serdes_par_init(0, 2, rec.data()), 0x31244u);
    // Macro 5 is missing from steps 2 and 3, while macro 8 still runs all four.
    EXPECT_EQ(Steps(model->calls("tavsd_macro_step_init")),
              (std::vector<std::pair<u32, u32>>{{0, 5}, {0, 8}, {1, 5}, {1, 8}, {2, 8}, {3, 8}}));
    EXPECT_TRUE(LogHas(" chip0 macro5 par_init fail in step 1 ret: 0x31 \n"));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_serdes_par_init_process", "ret_all", 0x31)));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_serdes_par_init_data", "ret", 0x312)));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_serdes_par_init", "ret", 0x3124)));
    // The macro that dropped out must give its words back as well, or later operations on it would
    // wait forever.
    EXPECT_TRUE(BusyFree(0, 5));
    EXPECT_TRUE(BusyFree(0, 8));
}

TEST_F(BringupTest, ARunningClockSliceWithTheSameClocksIsLeftAloneUnlessForced) {
    // A saved plan is what makes a macro count as running. Lane 36 asks for plan 13 on PLL0, which
    // has the clocks of the saved plan 14.
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 14);  // gen2: same HS clock and mclk as gen1
    auto rec = Records(36, 1);
    ASSERT_EQ(chip0_serdes_par_init(0, 1, rec.data()), 0u);
    auto steps = model->calls("tavsd_macro_step_init");
    ASSERT_EQ(steps.size(), 4u);
    // The values are the step, whether the macro was already running, whether its clock slices are
    // set up, and whether its lanes are. Here the macro runs, the clock slice is kept and the lane
    // is still initialised.
    EXPECT_EQ(steps[0].args, (std::vector<std::uint64_t>{0, 1, 0, 1}));
    // No pin is written: the power-up sequence pulls power and reset low, which would take down
    // whatever already runs on the macro.
    EXPECT_TRUE(CfgWrites(5).empty());

    model->clear_calls();
    rec[0].cs_init_type = TAVIX_MOUDEL_INIT_FORCE;
    ASSERT_EQ(chip0_serdes_par_init(0, 1, rec.data()), 0u);
    // Forcing changes the third value only, so the macro still counts as running.
    EXPECT_EQ(model->calls("tavsd_macro_step_init")[0].args, (std::vector<std::uint64_t>{0, 1, 1, 1}));
}

// The clock-slice decision compares the running plan's HS clock and mclk with the requested one's.
// Lane 8 asks for plan 10 on PLL0 (HS clock 5000000, mclk 500000); plan 9 has the same HS clock
// and mclk 125000, plan 11 another HS clock.
TEST_F(BringupTest, ClockSliceDecisionByRunningPlanAndInitType) {
    // cs_init is the expected clock-slice flag of the macro record. NOT_INIT keeps it 0 even when
    // no plan runs, and FORCE sets it even when the same plan does.
    struct Case {
        const char *what;
        u32 running;  // saved plan of PLL0, 0: none
        TAVIX_MOUDEL_INIT_TYPE_E type;
        u32 cs_init;
    };
    const Case cases[] = {
        {"same plan", 10, TAVIX_MOUDEL_INIT_NORMAL, 0},
        {"same plan, forced", 10, TAVIX_MOUDEL_INIT_FORCE, 1},
        {"same HS clock, another mclk", 9, TAVIX_MOUDEL_INIT_NORMAL, 1},
        {"same HS clock, another mclk, not to init", 9, TAVIX_MOUDEL_INIT_NOT_INIT, 0},
        {"another HS clock", 11, TAVIX_MOUDEL_INIT_NORMAL, 1},
        {"none running", 0, TAVIX_MOUDEL_INIT_NORMAL, 1},
        {"none running, not to init", 0, TAVIX_MOUDEL_INIT_NOT_INIT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model->clear_calls();
        // The cases share one saved-state block, so each sets the running plan again, with 0
        // wiping the one before. Lane 8 is lane 4 of macro 2.
        Save(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, c.running);
        auto rec = Records(8, 1);
        rec[0].cs_init_type = c.type;
        ASSERT_EQ(chip0_serdes_par_init(0, 1, rec.data()), 0u);
        // The engine's macro records are freed before par_init returns, so this reads what the
        // fake kept of them.
        const TAVIX_MACRO_INIT_S m = model->macro_record(2);
        EXPECT_EQ(m.macro_cs_init_flag, c.cs_init);
        // A clock slice left alone keeps an empty record, plan 0, whereas the lane's own record
        // names plan 10 in every case.
        EXPECT_EQ(m.cs_info[0].serdes_rate_type, c.cs_init != 0 ? 10u : 0u);
        EXPECT_EQ(m.ds_info[4].serdes_rate_type, 10u);
    }
}

// Both PLL records of a PCIe lane carry its use mode; a later lane on the same PLL takes over its
// own PLL's use mode, and the other PLL keeps the one it has.
TEST_F(BringupTest, UseModesOfBothPllRecords) {
    // Only the first of the two records is passed in this call; lane 37 joins in the second.
    auto rec = Records(36, 2);
    ASSERT_EQ(chip0_serdes_par_init(0, 1, rec.data()), 0u);
    TAVIX_MACRO_INIT_S m = model->macro_record(5);
    EXPECT_EQ(m.cs_info[0].use_mode, TAVIX_USE_MODE_PCIE);
    EXPECT_EQ(m.cs_info[1].use_mode, TAVIX_USE_MODE_PCIE);
    EXPECT_EQ(m.cs_info[0].serdes_rate_type, 13u);
    EXPECT_EQ(m.cs_info[1].serdes_rate_type, 15u);

    // Lane 37 also runs from PLL0, so its SAS mode replaces PCIe there, while PLL1 stays PCIe. The
    // lane records keep their own modes.
    rec[1].use_mode = TAVIX_USE_MODE_SAS;
    ASSERT_EQ(chip0_serdes_par_init(0, 2, rec.data()), 0u);
    m = model->macro_record(5);
    EXPECT_EQ(m.cs_info[0].use_mode, TAVIX_USE_MODE_SAS);
    EXPECT_EQ(m.cs_info[1].use_mode, TAVIX_USE_MODE_PCIE);
    EXPECT_EQ(m.ds_info[0].use_mode, TAVIX_USE_MODE_PCIE);
    EXPECT_EQ(m.ds_info[1].use_mode, TAVIX_USE_MODE_SAS);
}

// Macro 2's product rows in order: lanes 4 to 7 run PLL1 on plan 12, lanes 8 to 11 PLL0 on plan 10
// and name plan 10 for PLL1 too. A later lane's set-up of its other PLL leaves a PLL alone that an
// earlier lane of the same build runs from, whether that lane set the PLL up or found it running its
// plan already; a PLL no earlier lane runs from is still set up.
TEST_F(BringupTest, ALaterLaneDoesNotReplanThePllAnEarlierLaneRunsFrom) {
    struct Case {
        const char *what;
        u32 running_pll1;                       // PLL1's saved plan before the build, 0: none
        std::vector<std::pair<u32, u32>> rows;  // (first, count) in the order passed
        u32 pll1_plan;                          // PLL1's record, 0: left empty
    };
    // In the last case lane 4 finds its plan 12 already running on PLL1, so nothing is set up for
    // it. Lane 8 then names plan 10 for PLL1, but lane 4 runs from that PLL, so the record must
    // stay empty. With rows 8 to 11 alone no lane runs from PLL1, and plan 10 goes in.
    const Case cases[] = {
        {"rows 4 to 11", 0, {{4, 8}}, 12},
        {"rows 8 to 11 then 4 to 7", 0, {{8, 4}, {4, 4}}, 12},
        {"rows 8 to 11 alone", 0, {{8, 4}}, 10},
        {"PLL1 running plan 12, rows 4 then 8", 12, {{4, 1}, {8, 1}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Saved items outlive a case, so the running plan and both reference clocks are set back
        // before each build.
        Save(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, c.running_pll1);
        Save(2, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 0);
        Save(2, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 0);
        std::vector<TAVIX_API_SERDES_INIT_S> rec;
        // Rows are joined in the order listed, since the order in which lanes arrive is what the
        // first two cases compare.
        for (const auto &[first, count] : c.rows) {
            auto part = Records(first, count);
            rec.insert(rec.end(), part.begin(), part.end());
        }
        ASSERT_EQ(chip0_serdes_par_init(0, static_cast<u32>(rec.size()), rec.data()), 0u) << hk::log_text();
        const TAVIX_MACRO_INIT_S m = model->macro_record(2);
        EXPECT_EQ(m.macro_cs_init_flag, 1u);
        EXPECT_EQ(m.cs_info[0].serdes_rate_type, 10u);
        EXPECT_EQ(m.cs_info[0].use_mode, TAVIX_USE_MODE_ETH);
        if (c.pll1_plan == 0) {
            // The whole record is compared with a zeroed one, so that a half-filled PLL record
            // fails too, not only one that names a plan.
            const TAVIX_CS_USE_S empty{};
            EXPECT_EQ(std::memcmp(&m.cs_info[1], &empty, sizeof(empty)), 0) << m.cs_info[1].serdes_rate_type;
        } else {
            EXPECT_EQ(m.cs_info[1].serdes_rate_type, c.pll1_plan);
            // The clock and the divider word are checked beside the plan id, to catch a record
            // that mixes two plans. Plan 12 gives 12890625 and 0x90A9, plan 10 gives 5000000 and
            // 0x8A62.
            EXPECT_EQ(m.cs_info[1].hs_clk_khz, c.pll1_plan == 12 ? 12890625u : 5000000u);
            EXPECT_EQ(m.cs_info[1].cs_div_csr0, c.pll1_plan == 12 ? 0x90A9u : 0x8A62u);
            EXPECT_EQ(m.cs_info[1].use_mode, TAVIX_USE_MODE_ETH);
        }
        for (u32 d = 0; d < rec.size(); ++d) {
            // Macro 2 starts at chip lane 4, so lane 8 is its lane 4. Lanes 0 to 3 of the macro
            // must select PLL1 with plan 12, lanes 4 to 7 PLL0 with plan 10.
            const u32 ds = rec[d].phy_sds_id - 4;
            EXPECT_EQ(m.ds_info[ds].serdes_rate_type, ds < 4 ? 12u : 10u) << ds;
            EXPECT_EQ(m.ds_info[ds].cs_sel, ds < 4 ? 1u : 0u) << ds;
        }
        // Both reference clocks of the ETH plans are 156.25 MHz; a PLL left alone keeps its item.
        EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0), c.pll1_plan != 0 ? 156250u : 0u);
        EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1), 156250u);
    }
}

TEST_F(BringupTest, RecordsWithoutAPlanForTheirPllAreSkipped) {
    auto rec = Records(12, 2);
    // These rows name a plan for PLL0 only. Pointing them at PLL1 leaves them with plan 0, which
    // counts as no plan: they are passed over and the call still succeeds.
    rec[0].use_cs_id = 1;  // plan 0 on PLL 1
    rec[1].use_cs_id = 1;
    EXPECT_EQ(chip0_serdes_par_init(0, 2, rec.data()), 0u);
    EXPECT_TRUE(model->calls().empty());
    EXPECT_EQ(AllWrites(), 0u);
    // An empty list and a null list are errors, with statuses of their own.
    EXPECT_EQ(chip0_serdes_par_init(0, 0, rec.data()), 1u);
    EXPECT_EQ(chip0_serdes_par_init(0, 1, nullptr), 2u);
}

// Decided: a record naming a PLL other than 0 or 1, a plan beyond the table or a plan of the other
// class is refused before anything is recorded or written.
TEST_F(BringupTest, RefusedRecordsChangeNothing) {
    // spoil breaks one field of a good record, and line is the condition that the log must then
    // name.
    struct Bad {
        const char *what;
        void (*spoil)(TAVIX_API_SERDES_INIT_S &);
        const char *line;
    } const cases[] = {
        {"pll", [](TAVIX_API_SERDES_INIT_S &r) { r.use_cs_id = 2; }, "use_cs_id >= CHIP_MACRO_CS_MAX"},
        {"plan", [](TAVIX_API_SERDES_INIT_S &r) { r.serdes_rate_type[1] = 21; },
         "serdes_rate_type >= chip_info.chip_info->chip_serdes_plan_num"},
        {"class", [](TAVIX_API_SERDES_INIT_S &r) { r.serdes_rate_type[0] = 5; },
         "chip_serdes_plan[serdes_rate_type].exp_cfg.model != tavix_model"},
    };
    for (const auto &c : cases) {
        hk::clear_log();
        auto rec = Records(36, 2);
        // The second record is the bad one. If records were checked and stored one at a time, the
        // good first one would already have replaced the saved use mode 7.
        c.spoil(rec[1]);
        Save(5, TAVIX_SAVE_TYPE_DS_USE_MODE, 0, 7);
        EXPECT_EQ(chip0_serdes_par_init(0, 2, rec.data()), 0x24u) << c.what;
        EXPECT_TRUE(LogHas(c.line)) << c.what;
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_USE_MODE, 0), 7u) << c.what;
        // Macro re-init refuses before forgetting the running plans.
        Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
        auto macro_rec = Records(36, 8);
        c.spoil(macro_rec[3]);
        // par_init's 0x24 comes back with one more digit from the macro re-init, as 0x244.
        EXPECT_EQ(chip0_serdes_macro_reinit(0, 5, macro_rec.data()), 0x244u) << c.what;
        // A refused re-init must leave the saved plan in place; without it a running macro would
        // count as down and be powered up again at its pins.
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 13u) << c.what;
        // The caller's records are switched to FORCE only once they have been accepted.
        EXPECT_EQ(macro_rec[0].cs_init_type, TAVIX_MOUDEL_INIT_NORMAL) << c.what;
    }
    EXPECT_TRUE(model->calls().empty());
    EXPECT_EQ(AllWrites(), 0u);
}

TEST_F(BringupTest, MacroReinitForgetsThePlansForcesTheRecordsAndPowersTheCoreUp) {
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 15);
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 6, 15);
    auto rec = Records(36, 8);
    ASSERT_EQ(chip0_serdes_macro_reinit(0, 5, rec.data()), 0u);
    // Plans are forgotten per PLL and per lane: index 0 here is PLL0, index 6 below is lane 6 of
    // the macro.
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 0u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 6), 0u);
    // The re-init writes into the caller's array, so a caller that uses the records again will
    // find them forced.
    for (const auto &r : rec) {
        EXPECT_EQ(r.cs_init_type, TAVIX_MOUDEL_INIT_FORCE);
        EXPECT_EQ(r.ds_init_type, TAVIX_MOUDEL_INIT_FORCE);
    }
    // With the plans forgotten the macro counts as not running. That is why the pins are sequenced
    // and why the second step value is 0 rather than 1.
    EXPECT_EQ(CfgWrites(5), CorePowerUp16G());
    EXPECT_EQ(model->calls("tavsd_macro_step_init")[0].args, (std::vector<std::uint64_t>{0, 0, 1, 1}));
    EXPECT_EQ(chip0_serdes_macro_reinit(0, 5, nullptr), 1u);
    EXPECT_EQ(chip0_serdes_macro_reinit(0, 11, rec.data()), 0x12u);
}

TEST_F(BringupTest, LaneReinitWithoutASavedPlanChangesNothing) {
    // The saved plan decides whether a lane was ever initialised. With none there is nothing to
    // rebuild from, so the call ends before any register or model access.
    EXPECT_EQ(chip0_serdes_lane_reinit(0, 36, TAVIX_CS_CALIB_V1), 5u);
    EXPECT_TRUE(LogHas(" phy_sds_id 36 not init before\r\n"));
    EXPECT_EQ(AllWrites(), 0u);
    EXPECT_TRUE(model->calls("tavsd_lane_reset").empty());
    EXPECT_EQ(chip0_serdes_lane_reinit(0, 68, TAVIX_CS_CALIB_V1), 0x122u);
}

TEST_F(BringupTest, LaneReinitRebuildsTheRecordFromSavedStateAndResetsTheLane) {
    // Lane 38 is lane 2 of macro 5. Lane items are saved under index 2, and PLL items under the
    // number of the PLL.
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 2, 15);
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 15);
    Save(5, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 1, 1);
    Save(5, TAVIX_SAVE_TYPE_DS_TX_PN, 2, 1);
    Save(5, TAVIX_SAVE_TYPE_DS_USE_MODE, 2, 4);
    // The model reports that the lane runs from PLL1, so the reference clock choice comes from
    // PLL1's saved item. The log line shows both as cs1 and ref1.
    model->out("tavsd_get_spine_sel", [](const Call &) { return 1u; });
    model->out("tavsd_get_reinit_data", [](const Call &) { return 58u; });
    ASSERT_EQ(chip0_serdes_lane_reinit(0, 38, TAVIX_CS_CALIB_V2), 0u);
    auto reset = model->calls("tavsd_lane_reset");
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].macro, 5u);
    // The reset gets the macro's lane number, the saved plan and the lane-reset type, which the
    // log prints as 6.
    EXPECT_EQ(reset[0].args, (std::vector<std::uint64_t>{2, 15, TAVIX_MOUDEL_INIT_LANE_RESET}));
    EXPECT_TRUE(LogHas("chip0 par_init0 m5d2 init to 15(8000000) (cs1, ref1, init_type 0,6)\n"));
    EXPECT_TRUE(model->calls("tavsd_macro_step_init").empty());
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_USE_MODE, 2), 4u);
    // The running clock slice is not touched.
    EXPECT_EQ(AllWrites(), 0u);
}

TEST_F(BringupTest, LaneReinitOfAThirtyGigLaneHasNoLaneResetToCall) {
    model->empty("tavsd_lane_reset", TAVIX_SERDES_MODEL_TQ7BP_V200);
    // A saved plan is needed to get past the check for a lane that was never initialised.
    Save(0, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 5);
    // The log shows 0xe for the empty slot and 0x24 further up, but the caller gets the re-init's
    // own 15.
    EXPECT_EQ(chip0_serdes_lane_reinit(0, 20, TAVIX_CS_CALIB_V1), 15u);
    EXPECT_TRUE(LogHas("Serdes call null function tavix_cfg_func->tavsd_lane_reset! \r\n"));
    EXPECT_TRUE(LogHas(" chip0 macro0 ds_id0 ret: 0xe \n"));
    EXPECT_TRUE(LogHas(" phy_sds_id 20 err ret 0x24\r\n"));
}

TEST_F(BringupTest, LaneReinitRefusesASpineBeyondTheTwoPlls) {
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 13);
    // Only spines 0 and 1 name a PLL, so 2 is refused with 3 before the lane is reset.
    model->out("tavsd_get_spine_sel", [](const Call &) { return 2u; });
    EXPECT_EQ(chip0_serdes_lane_reinit(0, 36, TAVIX_CS_CALIB_V1), 3u);
    EXPECT_TRUE(model->calls("tavsd_lane_reset").empty());
    // With a valid spine the call gets further and stops at the next slot it needs, which is now
    // empty and gives 14.
    model->empty("tavsd_get_reinit_data", TAVIX_SERDES_MODEL_TQ5BP_V200);
    model->out("tavsd_get_spine_sel", [](const Call &) { return 0u; });
    EXPECT_EQ(chip0_serdes_lane_reinit(0, 36, TAVIX_CS_CALIB_V1), 14u);
}

TEST_F(BringupTest, CorePowerDownReportsTheModelsStatus) {
    model->script("tavsd_set_macro_powerdown", 5);
    // The model's 5 comes back with the digit 2 appended. Only the power pin is written, and it
    // goes low.
    EXPECT_EQ(chip0_serdes_core_pwr(0, 9, 0), 0x52u);
    EXPECT_EQ(CfgWrites(9), (Writes{{0x2A14, 0}}));
    EXPECT_EQ(model->calls("tavsd_set_macro_powerdown")[0].macro, 9u);
    // Macros run from 0 to 10 and chips from 0 to 3; a bad macro gives 2, a bad chip 1.
    EXPECT_EQ(chip0_serdes_core_pwr(0, 11, 0), 2u);
    EXPECT_EQ(chip0_serdes_core_pwr(4, 1, 0), 1u);
    ClearAccessLogs();
    EXPECT_EQ(chip0_serdes_core_pwr(0, 1, 1), 0u);
    // The order matches that of the 16G macros, but macro 1 has its pins four bytes higher: 0x2A18
    // is its power pin and 0x2A1C its reset pin. Using the 16G offsets here would drive the wrong
    // pins.
    EXPECT_EQ(CfgWrites(1), (Writes{{0x2A18, 0}, {0x2A1C, 0}, {0x2A1C, 1}, {0x2A18, 1}}));
}

TEST_F(BringupTest, SscTakesExactlyFiveIntegers) {
    // The parser takes a writable buffer, hence the array here and the string copies below.
    char good[] = "1,0x10,3,-4,5";
    ASSERT_EQ(chip0_serdes_set_ssc_ppm(0, 6, good), 0u);
    auto call = model->calls("tavsd_set_ssc_ppm").at(0);
    EXPECT_EQ(call.macro, 6u);
    // 0x10 is read as hex 16, and -4 is recorded as its 32-bit pattern 0xFFFFFFFC.
    EXPECT_EQ(call.args, (std::vector<std::uint64_t>{1, 16, 3, 0xFFFFFFFCu, 5}));
    // Too few or too many values, a trailing comma, an empty field, another separator and stray
    // letters are all refused. "2,1,1,1,1" is well formed but fails on its first value.
    const char *bad[] = {"",         "1,2,3,4",   "1,2,3,4,5,6", "1,2,3,4,5,", "a,2,3,4,5",
                         "1,,3,4,5", "1;2;3;4;5", "2,1,1,1,1",   "1,2,3,4,5x"};
    for (const char *b : bad) {
        std::string text(b);
        EXPECT_EQ(chip0_serdes_set_ssc_ppm(0, 6, text.data()), 1u) << b;
    }
    // The count is still one, so none of the bad strings reached the model.
    EXPECT_EQ(model->calls("tavsd_set_ssc_ppm").size(), 1u);
    EXPECT_EQ(chip0_serdes_set_ssc_ppm(0, 6, nullptr), 1u);
    EXPECT_EQ(chip0_serdes_set_ssc_ppm(0, 11, good), 2u);
    model->empty("tavsd_set_ssc_ppm", TAVIX_SERDES_MODEL_TQ7BP_V200);
    // Macro 2 is of the class whose slot was just emptied. Macro 6 is of the other class, so its
    // slot still runs and its scripted 2 returns as 0x23.
    EXPECT_EQ(chip0_serdes_set_ssc_ppm(0, 2, good), 0xE3u);
    model->script("tavsd_set_ssc_ppm", 2);
    EXPECT_EQ(chip0_serdes_set_ssc_ppm(0, 6, good), 0x23u);
}

}  // namespace
}  // namespace serlane_bringup_test
