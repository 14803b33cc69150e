// Power sequencing of the 16G-class model over the macro model: macro power-up, reset and
// power-down, PLL power, lane power and their orders, read-back and failure steps.
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tq5_fixture.h"

namespace serlane_tq5_test::power {
namespace {

constexpr std::uint32_t kDsclkCsr30 = 0x413C;
constexpr std::uint32_t kDsclkCsr31 = 0x413E;
constexpr std::uint32_t kDsRxCsr40 = 0x40D0;
constexpr std::uint32_t kDsTxCsr35 = 0x4046;
constexpr std::uint32_t kDsclkCsr0 = 0x4100;
constexpr std::uint32_t kCsCsr8 = 0x0010;
constexpr std::uint32_t kCsCsr17 = 0x0022;
constexpr std::uint64_t kPwrdbPin = 0x2A14;
constexpr std::uint64_t kGrstbPin = 0x2A18;
constexpr std::uint64_t kLrstbPins = 0x2A20;

class Tq5Power : public Tq5Test {
  protected:
    // Lanes whose DSPWRDNB the writes set to `on`, in order.
    std::vector<unsigned> LanesSwitched(unsigned m, bool on) {
        std::vector<unsigned> lanes;
        std::vector<bool> seen(8, false);
        for (const auto &w : WritesOf(m)) {
            for (unsigned l = 0; l < 8; ++l) {
                if (w.first == LaneReg(kDsclkCsr30, l) && ((w.second & 0x8000) != 0) == on && !seen[l] &&
                    (Macro(m).peek(LaneReg(kDsclkCsr30, l)) & 0x8000) == (on ? 0x8000 : 0)) {
                    seen[l] = true;
                    lanes.push_back(l);
                }
            }
        }
        return lanes;
    }
    u32 PowerUp(unsigned m) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(m);
        return tavsd_set_macro_powerup_tq5r2(&ctx);
    }
};

// Lanes power up from the north boundary outward and down in the reverse order.
TEST_F(Tq5Power, MacroLaneOrdersOnEightAndFourLaneMacros) {
    struct Case {
        unsigned macro;
        std::vector<unsigned> up, down;
    };
    const Case cases[] = {
        {5, {4, 5, 6, 7, 3, 2, 1, 0}, {7, 6, 5, 4, 0, 1, 2, 3}},
        {4, {0, 1, 2, 3}, {3, 2, 1, 0}},
    };
    for (const Case &c : cases) {
        Macro(c.macro).clear_log();
        ASSERT_EQ(PowerUp(c.macro), 0u) << c.macro;
        EXPECT_EQ(LanesSwitched(c.macro, true), c.up) << c.macro;
        Macro(c.macro).clear_log();
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(c.macro);
        ASSERT_EQ(tavsd_macro_ds_powerdown_tq5r2(&ctx), 0u) << c.macro;
        EXPECT_EQ(LanesSwitched(c.macro, false), c.down) << c.macro;
    }
}

TEST_F(Tq5Power, MacroPowerUpReleasesThePinsAndPowersEveryLaneWithBleedersBackOn) {
    ASSERT_EQ(PowerUp(5), 0u);
    EXPECT_EQ(soc.cfg(0, 5).peek(kPwrdbPin), 1u);
    EXPECT_EQ(soc.cfg(0, 5).peek(kGrstbPin) & 1u, 1u);
    for (unsigned l = 0; l < 8; ++l) {
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr30, l)), 0xD000) << l;  // DSPWRDNB, RXTXPWRDNB, done
        EXPECT_EQ(Macro(5).peek(LaneReg(0x4106, l)), 0x0001) << l;       // DSCLKVREGBLEEDB
        EXPECT_EQ(Macro(5).peek(LaneReg(0x40D0, l)), 0x8000) << l;       // SSCDRREGBLEED
        EXPECT_EQ(Macro(5).peek(LaneReg(0x4046, l)), 0x0400) << l;       // TXDRVREGBLEEDB
    }
    EXPECT_EQ(Macro(5).peek(0x001C), 0x2020);  // PLL0 bleeders on, PLLs still off
    EXPECT_EQ(Macro(5).peek(kCsCsr8), 0x0000);
}

TEST_F(Tq5Power, MacroPowerDownPulsesEveryLaneResetAndEndsInGlobalReset) {
    ASSERT_EQ(PowerUp(4), 0u);
    soc.cfg(0, 4).poke(kLrstbPins, 0xF);  // every lane out of its reset
    Macro(4).set_lrstb_pins(0xF);
    std::vector<std::uint32_t> lrstb;
    soc.cfg(0, 4).on_write(kLrstbPins, [&lrstb, this](std::uint32_t v) {
        lrstb.push_back(v);
        Macro(4).set_lrstb_pins(v);
    });
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(4);
    EXPECT_EQ(tavsd_set_macro_powerdown_tq5r2(&ctx), 0u);
    soc.cfg(0, 4).on_write(kLrstbPins, nullptr);
    // Lane 3, 2, 1 and 0 each pulsed low and back.
    EXPECT_EQ(lrstb, (std::vector<std::uint32_t>{0x7, 0xF, 0xB, 0xF, 0xD, 0xF, 0xE, 0xF}));
    EXPECT_EQ(soc.cfg(0, 4).peek(kPwrdbPin), 0u);
    EXPECT_EQ(soc.cfg(0, 4).peek(kGrstbPin) & 1u, 0u);
}

TEST_F(Tq5Power, MacroResetLeavesBothPllsAndAllLanesPowered) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 0), 0u);
    EXPECT_EQ(tavsd_macro_reset_tq5r2(&ctx), 0u);
    EXPECT_EQ(Macro(5).peek(kCsCsr8), 0x8000);
    EXPECT_EQ(Macro(5).peek(kCsCsr17), 0x8000);
    for (unsigned l = 0; l < 8; ++l) {
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr30, l)) & 0x8000, 0x8000) << l;
        EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr0, l)) & 0x0180, 0x0180) << l;  // both clock buffers
    }
}

TEST_F(Tq5Power, PllPowerUpOfARunningPll0TouchesNoLaneBuffer) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 0), 0u);
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 0), 0u);
    EXPECT_TRUE(WritesOf(5).empty());
    // PLL1 down keeps PLL0's buffers.
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 1), 0u);
    ASSERT_EQ(tavsd_set_pll_power_down_tq5r2(&ctx, 1), 0u);
    EXPECT_EQ(Macro(5).peek(kCsCsr8), 0x8000);
    EXPECT_EQ(Macro(5).peek(kCsCsr17), 0x0000);
    EXPECT_EQ(Macro(5).peek(LaneReg(kDsclkCsr0, 2)) & 0x0180, 0x0100);
}

TEST_F(Tq5Power, LanePowerSlotsAndTheirReadBack) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    SERDES_POWER_TYPE_E got = SERDES_POWER_UP;
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(tavsd_get_ds_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    // The receiver bit stays 1, yet a lane that is down reads as down.
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4080, 2)) & 0x8000, 0x8000);
    got = SERDES_POWER_UP;
    EXPECT_EQ(tavsd_get_rx_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 2, SERDES_POWER_UP), 0u);
    EXPECT_EQ(tavsd_get_ds_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_UP);
    // Receiver and transmitter: reset asserted before power-down, released after power-up.
    EXPECT_EQ(tavsd_set_rx_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4094, 2)) & 0x8000, 0x0000);
    EXPECT_EQ(tavsd_get_rx_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    EXPECT_EQ(tavsd_set_rx_power_tq5r2(&ctx, 2, SERDES_POWER_UP), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4094, 2)) & 0x8000, 0x8000);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x40D0, 2)), 0x0000);  // its bleeder stays off
    EXPECT_EQ(tavsd_set_tx_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(tavsd_get_tx_power_tq5r2(&ctx, 2, &got), 0u);
    EXPECT_EQ(got, SERDES_POWER_DOWN);
    EXPECT_EQ(tavsd_set_tx_power_tq5r2(&ctx, 2, SERDES_POWER_UP), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4004, 2)) & 0x8000, 0x8000);
    EXPECT_EQ(tavsd_set_tx_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4004, 2)) & 0x8000, 0x0000);
    EXPECT_EQ(tavsd_set_rx_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(Macro(5).peek(LaneReg(0x4094, 2)) & 0x8000, 0x0000);
}

TEST_F(Tq5Power, LanePowerRefusesTypesAboveUpAndLeavesALaneThatIsAlreadyThere) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    Macro(5).clear_log();
    for (auto slot : {tavsd_set_ds_power_tq5r2, tavsd_set_rx_power_tq5r2, tavsd_set_tx_power_tq5r2}) {
        EXPECT_EQ(slot(&ctx, 1, SERDES_POWER_DOWN_WITH_DSCLK), 1u);
    }
    EXPECT_TRUE(Macro(5).log().empty());
    EXPECT_TRUE(LogMatches("Serdes para err tavsd_set_ds_power_tq5r2 \\d+: power_type > SERDES_POWER_UP"));
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 1, SERDES_POWER_UP), 0u);
    // PWRSEQMODE written with its read-back, then the power bit read.
    const std::uint32_t csr30 = LaneReg(kDsclkCsr30, 1);
    std::vector<std::pair<bool, std::uint32_t>> seen;
    for (const hwbus::Access &a : Macro(5).log()) {
        seen.emplace_back(a.is_write, static_cast<std::uint32_t>(a.addr));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::uint32_t>>{
                        {false, csr30}, {true, csr30}, {false, csr30}, {false, csr30}}));
}

// Each PLL's regulator bleed controls: the clock-slice register and the field each writes, in the
// order they are written. The PLL1 fields sit at the same positions as PLL0's, and a bleed written
// to its neighbour register reads back as written and logs nothing: only the writes tell.
struct PllBleed {
    unsigned pll;
    const char *name;
    u32 reg_id, field_id;  // as a failed write names them
    std::uint32_t reg;     // register address
    unsigned pos, width;
};
const PllBleed kPllBleeds[] = {
    {0, "PLL0VREGPLLBLEEDB", CS_CSR14r, TQ5_PLL0VREGPLLBLEEDBf, 0x001C, 13, 1},
    {0, "PLL0VREGDLFBLEEDB", CS_CSR14r, TQ5_PLL0VREGDLFBLEEDBf, 0x001C, 5, 1},
    {0, "PLL0VREGVCODIVBLEEDB", CS_CSR15r, TQ5_PLL0VREGVCODIVBLEEDBf, 0x001E, 5, 1},
    {1, "PLL1VREGPLLBLEEDB", CS_CSR23r, TQ5_PLL1VREGPLLBLEEDBf, 0x002E, 13, 1},
    {1, "PLL1VREGDLFBLEEDB", CS_CSR23r, TQ5_PLL1VREGDLFBLEEDBf, 0x002E, 5, 1},
    {1, "PLL1VREGVCODIVBLEEDB", CS_CSR24r, TQ5_PLL1VREGVCODIVBLEEDBf, 0x0030, 5, 1},
};
constexpr std::uint32_t kBleedRegs[] = {0x001C, 0x001E, 0x002E, 0x0030};

class Tq5PllBleed : public Tq5Power {
  protected:
    // Every bleed register set to background.
    void Background(std::uint16_t background) {
        for (std::uint32_t r : kBleedRegs) {
            Macro(5).poke(r, background);
            regs_[r] = background;
        }
    }
    // The writes of the PLL's bleeds set to en, each field written into its register's value
    // so far, appended to want.
    void Bleed(unsigned pll, u32 en, Writes &want) {
        for (const PllBleed &b : kPllBleeds) {
            if (b.pll != pll) {
                continue;
            }
            const std::uint16_t mask = static_cast<std::uint16_t>(((1u << b.width) - 1u) << b.pos);
            std::uint16_t &v = regs_[b.reg];
            v = static_cast<std::uint16_t>((v & ~mask) | ((en << b.pos) & mask));
            want.emplace_back(b.reg, v);
        }
    }
    // The clock slice's writes (below the lanes' registers).
    Writes ClockSliceWrites() {
        Writes out;
        for (const auto &w : WritesOf(5)) {
            if (w.first < 0x4000) {
                out.push_back(w);
            }
        }
        return out;
    }
    std::map<std::uint32_t, std::uint16_t> regs_;
};

// Each bleed on and off, over registers all zeros and all ones: each write sets its own field and
// leaves the rest of its register, the other PLL's registers unwritten.
TEST_F(Tq5PllBleed, EachBleedWritesItsOwnFieldOfItsOwnRegister) {
    PinsUp(5);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    u32 (*const set[2])(CTX_S *, u32) = {tavsd_set_pll0_bleed_ctrl_tq5r2, tavsd_set_pll1_bleed_ctrl_tq5r2};
    for (unsigned pll = 0; pll < 2; ++pll) {
        for (u32 en : {1u, 0u}) {
            for (std::uint16_t background : {std::uint16_t{0x0000}, std::uint16_t{0xFFFF}}) {
                SCOPED_TRACE(testing::Message()
                             << "PLL" << pll << " bleed " << en << " over 0x" << std::hex << background);
                Background(background);
                Writes want;
                Bleed(pll, en, want);
                ASSERT_EQ(want.size(), 3u);
                Macro(5).clear_log();
                hk::clear_log();
                EXPECT_EQ(set[pll](&ctx, en), 0u);
                EXPECT_EQ(WritesOf(5), want);
                for (std::uint32_t r : kBleedRegs) {
                    EXPECT_EQ(Macro(5).peek(r), regs_[r]) << std::hex << r;
                }
                EXPECT_EQ(hk::log_text(), "");
            }
        }
    }
}

// The macro power-up leaves every bleed of both PLLs on; a PLL power-up of both PLLs takes each
// PLL's bleeds off before its power bit and puts them back on after the sequencer's end.
TEST_F(Tq5PllBleed, PowerUpsWriteBothPllsBleedsIntoTheirOwnFields) {
    ASSERT_EQ(PowerUp(5), 0u);
    for (const PllBleed &b : kPllBleeds) {
        EXPECT_EQ((Macro(5).peek(b.reg) >> b.pos) & ((1u << b.width) - 1u), 1u) << b.name;
    }
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    Background(0xFFFF);
    Writes want;
    Bleed(0, 0, want);
    want.emplace_back(kCsCsr8, 0x8000);  // PLL0PWRDB
    Bleed(1, 0, want);
    want.emplace_back(kCsCsr17, 0x8000);  // PLL1PWRDB
    Bleed(0, 1, want);
    Bleed(1, 1, want);
    Macro(5).clear_log();
    ASSERT_EQ(tavsd_set_pll_power_up_tq5r2(&ctx, 1), 0u) << hk::log_text();
    EXPECT_EQ(ClockSliceWrites(), want);
}

// A bleed whose first write is refused: its read-back retries do not mend the status, and the
// failure names the bleed's register and field (ids, address and name); the PLL's other bleeds
// are written all the same.
TEST_F(Tq5PllBleed, AFailedBleedWriteNamesItsRegisterAndField) {
    PinsUp(5);
    u32 (*const set[2])(CTX_S *, u32) = {tavsd_set_pll0_bleed_ctrl_tq5r2, tavsd_set_pll1_bleed_ctrl_tq5r2};
    for (const PllBleed &b : kPllBleeds) {
        SCOPED_TRACE(b.name);
        // The bleed's first write is the register's write numbered after the PLL's bleeds before it.
        unsigned nth = 1;
        for (const PllBleed *o = kPllBleeds; o != &b; ++o) {
            nth += (o->pll == b.pll && o->reg == b.reg) ? 1 : 0;
        }
        Background(0x0000);
        Writes want;
        Bleed(b.pll, 1, want);
        FaultyAccess faulty;
        unsigned writes = 0;
        faulty.fail([&](bool w, u32 m, u32 r) { return w && m == 5 && r == b.reg && ++writes == nth; });
        CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
        hk::clear_log();
        EXPECT_EQ(set[b.pll](&f, 1), 1u);
        char named[256];
        std::snprintf(
            named, sizeof named,
            "chip0, macro5 ds0 serdes write reg fail, reg_id: %u, field_id: %u, addr:0x%x  name:%s\n\n"
            " chip0 macro5 ds0 %u write fail 0x1 : 0x1 \n",
            b.reg_id, b.field_id, b.reg, b.name, b.reg_id);
        EXPECT_EQ(
            std::regex_replace(hk::log_text(), std::regex(" \\d+: "), " N: "),
            "Serdes chk err tavsd_write_reg_by_addr N: chip_info->chip_macro_info[macro_id].write_reg_ptr("
            "chip_id, macro_id, reg_addr, value) ret 0x24\r\n\n" +
                std::string(named));
        for (std::uint32_t r : kBleedRegs) {
            EXPECT_EQ(Macro(5).peek(r), regs_[r]) << std::hex << r;
        }
    }
}

// A PLL power change whose sequencer never ends fails the step that waits for it, logged by the
// function whose step it is.
TEST_F(Tq5Power, PllPowerChangeWithASilentSequencerFailsItsWait) {
    struct Case {
        const char *func;
        u32 (*change)(CTX_S *, u32);
        u32 status;
    };
    const Case cases[] = {
        {"tavsd_set_pll_power_up_tq5r2", tavsd_set_pll_power_up_tq5r2, 0x13},
        {"tavsd_set_pll_power_down_tq5r2", tavsd_set_pll_power_down_tq5r2, 0x17},
    };
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.func);
        Macro(5).set_cs_sequencer_silent(true);
        hk::clear_log();
        EXPECT_EQ(c.change(&ctx, 0), c.status);
        EXPECT_TRUE(
            LogMatches(std::string("Serdes chk err ") + c.func +
                       " \\d+: tavsd_wait_cs_seq_done_tq5r2\\(chip_info, TIMEOUT_10US\\) ret 0x1\r\n"))
            << hk::log_text();
        Macro(5).set_cs_sequencer_silent(false);
    }
}

// The macro pin writes a sequence makes: pin, offset, value and the microseconds since the pin
// write before (0 for the first); the write numbered g_power_pin_fail_at (from 1) fails.
using PinWrite = std::tuple<TAVIX_TOP_SET_TYPE_E, u32, u32, vclock::Nanos>;
std::vector<PinWrite> g_power_pins;
vclock::Nanos g_power_pin_last = 0;
std::size_t g_power_pin_fail_at = 0;

u32 RecordPowerPin(u32 chip, u32 macro, TAVIX_WR_CTRL_E wr, TAVIX_TOP_SET_TYPE_E type, u32 offset, u32 *match,
                   TAVIX_TOP_SET_U *data) {
    if (wr == TAVIX_WRITE) {
        const vclock::Nanos now = vclock::Clock::instance().now();
        const vclock::Nanos gap = g_power_pins.empty() ? 0 : (now - g_power_pin_last) / vclock::kUs;
        g_power_pins.emplace_back(type, offset, data->data_uint32, gap);
        g_power_pin_last = now;
        if (g_power_pins.size() == g_power_pin_fail_at) {
            return 1;
        }
    }
    return chip0_serdes_top_set_process(chip, macro, wr, type, offset, match, data);
}

struct PinSequence {
    const char *name;
    unsigned macro;
    u32 (*run)(CTX_S *ctx);
};

const PinSequence kPinSequences[] = {
    {"power-up", 5, tavsd_set_macro_powerup_tq5r2},
    {"reset", 5, tavsd_macro_reset_tq5r2},
    {"power-down", 4, tavsd_set_macro_powerdown_tq5r2},
};

class Tq5PowerPins : public Tq5Power {
  protected:
    // Runs the sequence on a powered macro, through pins whose write numbered fail_at fails.
    u32 Run(const PinSequence &seq, std::size_t fail_at) {
        EXPECT_EQ(PowerUp(seq.macro), 0u);
        FaultyAccess faulty;
        faulty.topology().top_setting_ptr = RecordPowerPin;
        CHIP_SERDES_INFO_ALL_S ctx = faulty.Ctx(seq.macro);
        g_power_pins.clear();
        g_power_pin_last = vclock::Clock::instance().now();
        g_power_pin_fail_at = fail_at;
        hk::clear_log();
        return seq.run(&ctx);
    }
};

TEST_F(Tq5PowerPins, SequencesWriteTheirPinsInOrderWithTheirSettleTimes) {
    const TAVIX_TOP_SET_TYPE_E pwrdb = TAVIX_TOP_SET_MACRO_PWRDB_PIN, grstb = TAVIX_TOP_SET_MACRO_GRSTB_PIN,
                               lrstb = TAVIX_TOP_SET_MACRO_LRSTB_PIN;
    const std::vector<PinWrite> want[] = {
        {{pwrdb, 0, 0, 0}, {grstb, 0, 0, 0}, {grstb, 0, 3, 10}, {pwrdb, 0, 1, 10}},
        {{grstb, 0, 0, 0}, {grstb, 0, 3, 10}},
        {{pwrdb, 0, 0, 0},
         {lrstb, 3, 0, 20},  // after the clock slice's sequencer ended
         {lrstb, 3, 1, 10},
         {lrstb, 2, 0, 0},
         {lrstb, 2, 1, 10},
         {lrstb, 1, 0, 0},
         {lrstb, 1, 1, 10},
         {lrstb, 0, 0, 0},
         {lrstb, 0, 1, 10},
         {pwrdb, 0, 0, 0},
         {grstb, 0, 0, 0}},
    };
    // Microseconds from the last pin write to the end: the waits that follow, the settle time that
    // ends a power-down.
    const vclock::Nanos tail[] = {1400, 420, 10};
    for (std::size_t i = 0; i < std::size(kPinSequences); ++i) {
        SCOPED_TRACE(kPinSequences[i].name);
        EXPECT_EQ(Run(kPinSequences[i], 0), 0u) << hk::log_text();
        EXPECT_EQ(g_power_pins, want[i]);
        EXPECT_EQ((vclock::Clock::instance().now() - g_power_pin_last) / vclock::kUs, tail[i]);
    }
}

// A failed pin write ends its sequence with its step and logs the call, from the function whose
// step it is.
TEST_F(Tq5PowerPins, FailedPinWriteEndsTheSequenceWithItsStep) {
    struct Case {
        std::size_t seq, fail_at;
        u32 status;
        std::string log;
    };
    const std::string pin = "tavsd_set_pin_tq5r2\\(chip_info, TAVIX_TOP_SET_MACRO_";
    const Case cases[] = {
        {0, 1, 0x11, "tavsd_set_macro_powerup_tq5r2 \\d+: " + pin + "PWRDB_PIN, 0, 0\\) ret 0x1"},
        {0, 2, 0x12, "tavsd_set_macro_powerup_tq5r2 \\d+: " + pin + "GRSTB_PIN, 0, 0\\) ret 0x1"},
        {0, 3, 0x13,
         "tavsd_set_macro_powerup_tq5r2 \\d+: " + pin + "GRSTB_PIN, 0, TQ5_GRSTB_RELEASE\\) ret 0x1"},
        {0, 4, 0x14, "tavsd_set_macro_powerup_tq5r2 \\d+: " + pin + "PWRDB_PIN, 0, 1\\) ret 0x1"},
        {1, 1, 0x13, "tavsd_macro_reset_tq5r2 \\d+: " + pin + "GRSTB_PIN, 0, 0\\) ret 0x1"},
        {1, 2, 0x14, "tavsd_macro_reset_tq5r2 \\d+: " + pin + "GRSTB_PIN, 0, TQ5_GRSTB_RELEASE\\) ret 0x1"},
        {2, 1, 0x13, "tavsd_set_macro_powerdown_tq5r2 \\d+: " + pin + "PWRDB_PIN, 0, 0\\) ret 0x1"},
        {2, 2, 0x115, "tavsd_pulse_lrstb_tq5r2 \\d+: " + pin + "LRSTB_PIN, ds_id, 0\\) ret 0x1"},
        {2, 9, 0x125, "tavsd_pulse_lrstb_tq5r2 \\d+: " + pin + "LRSTB_PIN, ds_id, 1\\) ret 0x1"},
        {2, 10, 0x155, "tavd_refclk_loss_restartup_tq5r2 \\d+: " + pin + "PWRDB_PIN, 0, 0\\) ret 0x1"},
        {2, 11, 0x165, "tavd_refclk_loss_restartup_tq5r2 \\d+: " + pin + "GRSTB_PIN, 0, 0\\) ret 0x1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(kPinSequences[c.seq].name) + " pin " + std::to_string(c.fail_at));
        EXPECT_EQ(Run(kPinSequences[c.seq], c.fail_at), c.status);
        EXPECT_EQ(g_power_pins.size(), c.fail_at);
        EXPECT_TRUE(LogMatches("Serdes chk err " + c.log + "\r\n")) << hk::log_text();
    }
}

// A sequencer that never finishes fails the step that waits for it.
TEST_F(Tq5Power, StuckOrSilentSequencersFailTheirSteps) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    Macro(5).set_lane_sequencer_stuck(true);
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 3, SERDES_POWER_DOWN), 0x13u);
    EXPECT_TRUE(LogHas("wait TX_PWRDN_DONE turn to 0x1 fail,real value 0x0!"));
    // The lane's sequence never ended, so the next one finds it busy.
    Macro(5).set_lane_sequencer_stuck(false);
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 3, SERDES_POWER_UP), 0x12u);
    EXPECT_EQ(tavsd_macro_ds_powerdown_tq5r2(&ctx), 0x112u);  // lane 3 is a south lane
    EXPECT_TRUE(
        LogMatches("Serdes chk err tavsd_macro_ds_powerdown_tq5r2 \\d+: "
                   "tavsd_set_ds_power_wiclkdis_tq5r2\\(chip_info, ds_id, SERDES_POWER_DOWN\\) ret 0x11\r\n"))
        << hk::log_text();
    Macro(4).set_cs_sequencer_silent(true);
    EXPECT_EQ(PowerUp(4), 0x15u);
}

// A lane power-down that gave up on its sequencer leaves it finishing: the next power change finds
// it busy at the idle wait's first read and idle at the second, and goes on.
TEST_F(Tq5Power, LanePowerWaitsOutASequenceThatEndsBetweenItsIdleReads) {
    ASSERT_EQ(PowerUp(5), 0u);
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    // The power-down's done flag is read 50 times 10 us apart; its sequence ends 5 us after that.
    sim::Serdes16Timing slow;
    slow.lane_settle = 505 * vclock::kUs;
    Macro(5).set_timing(slow);
    ASSERT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 3, SERDES_POWER_DOWN), 0x13u);
    Macro(5).set_timing(sim::Serdes16Timing{});
    hk::clear_log();
    Macro(5).clear_log();
    const vclock::Nanos start = vclock::Clock::instance().now();
    EXPECT_EQ(tavsd_set_ds_power_tq5r2(&ctx, 3, SERDES_POWER_UP), 0u);
    const std::uint32_t csr30 = LaneReg(kDsclkCsr30, 3);
    const std::uint32_t csr31 = LaneReg(kDsclkCsr31, 3);
    const std::uint32_t rx_bleed = LaneReg(kDsRxCsr40, 3);
    const std::uint32_t tx_bleed = LaneReg(kDsTxCsr35, 3);
    auto rd = [](std::uint32_t addr, std::uint64_t v) { return hwbus::Access{false, addr, 2, v}; };
    auto wr = [](std::uint32_t addr, std::uint64_t v) { return hwbus::Access{true, addr, 2, v}; };
    const std::vector<hwbus::Access> want = {
        rd(csr30, 0x9000),    wr(csr30, 0x9000),    rd(csr30, 0x9000),     // PWRSEQMODE 0, read back
        rd(csr30, 0x9000),                                                 // RXTXPWRDNB: down
        rd(rx_bleed, 0x0000), wr(rx_bleed, 0x0000), rd(rx_bleed, 0x0000),  // bleeders off
        rd(tx_bleed, 0x0000), wr(tx_bleed, 0x0000), rd(tx_bleed, 0x0000), rd(csr31, 0x0000),
        rd(csr31, 0x1040),  // busy, then idle (ALL_PWRSEQ_DONE) 10 us later
        rd(csr30, 0x9000),    wr(csr30, 0xD000),    rd(csr30, 0xD000),  // RXTXPWRDNB up
        rd(csr31, 0x0000),    rd(csr31, 0x0000),    rd(csr31, 0x0000),    rd(csr31, 0x0000),
        rd(csr31, 0x0000),    rd(csr31, 0x0840),  // TX_PWRUP_DONE after the 50 us settle
        rd(rx_bleed, 0x0000), wr(rx_bleed, 0x8000), rd(rx_bleed, 0x8000),  // bleeders back on
        rd(tx_bleed, 0x0000), wr(tx_bleed, 0x0400), rd(tx_bleed, 0x0400),
    };
    EXPECT_EQ(Macro(5).log(), want);
    EXPECT_EQ(vclock::Clock::instance().now() - start, 60 * vclock::kUs);
    EXPECT_EQ(hk::log_text(), "");
}

}  // namespace
}  // namespace serlane_tq5_test::power
