// Power sequencing of the 30G-class model over the macro model: lane orders, the macro power-up
// poll, PLL edge cases, transmitter and receiver power.
#include <array>
#include <string>

#include "faulty_access.h"
#include "tq7_fixture.h"

namespace serlane_tq7_test {
namespace {

class Tq7Power : public Tq7Test {
  protected:
    // Lanes whose DSPWRDB bit a write turned on (up) or off (down), in write order.
    std::vector<unsigned> LaneOrder(unsigned m, bool up) {
        std::vector<unsigned> lanes;
        std::array<unsigned, 8> last;
        last.fill(up ? 0u : 1u);
        for (auto [addr, value] : Writes(m)) {
            for (unsigned l = 0; l < 8; ++l) {
                unsigned bit = (value >> 15) & 1u;
                if (addr == DsclkCsr0(l) && bit != last[l]) {
                    last[l] = bit;
                    if (bit == (up ? 1u : 0u)) {
                        lanes.push_back(l);
                    }
                }
            }
        }
        return lanes;
    }
    u32 Field(u32 macro, u32 lane, u32 id) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(macro);
        u32 v = 0xFFFF;
        EXPECT_EQ(tavsd_read_reg(&ctx, lane, 0, id, &v), 0u);
        return v;
    }
    unsigned Reads(unsigned m, std::uint32_t addr) {
        unsigned n = 0;
        for (const hwbus::Access &a : Macro(m).log()) {
            n += (!a.is_write && a.addr == addr) ? 1 : 0;
        }
        return n;
    }
};

struct OrderCase {
    unsigned macro;
    std::vector<unsigned> up, down;
};

TEST_F(Tq7Power, LanesPowerOutwardFromTheSplitAndDownInward) {
    const OrderCase cases[] = {
        {0, {4, 5, 6, 7, 3, 2, 1, 0}, {7, 6, 5, 4, 0, 1, 2, 3}},
        {2, {4, 5, 6, 7, 3, 2, 1, 0}, {7, 6, 5, 4, 0, 1, 2, 3}},
        {3, {0, 1, 2, 3}, {3, 2, 1, 0}},
    };
    for (const OrderCase &c : cases) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(c.macro);
        Macro(c.macro).clear_log();
        ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u) << c.macro;
        EXPECT_EQ(LaneOrder(c.macro, true), c.up) << c.macro;
        for (unsigned l = 0; l < c.up.size(); ++l) {
            SERDES_POWER_TYPE_E p = SERDES_POWER_DOWN;
            EXPECT_EQ(tavsd_get_ds_power_tq7(&ctx, l, &p), 0u);
            EXPECT_EQ(p, SERDES_POWER_UP) << c.macro << " lane " << l;
            EXPECT_EQ(Field(c.macro, l, TQ7_VREGBLEEDBf), 1u);
            EXPECT_EQ(Field(c.macro, l, TQ7_TXDRVREGBLEEDBf), 1u);
        }
        for (u32 id : {TQ7_PLL0VREGPLLBLEEDBf, TQ7_PLL0VREGDLFBLEEDBf, TQ7_PLL0VREGVCODIVBLEEDBf,
                       TQ7_PLL1VREGPLLBLEEDBf, TQ7_PLL1VREGDLFBLEEDBf, TQ7_PLL1VREGVCODIVBLEEDBf}) {
            EXPECT_EQ(Field(c.macro, 0, id), 1u) << c.macro << " " << id;
        }
        Macro(c.macro).clear_log();
        ASSERT_EQ(tavsd_set_macro_powerdown_tq7(&ctx), 0u) << c.macro;
        EXPECT_EQ(LaneOrder(c.macro, false), c.down) << c.macro;
        EXPECT_EQ(Field(c.macro, 0, TQ7_PLL0PWRDBf), 0u);
        EXPECT_EQ(Field(c.macro, 0, TQ7_PLL1PWRDBf), 0u);
        EXPECT_EQ(soc.cfg(0, c.macro).peek(0x2A18), 0u);
    }
}

struct PollCase {
    const char *name;
    std::uint16_t cs_version;
    vclock::Nanos settle;
    bool silent;
    u32 status;
    std::uint32_t polled;  // the register the poll reads
    unsigned reads;
};

TEST_F(Tq7Power, MacroPowerUpPollsTheClockSliceFiftyTimes) {
    const PollCase cases[] = {
        {"done_at_50th", 0x0200, 49 * vclock::kMs + 500 * vclock::kUs, false, 0, 0x188, 50},
        {"done_at_1st", 0x0200, 500 * vclock::kUs, false, 0, 0x188, 1},
        {"silent", 0x0200, 500 * vclock::kUs, true, 1, 0x188, 50},
        {"too_late", 0x0200, 51 * vclock::kMs, false, 1, 0x188, 50},
        {"version1_done_at_50th", 0x0201, 49 * vclock::kMs + 500 * vclock::kUs, false, 0, 0x1DC, 50},
        {"version1_silent", 0x0201, 500 * vclock::kUs, true, 1, 0x1DC, 50},
    };
    for (const PollCase &c : cases) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
        sim::Serdes30Timing t;
        t.cs_settle = c.settle;
        Macro(1).set_timing(t);
        Macro(1).set_cs_sequencer_silent(c.silent);
        Macro(1).set_cs_digital_version(c.cs_version);
        Macro(1).clear_log();
        hk::clear_log();
        EXPECT_EQ(tavsd_set_macro_powerup_tq7(&ctx), c.status) << c.name;
        EXPECT_EQ(Reads(1, c.polled), c.reads) << c.name;
        EXPECT_EQ(Reads(1, c.polled == 0x188 ? 0x1DC : 0x188), 0u) << c.name;
        EXPECT_EQ(LogMatches("\\[tavsd_set_macro_powerup_tq7\\] \\[\\d+\\]: clock slice power down timeout!"),
                  c.status != 0)
            << c.name << hk::log_text();
        EXPECT_EQ(LaneOrder(1, true).size(), c.status == 0 ? 8u : 0u) << c.name;
    }
}

// A failed read of the clock slice's version leaves the version 0 (the done flag of the other
// versions is polled) and its own status is the power-up's status; the sequence still runs through.
u32 FailVersionRead(u32 chip, u32 macro, TAVIX_WR_CTRL_E wr, TAVIX_TOP_SET_TYPE_E type, u32 offset,
                    u32 *match, TAVIX_TOP_SET_U *data) {
    if (type == TAVIX_TOP_GET_CS_DIGITAL_HW_VERSION) {
        return 0x13;
    }
    return chip0_serdes_top_set_process(chip, macro, wr, type, offset, match, data);
}

TEST_F(Tq7Power, AFailedVersionReadIsReportedWithItsOwnStatus) {
    struct Case {
        const char *name;
        std::uint16_t cs_version;
    };
    for (const Case &c : {Case{"version 2", 0x0200}, Case{"version 1", 0x0201}}) {
        SCOPED_TRACE(c.name);
        serlane_test::FaultyAccess faulty;
        faulty.topology().top_setting_ptr = FailVersionRead;
        CHIP_SERDES_INFO_ALL_S ctx = faulty.Ctx(1);
        Macro(1).set_cs_digital_version(c.cs_version);
        Macro(1).clear_log();
        EXPECT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0x132u) << hk::log_text();
        EXPECT_EQ(Reads(1, 0x188), 1u);
        EXPECT_EQ(Reads(1, 0x1DC), 0u);
        EXPECT_EQ(LaneOrder(1, true).size(), 8u);
    }
}

// Lane power-down waits for the lane's sequencer at most 50 polls 2 us apart: a sequencer done at
// the 50th poll passes, one done after it fails the power-down with step 3.
TEST_F(Tq7Power, LanePowerDownWaitsFiftyPollsForTheSequencer) {
    struct Case {
        vclock::Nanos settle;
        u32 status;
        unsigned reads;
    };
    const Case cases[] = {{98 * vclock::kUs, 0, 50}, {99 * vclock::kUs, 0x13, 50}, {1 * vclock::kUs, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settle);
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
        Macro(1).set_timing(sim::Serdes30Timing{});
        ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
        sim::Serdes30Timing t;
        t.lane_settle = c.settle;
        Macro(1).set_timing(t);
        Macro(1).clear_log();
        hk::clear_log();
        EXPECT_EQ(tavsd_ds_powerdown_wiclkdis(&ctx, 3), c.status);
        // Besides the polls: the power state read and the read of the DSPWRDB field write.
        EXPECT_EQ(Reads(1, DsclkCsr0(3)), 2 + c.reads);
        EXPECT_EQ(LogHas("wait DSPWRSQDONE turn to 0x1 fail"), c.status != 0) << hk::log_text();
    }
}

// A lane that fails the macro's lane power-up or power-down is named as each half of the walk names
// it, with the half's step: the lanes from the north split (4 to 7 on macro 2) first, then the rest.
TEST_F(Tq7Power, FailedLaneOfTheMacroWalkIsNamedWithItsHalf) {
    struct Case {
        bool up;
        unsigned lane;
        u32 status;
        std::string log;
    };
    const std::string read =
        "Serdes chk err tavsd_read_reg_by_addr N: chip_info->chip_macro_info[macro_id].read_reg_ptr(chip_id, "
        "macro_id, reg_addr, value) ret 0x24\r\n"
        "Serdes chk err tavsd_read_reg N: tavsd_read_reg_by_addr(chip_info, addr, &reg_value) ret 0x243\r\n";
    const std::string up =
        read +
        "Serdes chk err tavsd_ds_powerup_wiclkdis N: tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, "
        "TQ7_DSPWRDBf, &ds_power) ret 0x2432\r\n"
        "Serdes chk err tavsd_macro_ds_powerup N: tavsd_ds_powerup_wiclkdis(chip_info, ";
    const std::string down =
        read +
        "Serdes chk err tavsd_ds_powerdown_wiclkdis N: tavsd_read_reg(chip_info, ds_id, "
        "DSCLK_CSR0r, TQ7_DSPWRDBf, &ds_power) ret 0x2432\r\n"
        "Serdes chk err tavsd_macro_ds_powerdown N: tavsd_ds_powerdown_wiclkdis(chip_info, ";
    const Case cases[] = {
        {true, 5, 0x243211, up + "ds_id) ret 0x24321\r\n"},
        {true, 1, 0x243212, up + "ds_id - 1) ret 0x24321\r\n"},
        {false, 5, 0x243211, down + "ds_id - 1) ret 0x24321\r\n"},
        {false, 1, 0x243212, down + "ds_id) ret 0x24321\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << " lane " << c.lane);
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
        ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
        if (c.up) {
            ASSERT_EQ(tavsd_macro_ds_powerdown(&ctx), 0u);
        }
        serlane_test::FaultyAccess faulty;
        faulty.fail([&](bool is_write, u32 macro, u32 reg) {
            return !is_write && macro == 2 && reg == DsclkCsr0(c.lane);
        });
        hk::clear_log();
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(2);
        EXPECT_EQ(c.up ? tavsd_macro_ds_powerup(&fctx) : tavsd_macro_ds_powerdown(&fctx), c.status);
        EXPECT_EQ(LogLinesOf("Serdes chk err"), c.log);
    }
}

TEST_F(Tq7Power, SilentLaneSequencerFailsTheFirstLane) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(0);
    Macro(0).set_lane_sequencer_silent(true);
    EXPECT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0x1313u);
    EXPECT_EQ(LaneOrder(0, true), (std::vector<unsigned>{4}));
    EXPECT_TRUE(LogHas("wait DSPWRSQDONE turn to 0x1 fail,real value 0x0!"));
}

TEST_F(Tq7Power, PllPowerUpWithNothingToDoWritesNothing) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);  // both PLLs come out of reset powered
    Macro(1).clear_log();
    EXPECT_EQ(tavsd_set_pll_power_up_tq7(&ctx, 0), 0u);
    EXPECT_EQ(tavsd_set_pll_power_up_tq7(&ctx, 1), 0u);
    EXPECT_TRUE(Writes(1).empty());
}

struct PllCase {
    u32 down_id;
    u32 pll0_after, pll1_after, buf0_after;
    u32 up_id;
    u32 buf1_after_up;
};

TEST_F(Tq7Power, PllPowerDownAndUpKeepPllZeroUnderPllOne) {
    const PllCase cases[] = {
        {1, 1, 0, 1, 1, 1},
        {0, 0, 0, 0, 0, 0},
    };
    for (const PllCase &c : cases) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
        ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
        ASSERT_EQ(tavsd_write_reg(&ctx, 0, CS_CSR6r, TQ7_CORECLKSELf, 1), 0u);
        Macro(1).clear_log();
        ASSERT_EQ(tavsd_set_pll_power_down_tq7(&ctx, c.down_id), 0u) << c.down_id;
        auto w = Writes(1);
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w[0].first, 0x000Cu);  // the core clock select goes first
        EXPECT_EQ(w[0].second & 0x1000u, 0u);
        EXPECT_EQ(Field(1, 0, TQ7_PLL0PWRDBf), c.pll0_after);
        EXPECT_EQ(Field(1, 0, TQ7_PLL1PWRDBf), c.pll1_after);
        for (unsigned l = 0; l < 8; ++l) {
            EXPECT_EQ(Field(1, l, TQ7_BUF0PWRDBf), c.buf0_after) << l;
            EXPECT_EQ(Field(1, l, TQ7_BUF1PWRDBf), 0u) << l;
        }
        EXPECT_EQ(Field(1, 0, TQ7_PLL1VREGPLLBLEEDBf), 1u);
        ASSERT_EQ(tavsd_set_pll_power_up_tq7(&ctx, c.up_id), 0u);
        EXPECT_EQ(Field(1, 0, TQ7_PLL0PWRDBf), 1u);
        EXPECT_EQ(Field(1, 0, TQ7_PLL1PWRDBf), c.up_id);
        for (unsigned l = 0; l < 8; ++l) {
            EXPECT_EQ(Field(1, l, TQ7_BUF0PWRDBf), 1u) << l;
            EXPECT_EQ(Field(1, l, TQ7_BUF1PWRDBf), c.buf1_after_up) << l;
        }
    }
}

TEST_F(Tq7Power, MacroResetPulsesTheGlobalResetAndBringsEverythingBack) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(3);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
    Macro(3).poke(0x0040, 0x1234);  // a clock-slice register the reset sets back
    EXPECT_EQ(tavsd_macro_reset_tq7(&ctx), 0u);
    EXPECT_EQ(Macro(3).peek(0x0040), 0x0000);
    EXPECT_EQ(soc.cfg(0, 3).peek(0x2A1C) & 1u, 1u);
    EXPECT_EQ(Field(3, 0, TQ7_PLL1PWRDBf), 1u);
    for (unsigned l = 0; l < 4; ++l) {
        EXPECT_EQ(Field(3, l, TQ7_DSPWRDBf), 1u) << l;
    }
}

TEST_F(Tq7Power, TransmitterAndReceiverRefuseOtherPowerTypes) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(0);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
    Macro(0).clear_log();
    EXPECT_EQ(tavsd_set_tx_power_tq7(&ctx, 1, SERDES_POWER_UP_WITH_DSCLK), 1u);
    EXPECT_EQ(tavsd_set_rx_power_tq7(&ctx, 1, SERDES_POWER_DOWN_WITH_DSCLK), 1u);
    EXPECT_TRUE(Macro(0).log().empty());
    EXPECT_TRUE(LogMatches("Serdes para err tavsd_set_tx_power_tq7 \\d+: power_type > SERDES_POWER_UP\r\n"));
    EXPECT_TRUE(LogMatches("Serdes para err tavsd_set_rx_power_tq7 \\d+: power_type > SERDES_POWER_UP\r\n"));
}

TEST_F(Tq7Power, TransmitterAlreadyInStateIsLeftAlone) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(0);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
    ASSERT_EQ(tavsd_set_tx_power_tq7(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(Field(0, 2, TQ7_TXPWRDBf), 0u);
    EXPECT_EQ(Field(0, 2, TQ7_TXDRVREGBLEEDBf), 0u);
    SERDES_POWER_TYPE_E p = SERDES_POWER_UP;
    EXPECT_EQ(tavsd_get_tx_power_tq7(&ctx, 2, &p), 0u);
    EXPECT_EQ(p, SERDES_POWER_DOWN);
    Macro(0).clear_log();
    hk::clear_log();
    EXPECT_EQ(tavsd_set_tx_power_tq7(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_TRUE(Writes(0).empty());
    EXPECT_TRUE(LogHas("macro0 ds2,TQ7_TXPWRDBf is 0 yet!"));
    ASSERT_EQ(tavsd_set_tx_power_tq7(&ctx, 2, SERDES_POWER_UP), 0u);
    EXPECT_EQ(Field(0, 2, TQ7_TXPWRDBf), 1u);
    EXPECT_EQ(Field(0, 2, TQ7_TXDRVREGBLEEDBf), 1u);
}

// A lane part reads as powered only while the lane is.
TEST_F(Tq7Power, PartsOfAnUnpoweredLaneReadDown) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(0);
    ReleaseGlobalReset(0);
    ASSERT_EQ(Field(0, 5, TQ7_DSPWRDBf), 0u);
    ASSERT_EQ(Field(0, 5, TQ7_TXPWRDBf), 1u);
    SERDES_POWER_TYPE_E tx = SERDES_POWER_UP, rx = SERDES_POWER_UP;
    EXPECT_EQ(tavsd_get_tx_power_tq7(&ctx, 5, &tx), 0u);
    EXPECT_EQ(tavsd_get_rx_power_tq7(&ctx, 5, &rx), 0u);
    EXPECT_EQ(tx, SERDES_POWER_DOWN);
    EXPECT_EQ(rx, SERDES_POWER_DOWN);
}

// The receiver goes down only after the firmware acknowledged the lane's soft reset.
TEST_F(Tq7Power, ReceiverPowerDownWaitsForTheFirmware) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(0);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
    vclock::Nanos t0 = vclock::Clock::instance().now();
    EXPECT_EQ(tavsd_set_rx_power_tq7(&ctx, 6, SERDES_POWER_DOWN), 0x112u);
    EXPECT_GE(vclock::Clock::instance().now() - t0, 100 * vclock::kMs);
    EXPECT_EQ(Field(0, 6, TQ7_RXEDGPWRDBf), 1u);

    Save(0, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB, 1), 0u);
    ASSERT_EQ(tavsd_set_mcu_reset_tq7(&ctx, SERDES_UNDO_RESET), 0u);
    ASSERT_EQ(Macro(0).firmware(), sim::Serdes30Firmware::Calib);
    EXPECT_EQ(tavsd_set_rx_power_tq7(&ctx, 6, SERDES_POWER_DOWN), 0u);
    for (u32 id : {TQ7_DFEPWRDBf, TQ7_RXMONPWRDBf, TQ7_RXEDGPWRDBf, TQ7_RXCENPWRDBf, TQ7_CTLESTG1TO4PWRDBf,
                   TQ7_VREGCLKBLEEDBf, TQ7_VREGDATABLEEDBf}) {
        EXPECT_EQ(Field(0, 6, id), 0u) << id;
    }
    EXPECT_EQ(tavsd_set_rx_power_tq7(&ctx, 6, SERDES_POWER_UP), 0u);
    SERDES_POWER_TYPE_E rx = SERDES_POWER_DOWN;
    EXPECT_EQ(tavsd_get_rx_power_tq7(&ctx, 6, &rx), 0u);
    EXPECT_EQ(rx, SERDES_POWER_UP);
    EXPECT_EQ(Field(0, 6, TQ7_VREGDATABLEEDBf), 1u);
}

// The receiver's clock and data bleeds (one register) go off before its power-down and back on after
// its power-up, each a plain write: a refused write of either ends the change with its step (3 down,
// 6 up), the data bleed written after the clock bleed not hiding the clock bleed's failure.
TEST_F(Tq7Power, ReceiverBleedWriteFailuresEndTheReceiverPowerChange) {
    constexpr unsigned kLane = 6;
    const std::uint32_t rx_csr53 = 0x40EA + 512 * kLane;  // VREGCLKBLEEDB [13], VREGDATABLEEDB [5]
    struct Case {
        const char *name;
        SERDES_POWER_TYPE_E power;
        unsigned nth;  // the write of the register that fails: 1 the clock bleed, 2 the data bleed
        u32 status;
        u32 clk_bleed, data_bleed;  // after
    };
    const Case cases[] = {
        {"down, clock bleed", SERDES_POWER_DOWN, 1, 0x2433, 1, 0},
        {"down, data bleed", SERDES_POWER_DOWN, 2, 0x2433, 0, 1},
        {"up, clock bleed", SERDES_POWER_UP, 1, 0x2436, 0, 1},
        {"up, data bleed", SERDES_POWER_UP, 2, 0x2436, 1, 0},
    };
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(0);
    ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
    // The firmware acknowledges the soft reset a receiver power-down starts with.
    Save(0, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB, 1), 0u);
    ASSERT_EQ(tavsd_set_mcu_reset_tq7(&ctx, SERDES_UNDO_RESET), 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver in the other state, its bleeds as that state leaves them.
        const SERDES_POWER_TYPE_E other = c.power == SERDES_POWER_UP ? SERDES_POWER_DOWN : SERDES_POWER_UP;
        ASSERT_EQ(tavsd_set_rx_power_tq7(&ctx, kLane, other), 0u) << hk::log_text();
        serlane_test::FaultyAccess faulty;
        unsigned writes = 0;
        faulty.fail([&](bool is_write, u32 macro, u32 reg) {
            return is_write && macro == 0 && reg == rx_csr53 && ++writes == c.nth;
        });
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(0);
        hk::clear_log();
        EXPECT_EQ(tavsd_set_rx_power_tq7(&fctx, kLane, c.power), c.status);
        EXPECT_EQ(
            LogLinesOf("Serdes chk err"),
            "Serdes chk err tavsd_write_reg_by_addr N: chip_info->chip_macro_info[macro_id].write_reg_ptr("
            "chip_id, macro_id, reg_addr, value) ret 0x24\r\n"
            "Serdes chk err tavsd_set_rx_power_tq7 N: ret ret 0x243\r\n");
        EXPECT_EQ(Field(0, kLane, TQ7_VREGCLKBLEEDBf), c.clk_bleed);
        EXPECT_EQ(Field(0, kLane, TQ7_VREGDATABLEEDBf), c.data_bleed);
    }
}

// Both PLLs' bleed controls and then the lanes come up at the end of the macro power-up and of a
// first bring-up's clock-slice set-up; each names a failed part with its own step and function.
TEST_F(Tq7Power, BleedsAndLanesUpFailWithTheCallersStepAndName) {
    constexpr std::uint32_t kCsCsr14 = 0x001C;        // PLL0 bleed controls
    constexpr std::uint32_t kCsCsr23 = 0x002E;        // PLL1 bleed controls
    const std::uint32_t rx_csr53 = 0x40EA + 512 * 4;  // the first lane's receiver clock and data bleeds
    struct Case {
        const char *name;
        bool first_bring_up;  // else the macro power-up
        bool is_write;
        std::uint32_t reg;
        u32 status;
        std::string log;
        unsigned nth = 0;         // 0: every such access of reg fails; else only its write numbered nth
        bool lanes_down = false;  // the lanes powered down before a first bring-up
    };
    // Two bleed fields of the PLL's register fail their writes; the lane's power state read fails.
    const std::string wr =
        "Serdes chk err tavsd_write_reg_by_addr N: "
        "chip_info->chip_macro_info[macro_id].write_reg_ptr(chip_id, "
        "macro_id, reg_addr, value) ret 0x24\r\n";
    const std::string pll0 = wr + wr + "%s N: tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 1) ret 0x243\r\n";
    const std::string pll1 = wr + wr + "%s N: tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 1) ret 0x243\r\n";
    const std::string lanes =
        "Serdes chk err tavsd_read_reg_by_addr N: chip_info->chip_macro_info[macro_id].read_reg_ptr(chip_id, "
        "macro_id, reg_addr, value) ret 0x24\r\n"
        "Serdes chk err tavsd_read_reg N: tavsd_read_reg_by_addr(chip_info, addr, &reg_value) ret 0x243\r\n"
        "Serdes chk err tavsd_ds_powerup_wiclkdis N: tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, "
        "TQ7_DSPWRDBf, "
        "&ds_power) ret 0x2432\r\n"
        "Serdes chk err tavsd_macro_ds_powerup N: tavsd_ds_powerup_wiclkdis(chip_info, ds_id) ret 0x24321\r\n"
        "%s N: tavsd_macro_ds_powerup(chip_info) ret 0x243211\r\n";
    // The lane's receiver clock bleed (the first write of its register in each half of the lane's
    // power-up: bleeds off, then on) refused once: its read-back retries do not mend its status,
    // and the data bleed written after it in the same register does not hide it.
    const auto rx_clk_bleed = [&](const std::string &lane_status, const std::string &walk_status) {
        return wr + "Serdes chk err tavsd_ds_powerup_wiclkdis N: ret ret 0x1\r\n" +
               "Serdes chk err tavsd_macro_ds_powerup N: tavsd_ds_powerup_wiclkdis(chip_info, ds_id) ret " +
               lane_status + "\r\n%s N: tavsd_macro_ds_powerup(chip_info) ret " + walk_status + "\r\n";
    };
    auto as = [](std::string text, const std::string &func) {
        return text.replace(text.find("%s"), 2, "Serdes chk err " + func);
    };
    const std::string up = "tavsd_set_macro_powerup_tq7";
    const std::string init = "tavsd_macro_default_init_tq7";
    const std::string outer =
        "Serdes chk err tavsd_macro_cfg_before_cs_calib_tq7 N: tavsd_macro_default_init_tq7(chip_info) ret ";
    const Case cases[] = {
        {"power-up pll0", false, true, kCsCsr14, 0x2431, as(pll0, up)},
        {"power-up pll1", false, true, kCsCsr23, 0x2432, as(pll1, up)},
        {"power-up lanes", false, false, DsclkCsr0(4), 0x2432113, as(lanes, up)},
        {"bring-up pll0", true, true, kCsCsr14, 0x24322, as(pll0, init) + outer + "0x2432\r\n"},
        {"bring-up pll1", true, true, kCsCsr23, 0x24332, as(pll1, init) + outer + "0x2433\r\n"},
        {"bring-up lanes", true, false, DsclkCsr0(4), 0x24321142, as(lanes, init) + outer + "0x2432114\r\n"},
        {"power-up rx clock bleed off", false, true, rx_csr53, 0x1213, as(rx_clk_bleed("0x12", "0x121"), up),
         1},
        {"power-up rx clock bleed on", false, true, rx_csr53, 0x1413, as(rx_clk_bleed("0x14", "0x141"), up),
         3},
        {"bring-up rx clock bleed off", true, true, rx_csr53, 0x12142,
         as(rx_clk_bleed("0x12", "0x121"), init) + outer + "0x1214\r\n", 1, true},
        {"bring-up rx clock bleed on", true, true, rx_csr53, 0x14142,
         as(rx_clk_bleed("0x14", "0x141"), init) + outer + "0x1414\r\n", 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
        if (c.first_bring_up) {
            ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
        }
        if (c.lanes_down) {
            ASSERT_EQ(tavsd_macro_ds_powerdown(&ctx), 0u);
        }
        serlane_test::FaultyAccess faulty;
        unsigned writes = 0;
        faulty.fail([&](bool is_write, u32 macro, u32 reg) {
            return is_write == c.is_write && macro == 1 && reg == c.reg && (c.nth == 0 || ++writes == c.nth);
        });
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(1);
        TAVIX_MACRO_INIT_S info{};  // not initialised before, no clock slice to calibrate
        hk::clear_log();
        EXPECT_EQ(c.first_bring_up ? tavsd_macro_cfg_before_cs_calib_tq7(&fctx, &info)
                                   : tavsd_set_macro_powerup_tq7(&fctx),
                  c.status);
        EXPECT_EQ(LogLinesOf("Serdes chk err"), c.log);
    }
}

}  // namespace
}  // namespace serlane_tq7_test
