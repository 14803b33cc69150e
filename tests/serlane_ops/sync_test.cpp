// Load-time sync of the saved state with what the macros run, and the merge of the saved state into
// the per-lane init values.
#include <cstring>

#include "ops_fixture.h"

namespace serlane_ops_test {
namespace {

using opsfake::Call;
using SyncTest = OpsTest;

std::vector<u32> Macros(const std::vector<Call> &calls) {
    std::vector<u32> out;
    for (const Call &c : calls) {
        out.push_back(c.macro);
    }
    return out;
}

TEST_F(SyncTest, MacrosAreSyncedInTheFixedOrderWithTheirUseModesAndClocks) {
    soc.cfg(0, 2).poke(0x2000, 1);
    soc.cfg(0, 4).poke(0x2000, 0);
    soc.cfg(0, 5).poke(0x2000, 1);
    soc.cfg(0, 6).poke(0x2000, 0);
    soc.cfg(0, 9).poke(0x2000, 2);
    chip0_serdes_software_sync_all(0);

    EXPECT_EQ(Macros(model->calls("tavsd_sync_from_hw")),
              (std::vector<u32>{3, 2, 1, 0, 4, 5, 6, 7, 8, 9, 10}));
    // Reference clocks handed to the PLL measurement, macro by macro (PLL 0 then PLL 1).
    auto clk = model->calls("tavsd_get_cs_clk_freq");
    ASSERT_EQ(clk.size(), 22u);
    EXPECT_EQ(clk[0].args, (std::vector<std::uint64_t>{0, 100000, 156250}));
    EXPECT_EQ(clk[3].args, (std::vector<std::uint64_t>{1, 100000, 156250}));
    EXPECT_EQ(clk[4].args, (std::vector<std::uint64_t>{0, 100000, 100000}));

    const struct {
        u32 macro;
        std::vector<u32> modes;
    } expect[] = {
        {3, {48, 48, 48, 48}},
        {2, {48, 48, 48, 48, 48, 48, 48, 48}},
        {1, {32, 32, 32, 32, 32, 32, 32, 32}},
        {0, {32, 32, 32, 32, 32, 32, 32, 32}},
        {4, {1, 2, 1, 2}},
        {5, {4, 4, 4, 4, 4, 4, 4, 4}},
        {6, {1, 1, 1, 1, 1, 1, 1, 1}},
        {7, {1, 1, 1, 1}},
        {8, {1, 1, 1, 1, 1, 1, 1, 1}},
        {9, {4, 4, 4, 4}},
        {10, {1, 1, 1, 1}},
    };
    for (const auto &e : expect) {
        std::vector<u32> got;
        for (u32 ds = 0; ds < e.modes.size(); ++ds) {
            got.push_back(Saved(e.macro, TAVIX_SAVE_TYPE_DS_USE_MODE, ds));
        }
        EXPECT_EQ(got, e.modes) << "macro " << e.macro;
    }
    // The reuse register is read, never written.
    EXPECT_EQ(AllWrites(), 0u);
}

TEST_F(SyncTest, PllClocksBecomePlanIdsOfTheMacroClassAndSpinesPickTheLanePlans) {
    model->hook("tavsd_sync_from_hw", [](const Call &c) {
        if (c.macro == 3) {
            (void)chip0_set_save_uint32(c.chip, c.macro, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 0, 1);
        }
        return 0u;
    });
    model->out("tavsd_get_cs_clk_freq", [](const Call &c) -> u32 {
        if (c.macro == 5) {
            return c.args[0] == 0 ? 5000000 : 16000000;
        }
        if (c.macro == 3) {
            return c.args[0] == 0 ? 5156250 : 12890625;
        }
        return 0;
    });
    model->out("tavsd_get_spine_sel",
               [](const Call &c) -> u32 { return c.args[0] >= (c.macro == 3 ? 1u : 4u); });
    chip0_serdes_software_sync_all(0);

    // Macro 5: both PLLs on the 100 MHz reference; the first 16G plan with the clock wins.
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 13u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), 15u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0), 100000u);
    for (u32 ds = 0; ds < 8; ++ds) {
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds), ds < 4 ? 13u : 15u) << ds;
    }
    // Macro 3: PLL 0 selects the 156.25 MHz reference (a 30G plan); PLL 1 on 100 MHz matches none.
    EXPECT_EQ(Saved(3, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 11u);
    EXPECT_EQ(Saved(3, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), 0u);
    EXPECT_EQ(Saved(3, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1), 156250u);
    EXPECT_EQ(Saved(3, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0), 11u);
    EXPECT_EQ(Saved(3, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 3), 0u);
    // Macros whose clocks match no plan get no lane plans.
    EXPECT_EQ(Saved(8, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 0u);
    EXPECT_EQ(Saved(8, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 7), 0u);
    EXPECT_FALSE(LogHas("Serdes chk err"));
}

TEST_F(SyncTest, AMacroWithNoMeasurablePllIsLeftAloneAndOneWithOneIsSynced) {
    Save(6, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 2, 7);
    Save(7, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 2, 7);
    model->hook("tavsd_get_cs_clk_freq", [](const Call &c) -> u32 {
        return (c.macro == 6 || (c.macro == 7 && c.args[0] == 1)) ? 3u : 0u;
    });
    model->out("tavsd_get_cs_clk_freq", [](const Call &) -> u32 { return 5000000; });
    chip0_serdes_software_sync_all(0);

    EXPECT_EQ(Saved(6, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 2), 7u);
    for (const Call &c : model->calls("tavsd_get_spine_sel")) {
        EXPECT_NE(c.macro, 6u);
    }
    EXPECT_EQ(Saved(7, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 13u);
    EXPECT_EQ(Saved(7, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 2), 13u);
    EXPECT_TRUE(LogMatches(ChkErr("chip0_serdes_get_cs_clk", "ret", 0x3)));
    EXPECT_TRUE(
        LogMatches(ChkErr("chip0_serdes_software_sync_hw_get_csclk",
                          "chip_serdes_get_cs_clk\\(chip_info, pll_id, refclk0freq_khz, refclk1freq_khz, "
                          "&pllhsclkfreq\\)",
                          0x32)));
    // The walk goes on past both macros.
    EXPECT_EQ(Macros(model->calls("tavsd_sync_from_hw")).back(), 10u);
}

// The plan search of one clock slice on chip 1, which has no saved state: reading the slice's
// reference-clock select fails, and so does every write. A clock that matches no plan writes
// nothing and reports nothing; a matching one reports the failed accesses and still names its plan.
TEST_F(SyncTest, PlanSearchReportsOnlyTheAccessesOfAMatchedPlan) {
    const struct {
        u32 clock_khz;
        u32 status;
        u32 plan;
    } cases[] = {
        {4321000, 0, 99},                // no plan: pll_clk keeps its value
        {5000000, 0x2152 | 0x3215, 13},  // first 16G plan at 100 MHz: failed read, failed writes
    };
    for (const auto &c : cases) {
        model->out("tavsd_get_cs_clk_freq", [&c](const Call &) -> u32 { return c.clock_khz; });
        CHIP_SERDES_INFO_ALL_S chip_info = {};
        chip0_macro_ctx(1, 5, &chip_info);
        u32 pll_clk = 99;
        EXPECT_EQ(chip0_serdes_software_sync_hw_get_csclk(&chip_info, 0, 100000, 100000, &pll_clk), c.status)
            << c.clock_khz;
        EXPECT_EQ(pll_clk, c.plan) << c.clock_khz;
    }
}

TEST_F(SyncTest, AFailedMacroEndsTheWalkWithItsCallLine) {
    model->hook("tavsd_sync_from_hw", [](const Call &c) { return c.macro == 2 ? 3u : 0u; });
    chip0_serdes_software_sync_all(0);
    EXPECT_EQ(Macros(model->calls("tavsd_sync_from_hw")), (std::vector<u32>{3, 2}));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_serdes_software_sync_hw", "ret", 0x3)));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_serdes_software_sync_all",
                                  "chip0_serdes_software_sync_macro2\\(chip_id, 2, REFCLK1FREQKHZ, "
                                  "REFCLK0FREQKHZ\\)",
                                  0x31)));
}

TEST_F(SyncTest, MergeChecksTheRangeAndTheArray) {
    TAVIX_API_SERDES_INIT_S rec[2] = {};
    EXPECT_EQ(chip0_serdes_get_init_value(0, 67, 2, rec), 1u);
    EXPECT_TRUE(
        LogMatches("Serdes para err chip0_serdes_get_init_value \\d+: \\(start_phy_lane \\+ lane_num\\) > "
                   "CHIP0_SERDES_ALL_LANE_NUM\r\n"));
    EXPECT_EQ(chip0_serdes_get_init_value(0, 0xFFFFFFFFu, 2, rec), 1u);
    EXPECT_EQ(chip0_serdes_get_init_value(0, 0, 2, nullptr), 2u);
    EXPECT_EQ(chip0_serdes_get_init_value(0, 68, 0, rec), 0u);
}

TEST_F(SyncTest, MergeTakesTheRunningMacrosStateAndLeavesIdleMacrosAlone) {
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 15);
    Save(5, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 0, 1);
    Save(5, TAVIX_SAVE_TYPE_RXTERMCAL, 0, 0x2A);
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 13);
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 7, 15);
    Save(5, TAVIX_SAVE_TYPE_DS_TX_PN, 7, 1);
    Save(5, TAVIX_SAVE_TYPE_DS_CDR_FREEZE, 7, 1);
    Save(5, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL, 7, 5);
    Save(5, TAVIX_SAVE_TYPE_DS_ALIGNMODE, 7, 3);
    Save(5, TAVIX_SAVE_TYPE_DS_PICODE_SEL, 7, 2);
    Save(5, TAVIX_SAVE_TYPE_DS_USE_MODE, 7, 4);

    TAVIX_API_SERDES_INIT_S rec[9];
    std::memcpy(rec, &g_tavix_serdes_init_value[0][36], sizeof(rec));
    TAVIX_API_SERDES_INIT_S want0 = rec[0];
    TAVIX_API_SERDES_INIT_S want7 = rec[7];
    const TAVIX_API_SERDES_INIT_S idle = rec[8];  // lane 44, macro 6 runs nothing
    want0.serdes_rate_type[0] = 13;
    want0.serdes_rate_type[1] = 15;
    want0.refclk_sel = 1;
    want0.use_cs_id = 0;
    want0.rxtermfloating = 0x2A;
    want0.use_mode = static_cast<TAVIX_USE_MODE_E>(Saved(5, TAVIX_SAVE_TYPE_DS_USE_MODE, 0));
    want7 = want0;
    want7.phy_sds_id = 43;
    want7.use_cs_id = 1;
    want7.tx_pn_cross_en = 1;
    want7.rx_pn_cross_en = 0;
    want7.cdr_freeze_en = 1;
    want7.txclk_sel = 5;
    want7.txalignmode = 3;
    want7.tx_picode_sel = 2;
    want7.use_mode = TAVIX_USE_MODE_SAS;

    ASSERT_EQ(chip0_serdes_get_init_value(0, 36, 9, rec), 0u);
    EXPECT_EQ(std::memcmp(&rec[0], &want0, sizeof(want0)), 0);
    EXPECT_EQ(std::memcmp(&rec[7], &want7, sizeof(want7)), 0);
    EXPECT_EQ(std::memcmp(&rec[8], &idle, sizeof(idle)), 0);
}

// Decided: the merge reports every lane's failure, and a lane whose reads failed keeps its record.
TEST_F(SyncTest, MergeOnAChipWithoutSavedStateFailsAndChangesNothing) {
    TAVIX_API_SERDES_INIT_S rec[68];
    std::memcpy(rec, g_tavix_serdes_init_value[1], sizeof(rec));
    EXPECT_NE(chip0_serdes_get_init_value(1, 0, 68, rec), 0u);
    EXPECT_EQ(std::memcmp(rec, g_tavix_serdes_init_value[1], sizeof(rec)), 0);
}

}  // namespace
}  // namespace serlane_ops_test
