// Topology tables, lane id conversions, lane context lookup and the registries.
#include <array>
#include <cstring>

#include "fake_macro_model.h"
#include "serlane_fixture.h"
#include "chip0_ids.h"

namespace serlane_test {
namespace {

using Topology = SerlaneCore;

// phy counts lanes across the whole chip from 0, while ds counts them within one macro.
struct LaneCase {
    u32 phy;
    u32 macro;
    u32 ds;
};

// One row drives the conversion in both directions, so the two lookups cannot drift apart
// unnoticed.
class LaneMap : public SerlaneCore, public ::testing::WithParamInterface<LaneCase> {};

// The calls use chips 0, 3 and 1 although only chip 0 is initialised: the conversions rest on
// tables shared by the chips and need no software init.
TEST_P(LaneMap, PhysicalLaneConvertsBothWays) {
    const LaneCase c = GetParam();
    u32 macro = 99;
    u32 ds = 99;
    u32 phy = 99;
    EXPECT_EQ(chip0_serdes_get_phy_2_ds(0, c.phy, &macro, &ds), 0u);
    EXPECT_EQ(macro, c.macro);
    EXPECT_EQ(ds, c.ds);
    EXPECT_EQ(chip0_serdes_get_ds_2_phy(3, c.macro, c.ds, &phy), 0u);
    EXPECT_EQ(phy, c.phy);
    EXPECT_EQ(chip0_serdes_get_phy_2_macro(1, c.phy, &macro), 0u);
    EXPECT_EQ(macro, c.macro);
}

// Lanes do not follow macro order: they start with macro 3, then 2, 1, 0, 4, 9 and 5. The rows sit
// mostly at the edges of a macro's run, where an error of one would show: lanes 4 and 11 are ds 0
// and 7 of macro 2, and 67 is the chip's last lane.
INSTANTIATE_TEST_SUITE_P(Lanes, LaneMap,
                         ::testing::Values(LaneCase{0, 3, 0}, LaneCase{4, 2, 0}, LaneCase{11, 2, 7},
                                           LaneCase{27, 0, 7}, LaneCase{28, 4, 0}, LaneCase{32, 9, 0},
                                           LaneCase{36, 5, 0}, LaneCase{55, 7, 3}, LaneCase{67, 10, 3}));

TEST_F(Topology, MapAgreesWithTheMacroTable) {
    // Holds the number of lanes met so far for each macro, which is also the ds number the next
    // lane of that macro must have.
    std::array<u32, CHIP0_SERDES_ALL_MACRO_NUM> lanes{};
    for (u32 phy = 0; phy < CHIP0_SERDES_ALL_LANE_NUM; ++phy) {
        const TAVIX_SERDES_MAP_S &m = g_chip0_serdes_map[phy];
        // Has to stop the test rather than just fail it, since macro_id indexes the array on the
        // next line.
        ASSERT_LT(m.macro_id, CHIP0_SERDES_ALL_MACRO_NUM);
        EXPECT_EQ(m.ds_id, lanes[m.macro_id]) << "lanes of a macro are consecutive from 0, phy " << phy;
        lanes[m.macro_id]++;
    }
    for (u32 macro = 0; macro < CHIP0_SERDES_ALL_MACRO_NUM; ++macro) {
        const CHIP_MACRO_INFO_S &info = g_chip0_macro_info[macro];
        // After the walk the counters are totals, so a macro with a missing or surplus lane in the
        // map fails here.
        EXPECT_EQ(lanes[macro], info.ds_num) << macro;
        EXPECT_EQ(info.cs_num, 2u);
        EXPECT_EQ(info.tavix_model,
                  macro < 4 ? TAVIX_SERDES_MODEL_TQ7BP_V200 : TAVIX_SERDES_MODEL_TQ5BP_V200);
        EXPECT_EQ(info.read_reg_ptr, chip0_serdes_read);
        EXPECT_EQ(info.write_reg_ptr, chip0_serdes_write);
    }
    // With flags of 0 or 1, a sum of 3 means that all three are set. Macro 10, checked next,
    // follows macro 7, one of them.
    EXPECT_EQ(g_chip0_macro_info[3].ss_macro_flag + g_chip0_macro_info[4].ss_macro_flag +
                  g_chip0_macro_info[7].ss_macro_flag,
              3u);
    EXPECT_EQ(g_chip0_macro_info[10].follow_ss_macro_id, 7u);
    EXPECT_EQ(g_chip0_macro_info[0].model_branch, 4u);
    EXPECT_EQ(g_chip0_macro_info[5].ds_id_north_cs, 4u);
    EXPECT_EQ(g_chip0_serdes_info.chip_macro_num, 11u);
    EXPECT_EQ(g_chip0_serdes_info.chip_phy_serdes_num, 68u);
    EXPECT_EQ(g_chip0_serdes_info.chip_serdes_plan_num, 21u);
    // These enumerators carry their number in their name; the checks keep an inserted entry from
    // shifting them.
    EXPECT_EQ(E56_PCIE_CORE1_PORT0_EP, 56);
    EXPECT_EQ(E8_ETH_MAC1, 8);
}

TEST_F(Topology, PlanTableHoldsTheTwentyOnePlans) {
    const TAVIX_SERDES_PLAN_S &empty = g_chip0_serdes_plan[E0_INVALID_PLAN_ID];
    EXPECT_EQ(empty.info.data_rate_khz, 0u);
    EXPECT_EQ(empty.info.hs_freq_khz, 0u);
    // The rates are derived from the data rate and cut to whole kHz: 25781250 / 2 = 12890625 for
    // the VCO, 25781250 / 20 = 1289062.5 stored as 1289062, and 25781250 / 32 = 805664.06 stored
    // as 805664.
    const TAVIX_SERDES_PLAN_S &p12 = g_chip0_serdes_plan[E12_TQ7_ETH_25GE_25781250];
    EXPECT_EQ(p12.info.data_rate_khz, 25781250u);
    EXPECT_EQ(p12.info.refclk_khz, 156250u);
    EXPECT_EQ(p12.info.vco_freq_khz, 12890625u);
    EXPECT_EQ(p12.info.mclk_khz, 1289062u);
    EXPECT_EQ(p12.info.mclk32b_khz, 805664u);
    EXPECT_EQ(p12.cs_cfg.cs_div_csr0, 0x90A9);
    EXPECT_EQ(p12.cs_cfg.cs_div_csr1, 0x8251);
    EXPECT_EQ(p12.ds_cfg.rxo_16b32b, 8);
    const TAVIX_SERDES_PLAN_S &p17 = g_chip0_serdes_plan[E17_TQ5_SAS_SATA_1500000];
    EXPECT_EQ(p17.ds_cfg.tx_cfg_csr, 0xB800);
    EXPECT_EQ(p17.ds_cfg.rx_cfg_csr, 0xB802);
    EXPECT_EQ(g_chip0_serdes_plan[E20_TQ5_SAS_12000000].info.hs_freq_khz, 12000000u);
    for (u32 id = 0; id < CHIP0_SERDES_PLAN_NUM; ++id) {
        const TAVIX_SERDES_PLAN_S &p = g_chip0_serdes_plan[id];
        EXPECT_EQ(p.info.csh_flag, 0u) << id;
        EXPECT_EQ(p.cs_cfg.div_v, 0) << id;
        // Plans 1 to 12 belong to the TQ7BP model and 13 to 20 to TQ5BP. The empty plan 0 also
        // counts as TQ5BP, so the model alone does not tell whether a plan is usable.
        EXPECT_EQ(p.exp_cfg.model,
                  (id >= 1 && id <= 12) ? TAVIX_SERDES_MODEL_TQ7BP_V200 : TAVIX_SERDES_MODEL_TQ5BP_V200)
            << id;
    }
}

TEST_F(Topology, ReuseAndClockTableAsCompiled) {
    for (u32 macro = 0; macro < CHIP0_SERDES_ALL_MACRO_NUM; ++macro) {
        const CHIP_SERDES_REUSE_CLK_CFG_S &r = g_chip0_serdes_reuse_cfg[macro];
        // Addresses are the same for each macro and only the values differ. 0x2A08 and 0x2A10 are
        // the registers that the LIFECLK2DIG_SEL and CORE_CLK_SEL controls write.
        EXPECT_EQ(r.resue_cfg[0].addr, 0x2000u);
        EXPECT_EQ(r.resue_cfg[2].addr, 0x200Cu);
        EXPECT_EQ(r.clk_cfg[0].addr, 0x2A08u);
        EXPECT_EQ(r.clk_cfg[2].addr, 0x2A10u);
    }
    const CHIP_SERDES_REUSE_CLK_CFG_S &m4 = g_chip0_serdes_reuse_cfg[4];
    EXPECT_EQ(m4.reuse_flag, 1u);
    EXPECT_EQ(m4.resue_cfg[1].value, 4u);
    EXPECT_EQ(m4.clk_cfg[0].value, 1u);
    EXPECT_EQ(m4.clk_cfg[1].value, 1u);
    EXPECT_EQ(g_chip0_serdes_reuse_cfg[2].resue_cfg[0].value, 1u);
    EXPECT_EQ(g_chip0_serdes_reuse_cfg[6].reuse_flag, 1u);
    EXPECT_EQ(g_chip0_serdes_reuse_cfg[10].clk_cfg[1].value, 1u);
}

TEST_F(Topology, ConversionsRefuseAndPrintAsDocumented) {
    u32 a = 7;
    u32 b = 7;
    // Macro 3 has four lanes, 0 to 3, so ds 4 is the first one refused even though larger macros
    // accept it.
    EXPECT_EQ(chip0_serdes_get_ds_2_phy(0, 3, 4, &a), 2u);
    // A null output still counts as an error, yet the answer is worked out and printed first:
    // macro 10 starts at lane 64, and 64 + 3 = 67.
    EXPECT_EQ(chip0_serdes_get_ds_2_phy(0, 10, 3, nullptr), 1u);
    EXPECT_TRUE(LogHas("macro 10 ds 3 is phy_sds_id 67 "));
    // Macro 9 starts at lane 32, right after macro 4, and has four lanes.
    EXPECT_EQ(chip0_serdes_get_macro_2_phy_and_num(0, 9, &a, &b), 0u);
    EXPECT_EQ(a, 32u);
    EXPECT_EQ(b, 4u);
    EXPECT_EQ(chip0_serdes_get_macro_2_phy_and_num(0, 11, &a, &b), 1u);
    EXPECT_TRUE(
        LogMatches("Serdes para err chip0_serdes_get_macro_2_phy_and_num \\d+: macro_id >= "
                   "chip_info->chip_macro_num\r\n"));
    EXPECT_EQ(chip0_serdes_get_macro_2_phy_and_num(0, 5, &a, nullptr), 3u);
    EXPECT_EQ(chip0_serdes_get_macro_2_first_phy(0, 1, &a), 0u);
    // Macro 3 takes lanes 0 to 3 and macro 2 takes 4 to 11, so macro 1 begins at 12.
    EXPECT_EQ(a, 12u);
    EXPECT_EQ(chip0_serdes_get_macro_2_first_phy(0, 11, &a), 1u);
    EXPECT_EQ(chip0_serdes_get_phy_2_macro(0, 68, &a), 1u);
    EXPECT_EQ(chip0_serdes_get_phy_2_macro(0, 40, nullptr), 2u);
    EXPECT_TRUE(LogHas("phy_sds_id 40 is belong to macro 5 "));
    // One null output out of two is enough for the error and the printed line. Lane 40 is 36 + 4,
    // hence macro 5 ds 4.
    EXPECT_EQ(chip0_serdes_get_phy_2_ds(0, 40, &a, nullptr), 2u);
    EXPECT_TRUE(LogHas("phy_sds_id 40 is macro 5 ds 4 "));
    int32 temperature = -5;
    // The call reports success without storing anything, so the caller sees the value it put in
    // beforehand.
    EXPECT_EQ(chip0_get_temperature(0, &temperature), 0u);
    EXPECT_EQ(temperature, -5);
}

TEST_F(Topology, LaneContextOfAValidLaneAndItsClassTable) {
    CHIP_SERDES_INFO_ALL_S ctx{};
    void *table = nullptr;
    // Works for chip 2, which was never initialised: the context points at the shared chip
    // description and records the chip number. The table is picked by the model of the lane's
    // macro.
    EXPECT_EQ(chip0_get_serdes_info_all(2, 4, &ctx, &table), 0u);
    EXPECT_EQ(ctx.chip_info, &g_chip0_serdes_info);
    EXPECT_EQ(ctx.chip_id, 2u);
    EXPECT_EQ(ctx.macro_id, 2u);
    EXPECT_EQ(ctx.ds_id, 0u);
    EXPECT_EQ(table, &g_tavix_cfg_func[TAVIX_SERDES_MODEL_TQ7BP_V200]);
    // Lane 50 lies in macro 6, so the other model's table must come back.
    EXPECT_EQ(chip0_get_serdes_info_all(0, 50, &ctx, &table), 0u);
    EXPECT_EQ(table, &g_tavix_cfg_func[TAVIX_SERDES_MODEL_TQ5BP_V200]);
}

TEST_F(Topology, LaneSixtyEightIsRefusedWithBothLinesAndTheContextUntouched) {
    CHIP_SERDES_INFO_ALL_S ctx{nullptr, 9, 9, 9};
    // A recognisable non-null start value, so that storing null on failure would also be noticed.
    void *table = &ctx;
    // 18 is 0x12: the inner lookup's 1 with the digit 2 appended by the caller.
    EXPECT_EQ(chip0_get_serdes_info_all(0, 68, &ctx, &table), 18u);
    EXPECT_EQ(ctx.chip_info, nullptr);
    EXPECT_EQ(ctx.macro_id, 9u);
    EXPECT_EQ(table, &ctx);
    std::vector<hk::LogLine> lines = hk::log_lines();
    // The inner function logs its argument error first and the caller then logs the failed call,
    // so the order of the lines shows the call chain from the inside out.
    ASSERT_EQ(lines.size(), 2u) << hk::log_text();
    EXPECT_TRUE(std::regex_match(lines[0].text,
                                 std::regex("Serdes para err chip0_serdes_get_phy_2_ds \\d+: phy_sds_id "
                                            ">= chip_info->chip_phy_serdes_num\r")))
        << lines[0].text;
    EXPECT_TRUE(std::regex_match(
        lines[1].text, std::regex("Serdes chk err chip0_get_serdes_info_all \\d+: chip_serdes_get_phy_2_ds\\("
                                  "chip_id, phy_sds_id, &macro_id, &ds_id\\) ret 0x1\r")))
        << lines[1].text;
}

TEST_F(Topology, BusyRecordLookup) {
    void *rec = nullptr;
    // Chip 3 and macro 10 are the last valid pair. The record comes back as a pointer into the
    // global table, not as a copy.
    EXPECT_EQ(chip0_get_serdes_macro_use(&rec, 3, 10), 0u);
    EXPECT_EQ(rec, &g_chip0_macro_use[3][10]);
    EXPECT_EQ(chip0_get_serdes_macro_use(&rec, 4, 0), 1u);
    EXPECT_EQ(chip0_get_serdes_macro_use(&rec, 0, 11), 2u);
    // A null pointer returns the same 2 as a bad macro; only the log line tells them apart.
    EXPECT_EQ(chip0_get_serdes_macro_use(nullptr, 0, 0), 2u);
    EXPECT_TRUE(LogMatches("Serdes para err chip0_get_serdes_macro_use \\d+: macro_use_info == NULL\r\n"));
    // Software init points the handles at the record's own words, both free.
    const CHIP_MACRO_USE_S &use = g_chip0_macro_use[0][6];
    EXPECT_EQ(use.macro_handle, &use.hw_macro_sema);
    EXPECT_EQ(use.p_mutex_eye, &use.hw_eye_sema);
    EXPECT_EQ(atomic_read(&use.hw_macro_sema), 0);
    // Chip 1 has not been through software init, so its handles are still null and must not be
    // followed.
    EXPECT_EQ(g_chip0_macro_use[1][6].macro_handle, nullptr);
}

TEST_F(Topology, RegistryBindsSlotsButOnlySoftwareInitRegisters) {
    EXPECT_EQ(tavsd_chip_registered_chk(0), 0u);
    // 2 stands for a slot that is not bound yet, while 8 lies beyond the registry and gives 1.
    EXPECT_EQ(tavsd_chip_registered_chk(1), 2u);
    EXPECT_EQ(tavsd_chip_registered_chk(8), 1u);
    EXPECT_EQ(tavsd_chip_operations_get(8), nullptr);
    // A saved-state access binds chip 2's slot, but the chip has no operations.
    u32 value = 0;
    EXPECT_NE(chip0_get_save_uint32(2, 0, TAVIX_SAVE_TYPE_FW_VERSION, 0, &value), 0u);
    // The check now passes for chip 2, although the failed read did nothing but bind the slot.
    // Code that wants to call the chip has to test the operations pointer as well.
    EXPECT_EQ(tavsd_chip_registered_chk(2), 0u);
    EXPECT_EQ(tavsd_chip_operations_get(2), nullptr);

    TAVIX_API_REGISTER_S *ops = tavsd_chip_operations_get(0);
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops, &g_chip_diff_info_str[0].chip_api_fun_ptr);
    EXPECT_EQ(ops->p_chip_get_serdes_info, chip0_get_serdes_info);
    EXPECT_EQ(ops->p_chip_serdes_core_rst, chip0_serdes_core_rst);
    EXPECT_EQ(ops->p_chip_serdes_get_ds_2_phy, chip0_serdes_get_ds_2_phy);
    // Some entries stay null even after software init, so a caller must test an entry before
    // calling through it.
    EXPECT_EQ(ops->p_chip_set_reset_intf_for_serdes_loop, nullptr);
    EXPECT_EQ(ops->p_chip_serdes_show_version, nullptr);
    // Compares contents, not addresses: both getters must offer the same set of functions.
    EXPECT_EQ(std::memcmp(tavsd_so_api_func_ptr_get(), ops, sizeof(*ops)), 0);
}

TEST_F(Topology, ModelTablesAreEmptyUntilAModelRegisters) {
    const TAVIX_CFG_FUN_REGISTER_S &tq7 = *tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ7BP_V200);
    EXPECT_EQ(&tq7, &g_tavix_cfg_func[1]);
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ5BP_V200);
    // Fills this one entry only; the null check at the end relies on the rest staying empty.
    model.fill("tavsd_lane_reset");
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    // Macro 5 is a TQ5BP macro, so its context leads to the table the fake has just registered,
    // and the count is the fake's.
    EXPECT_EQ(tavsd_get_reg_num(&ctx), static_cast<u32>(fake::kMapEnd));
    EXPECT_STREQ(tavsd_get_reg_info(&ctx, fake::kTxAmp)->name_, "TXAMP");
    EXPECT_EQ(g_tavix_cfg_func[0].tavsd_lane_reset(&ctx, 3, nullptr), 0u);
    // From here on the fake returns 0x52, which must come back unchanged.
    model.script("tavsd_lane_reset", 0x52);
    EXPECT_EQ(g_tavix_cfg_func[0].tavsd_lane_reset(&ctx, 1, nullptr), 0x52u);
    // The failing call is recorded like the first one, each with chip 0, macro 5 and its own
    // argument, in call order.
    EXPECT_EQ(model.calls(),
              (std::vector<fake::Call>{{"tavsd_lane_reset", 0, 5, 3, 0}, {"tavsd_lane_reset", 0, 5, 1, 0}}));
    EXPECT_EQ(g_tavix_cfg_func[0].tavsd_set_ds_power, nullptr);
}

}  // namespace
}  // namespace serlane_test
