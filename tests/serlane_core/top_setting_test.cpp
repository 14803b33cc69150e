// SoC-level controls per macro class with their match flags, and the core and lane reset pin
// sequences, asserted on the configuration window's access log.
#include <ostream>
#include <vclock/clock.h>

#include "serlane_fixture.h"
#include "tavsd_save.h"

namespace serlane_test {
namespace {

// match is reported apart from the return code: 1 where the macro's class has the control, 0 where
// it does not. A 1 does not promise a write, as the TAVIX_TOP_SET_RESET_INTF row shows.
struct TopCase {
    u32 macro;
    TAVIX_TOP_SET_TYPE_E type;
    u32 match;
    u64 cfg_offset;  // the register a write reaches, or 0 when nothing is written
};
// Test names carry the case's values, not its bytes (the padding changes from run to run).
void PrintTo(const TopCase &c, std::ostream *os) {
    *os << "macro " << c.macro << ", type " << static_cast<int>(c.type) << ", match " << c.match;
}

class TopControl : public SerlaneCore, public ::testing::WithParamInterface<TopCase> {};

TEST_P(TopControl, WriteReachesTheClassRegisterOrNothing) {
    const TopCase c = GetParam();
    sim::RegisterFile &cfg = soc.cfg(0, c.macro);
    cfg.clear_log();
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(c.macro);
    // Neither 0 nor 1, so a call that leaves the flag alone cannot pass.
    u32 match = 99;
    // The return is 0 even for a control the class lacks and for TAVIX_TOP_SET_TYPE_END; the flag
    // is what tells the caller.
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, c.type, 0, &match, 0x5A5A0003), 0u);
    EXPECT_EQ(match, c.match);
    if (c.cfg_offset == 0) {
        // An empty log rules out reads as well as writes.
        EXPECT_TRUE(cfg.log().empty());
        return;
    }
    // Only the last access is checked, because a control that merges bits reads the register
    // before it writes.
    ASSERT_EQ(cfg.log().back().addr, c.cfg_offset);
    EXPECT_TRUE(cfg.log().back().is_write);
    u32 back = 0;
    EXPECT_EQ(tavsd_get_top_set_uint32(&ctx, c.type, 0, &match, &back), 0u);
    // The read is held against the register rather than against 0x5A5A0003. MACRO_GRSTB gives back
    // bit 0 alone, so the peeked word is cut to one bit for it; the others give the full word.
    EXPECT_EQ(back, cfg.peek(c.cfg_offset) & (c.type == TAVIX_TOP_SET_MACRO_GRSTB_PIN ? 1u : 0xFFFFFFFFu));
}

// The two macro classes, 0 to 3 and 4 to 10, place a control at different registers, so one
// address can change its meaning: 0x2A18 is MACRO_PWRDB on macro 1 but MACRO_GRSTB on macro 10.
// The ICG rows match on macros 0 and 3 and not on 5 and 6.
INSTANTIATE_TEST_SUITE_P(Classes, TopControl,
                         ::testing::Values(TopCase{0, TAVIX_TOP_SET_CORE_CLK_SELEXT_PIN, 1, 0x2A0C},
                                           TopCase{8, TAVIX_TOP_SET_CORE_CLK_SEL_PIN, 1, 0x2A10},
                                           TopCase{3, TAVIX_TOP_SET_LIFECLK2DIG_SEL_PIN, 1, 0x2A08},
                                           TopCase{1, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 1, 0x2A18},
                                           TopCase{9, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 1, 0x2A14},
                                           TopCase{2, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 1, 0x2A1C},
                                           TopCase{10, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 1, 0x2A18},
                                           TopCase{0, TAVIX_TOP_SET_ICG_EN_REG, 1, 0x500},
                                           TopCase{3, TAVIX_TOP_SET_ICG_DIS_REG, 1, 0x504},
                                           TopCase{5, TAVIX_TOP_SET_ICG_EN_REG, 0, 0},
                                           TopCase{6, TAVIX_TOP_SET_ICG_DIS_REG, 0, 0},
                                           TopCase{1, TAVIX_TOP_SET_MACRO_LRSTB_PIN, 0, 0},
                                           TopCase{4, TAVIX_TOP_GET_FW_LOAD_CHK_EN, 0, 0},
                                           TopCase{0, TAVIX_TOP_GET_VALID_FW, 0, 0},
                                           TopCase{7, TAVIX_TOP_SET_TYPE_END, 0, 0},
                                           TopCase{2, TAVIX_TOP_SET_RESET_INTF, 1, 0}));

// Only bit 0 of the value counts: 3 turns 0xF0 into 0xF1, and 2 turns it back into 0xF0 because
// its bit 0 is clear. The null match pointer is accepted.
TEST_F(SerlaneCore, GrstbControlMergesBitZeroOnly) {
    sim::RegisterFile &cfg = soc.cfg(0, 5);
    cfg.poke(0x2A18, 0xF0);
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, nullptr, 3), 0u);
    EXPECT_EQ(cfg.peek(0x2A18), 0xF1u);
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, nullptr, 2), 0u);
    EXPECT_EQ(cfg.peek(0x2A18), 0xF0u);
}

TEST_F(SerlaneCore, LaneResetPinIsTheLanesBit) {
    sim::RegisterFile &cfg = soc.cfg(0, 8);
    cfg.poke(0x2A20, 0xFF);
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(8);
    u32 match = 0;
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_LRSTB_PIN, 6, &match, 0), 0u);
    EXPECT_EQ(match, 1u);
    // Lane 6 owns bit 6, so writing 0 gives 0xFF & ~0x40 = 0xBF and leaves the other lanes out of
    // reset.
    EXPECT_EQ(cfg.peek(0x2A20), 0xBFu);
    u32 bit = 9;
    EXPECT_EQ(tavsd_get_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_LRSTB_PIN, 7, &match, &bit), 0u);
    EXPECT_EQ(bit, 1u);
}

TEST_F(SerlaneCore, ReadOnlyControlsReadEvenWhenAWriteIsAsked) {
    soc.cfg(0, 6).poke(0x6400, 0xC);
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(6);
    u32 loss = 0;
    EXPECT_EQ(tavsd_get_top_set_uint32(&ctx, TAVIX_TOP_GET_REFCLK_LOSS, 0, nullptr, &loss), 0u);
    // The loss flags are bits 2 and 3 of the register, moved down: 0xC >> 2 = 3.
    EXPECT_EQ(loss, 3u);
    soc.cfg(0, 6).clear_log();
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_GET_REFCLK_LOSS, 0, nullptr, 0), 0u);
    // The set call on a control of the GET kind turns into a single read, so the register cannot
    // be changed this way.
    ASSERT_EQ(soc.cfg(0, 6).log().size(), 1u);
    EXPECT_FALSE(soc.cfg(0, 6).log()[0].is_write);

    // The 30G clock-slice digital version is register 0x1000 of the SerDes window.
    const CHIP_SERDES_INFO_ALL_S tq7 = Ctx(1);
    u32 version = 0;
    u32 match = 0;
    EXPECT_EQ(tavsd_get_top_set_uint32(&tq7, TAVIX_TOP_GET_CS_DIGITAL_HW_VERSION, 0, &match, &version), 0u);
    EXPECT_EQ(version, soc.serdes(0, 1).peek(0x2000));
    // Without this the comparison above could pass on two zeros.
    EXPECT_NE(version, 0u);
    hk::clear_log();
    // On macro 6 the same control returns 0 with match 1 and merely logs a line, so neither result
    // proves that a version was read.
    EXPECT_EQ(tavsd_get_top_set_uint32(&ctx, TAVIX_TOP_GET_CS_DIGITAL_HW_VERSION, 0, &match, &version), 0u);
    EXPECT_EQ(match, 1u);
    EXPECT_TRUE(LogHas("chip0 TAVIX_TOP_GET_CS_DIGITAL_HW_VERSION has not been suportted!"));
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_RESET_INTF, 0, &match, 0), 0u);
    EXPECT_TRUE(LogHas("chip0 TAVIX_TOP_SET_RESET_INTF has not been suportted!"));
    EXPECT_EQ(
        chip0_serdes_top_set_process(0, 11, TAVIX_READ, TAVIX_TOP_SET_CORE_CLK_SEL_PIN, 0, &match, nullptr),
        1u);
    // The refused call clears the flag itself; a caller that ignores the return code still sees no
    // match.
    EXPECT_EQ(match, 0u);
}

TEST_F(SerlaneCore, CoreResetUndoWritesTheWholeWordTenMicrosecondsApart) {
    sim::RegisterFile &cfg = soc.cfg(0, 7);
    cfg.poke(0x2A18, 0xF0);
    cfg.clear_log();
    std::vector<vclock::Nanos> when;
    // The hook notes the virtual clock at each write, which gives the gap between the two without
    // real waiting.
    cfg.on_write(0x2A18, [&](std::uint32_t) { when.push_back(vclock::Clock::instance().now()); });
    EXPECT_EQ(chip0_serdes_core_rst(0, 7, SERDES_UNDO_RESET), 0u);
    ASSERT_EQ(cfg.log().size(), 2u);
    // The poked 0xF0 is not kept: the reset writes 0 and then 3 as full words and never reads,
    // unlike the GRSTB control, which merges one bit.
    EXPECT_EQ(cfg.log()[0].value, 0u);
    EXPECT_EQ(cfg.log()[1].value, 3u);
    ASSERT_EQ(when.size(), 2u);
    EXPECT_GE(when[1] - when[0], 10 * vclock::kUs);
}

// Flag, chip and macro errors all return 1, so the log text is what names the refused argument.
// The values used are the first ones out of range: flag 2, chip 4, macro 11.
TEST_F(SerlaneCore, CoreResetRefusesAnUnknownFlagBeforeTouchingAPin) {
    sim::RegisterFile &cfg = soc.cfg(0, 1);
    cfg.clear_log();
    EXPECT_EQ(chip0_serdes_core_rst(0, 1, 2), 1u);
    EXPECT_TRUE(cfg.log().empty());
    EXPECT_TRUE(LogMatches("Serdes para err chip0_serdes_core_rst \\d+: rst_flag > SERDES_UNDO_RESET\r\n"));
    EXPECT_EQ(chip0_serdes_core_rst(4, 1, 0), 1u);
    EXPECT_EQ(chip0_serdes_core_rst(0, 11, 0), 1u);
}

TEST_F(SerlaneCore, LaneResetPulsesTheLaneBitOfSixteenGigMacrosOnly) {
    sim::RegisterFile &cfg = soc.cfg(0, 4);
    cfg.poke(0x2A20, 0xF);
    cfg.clear_log();
    // Physical lane 30 is lane 2 of macro 4.
    EXPECT_EQ(chip0_serdes_lane_rst(0, 30, SERDES_UNDO_RESET), 0u);
    // One read serves both writes: 0xF loses bit 2 and becomes 0xB, then the bit is set again. The
    // other lanes' bits stay high throughout.
    ASSERT_EQ(cfg.log().size(), 3u);
    EXPECT_FALSE(cfg.log()[0].is_write);
    EXPECT_EQ(cfg.log()[1].value, 0xBu);
    EXPECT_EQ(cfg.log()[2].value, 0xFu);

    for (u32 macro = 0; macro < 4; ++macro) {
        soc.cfg(0, macro).clear_log();
    }
    // Physical lane 0 belongs to macro 3, whose class has no lane reset here, hence 4. The lane,
    // chip and flag errors below have codes of their own.
    EXPECT_EQ(chip0_serdes_lane_rst(0, 0, SERDES_RESET), 4u);
    EXPECT_EQ(chip0_serdes_lane_rst(0, 68, SERDES_RESET), 2u);
    EXPECT_EQ(chip0_serdes_lane_rst(4, 30, SERDES_RESET), 1u);
    EXPECT_EQ(chip0_serdes_lane_rst(0, 30, 2), 3u);
    for (u32 macro = 0; macro < 4; ++macro) {
        EXPECT_TRUE(soc.cfg(0, macro).log().empty());
    }
}

}  // namespace
}  // namespace serlane_test
