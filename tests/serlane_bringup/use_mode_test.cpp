// Use-mode switches: the rewritten records, the reuse and clock register writes in order, the SAS
// routing register, refused requests, and the per-chip register sets.
#include "bringup_fixture.h"

namespace serlane_bringup_test {
namespace {

using opsfake::Call;
using UseModeTest = OpsTest;

class UseModeLiteTest : public OpsTest {
  protected:
    UseModeLiteTest() : OpsTest(sim::ChipVersion::CsLite) {}
};

class UseModeTwoChipTest : public OpsTest {
  protected:
    UseModeTwoChipTest() : OpsTest(sim::ChipVersion::Cs, 2) {}
};

// Writes from index from up to index to.
Writes First(const Writes &w, size_t from, size_t to) {
    // Only the upper bound is clamped, so a log that is too short gives a short slice and fails
    // the comparison. The lower bound must not pass the end of the log.
    return Writes(w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(std::min(to, w.size())));
}

// The use mode the re-init recorded for a lane.
u32 LaneUseMode(u32 macro, u32 ds) {
    // The seed is a value no test expects, so a getter that reports success without filling in the
    // mode still fails the comparison.
    u32 mode = 0xDEADBEEF;
    EXPECT_EQ(chip0_get_save_uint32(0, macro, TAVIX_SAVE_TYPE_DS_USE_MODE, ds, &mode), 0u);
    return mode;
}

TEST_F(UseModeTest, PcieWithSpreadSpectrumOnMacroFiveWritesItsSetThenReinitialises) {
    auto rec = Records(36, 8);
    rec[3].serdes_rate_type[0] = 0;  // the switch sets both plans itself
    const auto before = rec;
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 5, rec.data(), 9), 0u);
    // The six reuse and clock writes must come before the core power-up writes. Comparing the
    // joined list pins that order and leaves no room for an extra write.
    Writes want = {{0x2000, 0}, {0x2008, 5}, {0x200C, 1}, {0x2A08, 0}, {0x2A0C, 1}, {0x2A10, 0}};
    for (const auto &w : CorePowerUp16G()) {
        want.push_back(w);
    }
    EXPECT_EQ(CfgWrites(5), want);
    for (u32 ds = 0; ds < 8; ++ds) {
        EXPECT_EQ(LaneUseMode(5, ds), 9u) << ds;
    }
    // Four step calls serve the whole macro, although eight lanes are brought up.
    EXPECT_EQ(model->calls("tavsd_macro_step_init").size(), 4u);
    // Lane 3 is the one whose plan was zeroed above, so plan 13 in its line can only come from the
    // switch.
    EXPECT_TRUE(LogHas("chip0 par_init3 m5d3 init to 13(2500000) (cs0, ref0, init_type 1,1)\n"));
    // The caller's records are copied, not rewritten.
    EXPECT_EQ(std::memcmp(rec.data(), before.data(), sizeof(rec[0]) * rec.size()), 0);
}

TEST_F(UseModeTest, SataOnMacroFourSplitsTheLanesBetweenThePlls) {
    auto rec = Records(28, 4);
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 4, rec.data(), 10), 0u);
    // Ten writes in total: the six reuse and clock writes, compared by value below, and four more
    // that are checked by count only.
    EXPECT_EQ(CfgWrites(4).size(), 6u + 4u);
    EXPECT_EQ((First(CfgWrites(4), 0, 6)),
              (Writes{{0x2000, 0}, {0x2008, 4}, {0x200C, 0}, {0x2A08, 1}, {0x2A0C, 1}, {0x2A10, 0}}));
    // One request with mode 10 is recorded per lane: lanes 0 and 2 end up with 9, the value the
    // PCIe test requests, and lanes 1 and 3 with 10. Lane 1's log line shows the SATA side running
    // from cs1 and ref1.
    EXPECT_EQ(LaneUseMode(4, 0), 9u);
    EXPECT_EQ(LaneUseMode(4, 1), 10u);
    EXPECT_EQ(LaneUseMode(4, 2), 9u);
    EXPECT_EQ(LaneUseMode(4, 3), 10u);
    EXPECT_TRUE(LogHas("chip0 par_init1 m4d1 init to 17(1500000) (cs1, ref1, init_type 1,1)\n"));
}

TEST_F(UseModeTest, SasOnACsChipRoutesTheControllerAndOpensMacroFivesClocks) {
    sim::RegisterFile &misc = soc.misc(0);
    // Starting from 7 shows that the switch replaces the low bits instead of setting one more:
    // bits 1 and 2 have to be gone when 1 is read back.
    misc.poke(0x2100, 0x7);
    auto rec = Records(32, 4);
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 9, rec.data(), 4), 0u);
    EXPECT_EQ(misc.peek(0x2100), 1u);
    // The request names macro 9, yet this one write lands on macro 5, and it is the only one
    // there.
    EXPECT_EQ(CfgWrites(5), (Writes{{0x510, 0xFF}}));
    Writes want = {{0x2000, 1}, {0x2008, 0}, {0x200C, 2}, {0x2A08, 1}, {0x2A0C, 1}, {0x2A10, 0}};
    for (const auto &w : CorePowerUp16G()) {
        want.push_back(w);
    }
    EXPECT_EQ(CfgWrites(9), want);
    EXPECT_EQ(LaneUseMode(9, 0), 4u);

    // Without this, the 0x510 write left on macro 5 by the first switch would satisfy the front()
    // check below.
    ClearAccessLogs();
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 5, Records(36, 8).data(), 12), 0u);
    // The same register reads 1 after macro 9 was switched to SAS and 0 after macro 5.
    EXPECT_EQ(misc.peek(0x2100), 0u);
    EXPECT_EQ(CfgWrites(5).front(), (std::pair<std::uint64_t, std::uint32_t>{0x510, 0xFF}));
    EXPECT_EQ(LaneUseMode(5, 7), 12u);
    // Macro 6 has no routing of its own: only the clocks of macro 5.
    misc.clear_log();
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 6, Records(44, 8).data(), 4), 0u);
    EXPECT_TRUE(misc.log().empty());
    EXPECT_EQ(kernel.live_mappings(), 88u);
}

TEST_F(UseModeLiteTest, SasAndSataOnTheLiteChipUseTheFirstReferenceAndClearTheLifeClock) {
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 5, Records(36, 8).data(), 4), 0u);
    // The slice starts at 1 and leaves the first write unchecked; on a Cs chip that place holds
    // the 0x510 write. The set differs from the Cs one in 0x2A08, which is 0 here and 1 there.
    EXPECT_EQ((First(CfgWrites(5), 1, 7)),
              (Writes{{0x2000, 1}, {0x2008, 0}, {0x200C, 2}, {0x2A08, 0}, {0x2A0C, 1}, {0x2A10, 0}}));
    EXPECT_TRUE(LogHas("chip0 par_init0 m5d0 init to 17(1500000) (cs0, ref0, init_type 1,1)\n"));
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 4, Records(28, 4).data(), 2), 0u);
    // Index 3 is the first clock register, right after the three reuse writes, because a macro 4
    // switch has no 0x510 write in front. The SATA switch on a Cs chip writes 1 here.
    EXPECT_EQ(CfgWrites(4)[3], (std::pair<std::uint64_t, std::uint32_t>{0x2A08, 0}));
}

TEST_F(UseModeTest, EthernetAndQolxSwitchesWriteTheirSetsOnThirtyGigMacros) {
    // pll0 rate 1, pll1 unchanged, PLL 1 in use.
    const u64 eth = 48 | (1u << 16) | (0u << 20) | (1u << 24);
    // The mode sits in the low bits, the PLL 0 rate from bit 16, the PLL 1 rate from bit 20 and
    // the PLL choice from bit 24. With PLL 1 chosen, lane 0 must come up on cs1 and ref1, as the
    // log line below checks.
    auto rec = Records(4, 8);
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 2, rec.data(), eth), 0u);
    EXPECT_EQ((First(CfgWrites(2), 0, 6)),
              (Writes{{0x2000, 1}, {0x2008, 4}, {0x200C, 1}, {0x2A08, 1}, {0x2A0C, 0}, {0x2A10, 0}}));
    EXPECT_TRUE(LogHas("chip0 par_init0 m2d0 init to 12(25781250) (cs1, ref1, init_type 1,1)\n"));
    ClearAccessLogs();
    // The rate goes in from bit 9: 32 + 7 * 512 = 3616. Rate 7 comes back as plan 7 in the log
    // line.
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 1, Records(12, 8).data(), 32 | (7u << 9)), 0u);
    EXPECT_EQ((First(CfgWrites(1), 0, 6)),
              (Writes{{0x2000, 0}, {0x2008, 1}, {0x200C, 1}, {0x2A08, 0}, {0x2A0C, 0}, {0x2A10, 0}}));
    EXPECT_TRUE(LogHas("chip0 par_init0 m1d0 init to 7(20000000) (cs0, ref0, init_type 1,1)\n"));
    // Only the mode, 32, is recorded; the rate bits of 3616 are dropped.
    EXPECT_EQ(LaneUseMode(1, 0), 32u);
}

TEST_F(UseModeTest, NormalModeReinitialisesWithTheCallersRecords) {
    auto rec = Records(56, 8);
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(0, 8, rec.data(), 0), 0u);
    // Equality with the bare power-up sequence shows that mode 0 puts no reuse or clock writes in
    // front of it.
    EXPECT_EQ(CfgWrites(8), CorePowerUp16G());
    EXPECT_EQ(rec[0].cs_init_type, TAVIX_MOUDEL_INIT_FORCE);
}

// Refused requests: nothing is written, recorded or brought up.
TEST_F(UseModeTest, RefusedModesChangeNothing) {
    // Several refusals share status 1 or 0x244, so each case also names a log fragment that
    // identifies the check that refused it. Plan 13, which macro 5 accepts in the PCIe test, is
    // refused on macro 1 because its model differs.
    const struct {
        const char *what;
        u32 macro;
        u64 param;
        u32 status;
        const char *line;
    } cases[] = {
        {"unknown mode", 5, 3, 15, "u_reuse_param.val=[3]\n"},
        {"sata off macro 4", 5, 2, 1, "macro_id != MACRO4"},
        {"pcie on a 30G macro", 2, 1, 1, "(p_reuse_cfg_pcie[macro_id] == NULL)"},
        {"sas on macro 4", 4, 4, 1, "(macro_id != MACRO5) && (macro_id != MACRO6) && (macro_id != MACRO9)"},
        {"eth on a 16G macro", 5, 48, 1, "(macro_id >= CHIP0_TQ7_MACRO_NUM)"},
        {"eth pll rate 3", 2, 48 | (3u << 16), 2, "(pll0_rate_mode >= 3) || (pll1_rate_mode >= 3)"},
        {"eth pll 2", 2, 48 | (2u << 24), 0x244, "use_cs_id >= CHIP_MACRO_CS_MAX"},
        {"qolx rate 0", 1, 32, 2, "(qolx_rate == 0)"},
        {"qolx beyond the plans", 1, 32 | (25u << 9), 0x244,
         "serdes_rate_type >= chip_info.chip_info->chip_serdes_plan_num"},
        {"qolx on a 16G plan", 1, 32 | (13u << 9), 0x244,
         "chip_serdes_plan[serdes_rate_type].exp_cfg.model != tavix_model"},
    };
    // Known plan ids are stored for the two 30G macros, so that a refused Ethernet or qolx request
    // that had already recorded its new plan would show up at the end.
    Save(1, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 5);
    Save(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 11);
    for (const auto &c : cases) {
        // Cleared per case, or a line logged by an earlier case could satisfy this one.
        hk::clear_log();
        auto rec = Records(c.macro == 1 ? 12 : (c.macro == 2 ? 4 : (c.macro == 4 ? 28 : 36)), 8);
        EXPECT_EQ(chip0_serdes_macro_reinit_use_mode(0, c.macro, rec.data(), c.param), c.status) << c.what;
        EXPECT_TRUE(LogHas(c.line)) << c.what;
    }
    // The access logs are not cleared inside the loop, so this total covers all the cases
    // together.
    EXPECT_EQ(AllWrites(), 0u);
    EXPECT_TRUE(model->calls().empty());
    EXPECT_EQ(Saved(1, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 5u);
    EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), 11u);
}

// Decided: a switch on one chip never changes the registers another chip is given.
TEST_F(UseModeTwoChipTest, ASwitchOnOneChipLeavesTheOtherChipsDefaults) {
    ASSERT_EQ(chip0_serdes_macro_reinit_use_mode(1, 5, Records(36, 8, 1).data(), 4), 0u);
    EXPECT_EQ(soc.misc(1).peek(0x2100), 0u);
    ClearAccessLogs();
    // A null set makes clock init use the defaults kept for that chip. Chip 0 still gets the three
    // clock writes alone, while chip 1 gets the full six of its SAS switch.
    EXPECT_EQ(chip0_serdes_clock_init(0, 5, nullptr), 0u);
    EXPECT_EQ(CfgWrites(5, 0), (Writes{{0x2A08, 0}, {0x2A0C, 1}, {0x2A10, 0}}));
    EXPECT_EQ(chip0_serdes_clock_init(1, 5, nullptr), 0u);
    EXPECT_EQ(CfgWrites(5, 1),
              (Writes{{0x2000, 1}, {0x2008, 0}, {0x200C, 2}, {0x2A08, 1}, {0x2A0C, 1}, {0x2A10, 0}}));
    // The shared table must stay as it was, since a switch that edited it would leak into every
    // chip that takes its defaults from there.
    EXPECT_EQ(g_chip0_serdes_reuse_cfg[5].reuse_flag, 0u);
    EXPECT_EQ(g_chip0_serdes_reuse_cfg[5].clk_cfg[0].value, 0u);
}

TEST_F(UseModeTest, ClockInitWritesTheGivenSetAndChecksItsIds) {
    // The leading 0 turns the reuse part off, so the three 9s must not appear among the writes;
    // only the clock part is written.
    CHIP_SERDES_REUSE_CLK_CFG_S cfg = {
        0, {{0x2000, 9}, {0x2008, 9}, {0x200C, 9}}, {{0x2A08, 1}, {0x2A0C, 2}, {0x2A10, 3}}};
    EXPECT_EQ(chip0_serdes_clock_init(0, 7, &cfg), 0u);
    EXPECT_EQ(CfgWrites(7), (Writes{{0x2A08, 1}, {0x2A0C, 2}, {0x2A10, 3}}));
    // The chip id and the macro id are refused with different statuses, 1 and 2.
    EXPECT_EQ(chip0_serdes_clock_init(4, 7, &cfg), 1u);
    EXPECT_EQ(chip0_serdes_clock_init(0, 11, &cfg), 2u);
    // Module load's clock-select default of the 30G macros on a CS chip is kept per chip too.
    ClearAccessLogs();
    EXPECT_EQ(chip0_serdes_clock_init(0, 2, nullptr), 0u);
    // Six writes mean that the default set of this macro includes the reuse part, unlike macro 5
    // of an unswitched chip, which gets three.
    EXPECT_EQ(CfgWrites(2).size(), 6u);
}

}  // namespace
}  // namespace serlane_bringup_test
