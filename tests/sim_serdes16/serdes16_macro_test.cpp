// The 16G-class macro model on its own: bus face, reset and pins, sequencers, status bits and
// firmware.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "serdes16_fixture.h"

namespace {

using namespace serdes16_test;

TEST_F(Serdes16MacroTest, ResetValuesComeFromTheFieldMapAndStatusBitsAreTheModels) {
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 5)), 0x2000);   // PMA_MODE 2
    EXPECT_EQ(Read(Lane(kDsRxCsr0, 3)), 0x8000);    // RXPWRDB
    EXPECT_EQ(Read(Lane(kDsTxCsr0, 7)), 0x8000);    // TXPWRDB
    EXPECT_EQ(Read(Lane(kDsclkCsr30, 0)), 0x4000);  // RXTXPWRDNB
    EXPECT_EQ(Read(Lane(kDsclkCsr31, 2)), kAllPwrSeqDone);
    EXPECT_EQ(Read(0x0000), 0x0000);
    // Out of lock until locked; the sequencer flags cannot be written.
    EXPECT_EQ(Read(kCsCsr2), 0x0002);
    EXPECT_EQ(Read(kCsCsr5), 0x0002);
    Write(kCsCsr2, 0x0000);
    Write(Lane(kDsclkCsr31, 2), 0x1F40);
    EXPECT_EQ(Read(kCsCsr2), 0x0002);
    EXPECT_EQ(Read(Lane(kDsclkCsr31, 2)), kAllPwrSeqDone);
    macro.set_pll_locked(1, true);
    EXPECT_EQ(Read(kCsCsr5), 0x0000);
    EXPECT_EQ(Read(kCsCsr2), 0x0002);
    EXPECT_EQ(macro.read(0, 4) >> 16, 0u);
}

TEST_F(Serdes16MacroTest, GlobalResetClearsRegistersAndMcuRamAndDropsWrites) {
    Write(0x0040, 0x1234);
    Write(kRamBase + 0x100, 0xBEEF);
    Write(Lane(kDsTxCsr48, 1), 0x0000);
    macro.set_grstb_pin(false);
    EXPECT_EQ(Read(0x0040), 0x0000);
    EXPECT_EQ(Read(kRamBase + 0x100), 0x0000);
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 1)), 0x2000);
    Write(0x0040, 0x5555);
    EXPECT_EQ(Read(0x0040), 0x0000);
    macro.set_grstb_pin(true);
    Write(0x0040, 0x5555);
    EXPECT_EQ(Read(0x0040), 0x5555);
}

// The pin resets every register of the lane but its power controls (DSPWRDNB and RXTXPWRDNB, bits 15
// and 14 of DSCLK_CSR30, whose reset value 0x4000 would power a running lane's clock down): a lane
// keeps the power it had, down or up.
TEST_F(Serdes16MacroTest, FallingLaneResetPinResetsOnlyThatLane) {
    Write(Lane(kDsTxCsr48, 2), 0x1000);
    Write(Lane(kDsTxCsr48, 3), 0x1000);
    Write(Lane(kDsTxCsr48, 5), 0x1000);
    Write(Lane(kDsclkCsr30, 2), 0x8000);  // DSPWRDNB 1, RXTXPWRDNB 0
    Write(Lane(kDsclkCsr30, 5), 0xC000);
    Write(Lane(kDsclkCsr30, 6), 0x0000);
    Write(0x0040, 0x1234);
    macro.set_lrstb_pins(0x9B);  // lanes 2, 5 and 6 fall
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 2)), 0x2000);
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 5)), 0x2000);
    EXPECT_EQ(Read(Lane(kDsclkCsr30, 2)), 0x8000);
    EXPECT_EQ(Read(Lane(kDsclkCsr30, 5)), 0xC000);
    EXPECT_EQ(Read(Lane(kDsclkCsr30, 6)), 0x0000);
    EXPECT_EQ(macro.powered_lanes() & 0x64u, 0x20u);
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 3)), 0x1000);
    EXPECT_EQ(Read(0x0040), 0x1234);
    macro.set_lrstb_pins(0xFB);  // lane 5 rises, lane 2 staying low is no new edge
    Write(Lane(kDsTxCsr48, 2), 0x1000);
    macro.set_lrstb_pins(0xFB);
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 2)), 0x1000);
}

TEST_F(Serdes16MacroTest, ClockSliceDoneDipsOnPllAndPwrdbChanges) {
    Sleep(100 * kUs);
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0200);
    Write(kCsCsr8, 0x8000);  // PLL0 on
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0000);
    Sleep(19 * kUs);
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0000);
    Sleep(1 * kUs);
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0200);
    Write(kCsCsr8, 0x8000);  // no change, no dip
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0200);
    Write(kCsCsr17, 0x8000);  // PLL1 on
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0000);
    Sleep(20 * kUs);
    macro.set_pwrdb_pin(false);
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0000);
    Sleep(20 * kUs);
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0200);
    macro.set_cs_sequencer_silent(true);
    EXPECT_EQ(Read(kCsDebugCsr4), 0x0000);
}

// Each power block finishes 50 us after its power bit changes, with its bleeders off.
TEST_F(Serdes16MacroTest, LaneSequencerRaisesEachBlocksDoneFlag) {
    struct Case {
        const char *what;
        std::uint32_t reg;
        std::uint16_t value;     // new power register value
        std::uint32_t flag_reg;  // where its done flag sits
        std::uint16_t flag;
    };
    const Case cases[] = {
        {"DSPWRDNB up", kDsclkCsr30, 0xC000, kDsclkCsr30, 1u << 12},
        {"DSPWRDNB down", kDsclkCsr30, 0x4000, kDsclkCsr31, 1u << 8},
        {"RXTXPWRDNB down", kDsclkCsr30, 0x0000, kDsclkCsr31, 1u << 12},
        {"RXTXPWRDNB up", kDsclkCsr30, 0x4000, kDsclkCsr31, 1u << 11},
        {"RXPWRDB down", kDsRxCsr0, 0x0000, kDsclkCsr31, 1u << 10},
        {"RXPWRDB up", kDsRxCsr0, 0x8000, kDsclkCsr31, 1u << 9},
        {"TXPWRDB down", kDsTxCsr0, 0x0000, kDsclkCsr31, 1u << 12},
        {"TXPWRDB up", kDsTxCsr0, 0x8000, kDsclkCsr31, 1u << 11},
    };
    BleedersOff(4);
    for (const Case &c : cases) {
        Write(Lane(c.reg, 4), c.value);
        EXPECT_EQ(Read(Lane(kDsclkCsr31, 4)) & kAllPwrSeqDone, 0) << c.what;
        EXPECT_EQ(Read(Lane(c.flag_reg, 4)) & c.flag, 0) << c.what;
        Sleep(49 * kUs);
        EXPECT_EQ(Read(Lane(c.flag_reg, 4)) & c.flag, 0) << c.what;
        Sleep(1 * kUs);
        EXPECT_EQ(Read(Lane(c.flag_reg, 4)) & c.flag, c.flag) << c.what;
        EXPECT_EQ(Read(Lane(kDsclkCsr31, 4)) & kAllPwrSeqDone, kAllPwrSeqDone) << c.what;
    }
}

TEST_F(Serdes16MacroTest, LaneSequencerNeverFinishesWithBleedersOnStuckOrUnpoweredMacro) {
    // Bleeders on (reset is 0 = off, so switch the receiver's on).
    Write(Lane(kDsRxCsr40, 1), 0x8000);
    Write(Lane(kDsRxCsr0, 1), 0x0000);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(Lane(kDsclkCsr31, 1)), 0x0000);
    // Stuck sequencer.
    macro.set_lane_sequencer_stuck(true);
    Write(Lane(kDsTxCsr0, 2), 0x0000);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(Lane(kDsclkCsr31, 2)), 0x0000);
    macro.set_lane_sequencer_stuck(false);
    // PWRDB low: a power-down finishes, a power-up does not.
    macro.set_pwrdb_pin(false);
    Write(Lane(kDsTxCsr0, 3), 0x0000);
    Sleep(50 * kUs);
    EXPECT_EQ(Read(Lane(kDsclkCsr31, 3)), (1u << 12) | kAllPwrSeqDone);
    Write(Lane(kDsTxCsr0, 3), 0x8000);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(Lane(kDsclkCsr31, 3)), 0x0000);
}

TEST_F(Serdes16MacroTest, TapMapDoneFollowsTheDriverSwitchRisingEdge) {
    EXPECT_EQ(Read(Lane(kDsTxCsr26, 6)), 0x0000);
    Write(Lane(kDsTxCsr12, 6), 0x0080);
    Sleep(19 * kUs);
    EXPECT_EQ(Read(Lane(kDsTxCsr26, 6)), 0x0000);
    Sleep(1 * kUs);
    EXPECT_EQ(Read(Lane(kDsTxCsr26, 6)), 0x4000);
    Write(Lane(kDsTxCsr12, 6), 0x0000);
    EXPECT_EQ(Read(Lane(kDsTxCsr26, 6)), 0x0000);
}

TEST_F(Serdes16MacroTest, SignalLossFollowsTheLine) {
    EXPECT_EQ(Read(Lane(kRxExtCsr15, 5)), 0x0000);
    macro.set_lane_signal(5, false);
    EXPECT_EQ(Read(Lane(kRxExtCsr15, 5)), 0x8000);
    EXPECT_EQ(Read(Lane(kRxExtCsr15, 4)), 0x0000);
}

TEST_F(Serdes16MacroTest, FirmwareRunsOnlyOverTheKnownVersionText) {
    auto other = sim::make_firmware_image("TQ5R2 API_v0.1.2 PCIE_SAS_App_rev.4.0.4", 32768, 5, 1024);
    Load(other);
    Release();
    EXPECT_FALSE(macro.firmware_running());
    LoadKnown();
    EXPECT_FALSE(macro.firmware_running());  // held
    Release();
    EXPECT_TRUE(macro.firmware_running());
    macro.set_pwrdb_pin(false);
    EXPECT_FALSE(macro.firmware_running());
}

TEST_F(Serdes16MacroTest, FirmwareAnswersCalibrationSoftResetAndAdaptation) {
    SetPll(0, kPlan13Csr0, kPlan13Csr1);
    PowerLane(3, 0);
    LoadKnown();
    Write(kCsApi0, 0x8000);    // clock-slice calibration
    Write(Api(0, 3), 0x8000);  // lane 3 calibration
    Release();
    Sleep(2 * kMs - 1 * kUs);
    EXPECT_EQ(Read(kTopApi), 0x0000);
    EXPECT_EQ(Read(Api(12, 3)), 0x0000);
    EXPECT_EQ(Read(Api(11, 3)), 0x5000);  // calibrating
    Sleep(1 * kUs);
    EXPECT_EQ(Read(kTopApi), 0x8000);
    EXPECT_EQ(Read(Api(12, 3)), 0x0040);
    EXPECT_EQ(Read(Api(11, 3)), 0x0000);
    // Soft reset: acknowledged 50 us later, withdrawn with the request.
    Write(Api(5, 3), 0x0002);
    Sleep(50 * kUs);
    EXPECT_EQ(Read(Api(12, 3)), 0x0048);
    Write(Api(0, 3), 0x0000);
    Write(Api(5, 3), 0x0001);  // out of soft reset, DFE on
    Write(Api(2, 3), 0x8000);  // CTLE on
    EXPECT_EQ(Read(Api(12, 3)), 0x0040);
    Sleep(20 * kMs);
    EXPECT_EQ(Read(Api(12, 3)), 0x0070);  // CTLE done, adaptation done
    macro.set_lane_signal(3, false);
    EXPECT_EQ(Read(Api(12, 3)), 0x4070);
}

// VCO = 100 MHz x Nb x NA x KA / (10 x REFDIV), Nb = 4 x FBDIVP + FBDIVS + 6; band 10 to 17 GHz.
TEST_F(Serdes16MacroTest, ClockSliceCalibrationLocksEachPoweredPllWithItsVcoInBand) {
    struct Case {
        const char *what;
        unsigned pll;
        std::uint16_t csr0, csr1;  // PLL0 layout; PLL1 takes REFDIV in its first word
        bool powered, locks;
    };
    const Case cases[] = {
        {"plan 13, 15 GHz", 0, kPlan13Csr0, kPlan13Csr1, true, true},
        {"macro 6 PLL0, 12 GHz", 0, 0xC4BA, 0x8030, true, true},
        {"plan 15 on PLL1, 16 GHz", 1, 0x28FE, 0x8018, true, true},
        {"macro 6 PLL1, 12 GHz", 1, 0xA8BA, 0x8010, true, true},
        {"10 GHz, low edge", 0, 0x08B0, 0x0020, true, true},
        {"17 GHz, high edge", 0, 0x0933, 0x0020, true, true},
        {"17.2 GHz", 0, 0x0934, 0x0020, true, false},
        {"REFDIV 3, 5 GHz", 0, kPlan13Csr0, 0x0060, true, false},
        {"reset dividers", 1, 0x0000, 0x0000, true, false},
        {"in band, powered down", 0, kPlan13Csr0, kPlan13Csr1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Serdes16Macro m("m", 8);
        m.set_grstb_pin(true);
        m.set_pwrdb_pin(true);
        auto w = [&m](std::uint32_t a, std::uint16_t v) { m.write(2ull * a, 4, v); };
        w(c.pll == 0 ? kCsCsr0 : kCsCsr3, c.csr0);
        w(c.pll == 0 ? kCsCsr1 : kCsCsr4, c.csr1);
        w(c.pll == 0 ? kCsCsr8 : kCsCsr17, c.powered ? 0x8000 : 0x0000);
        const auto image = sim::make_firmware_image(sim::kTq5Image);
        for (std::uint32_t i = 0; 2 * i < image.size(); ++i) {
            w(kRamBase + 2 * i, static_cast<std::uint16_t>(
                                    image[2 * i] | (2 * i + 1 < image.size() ? image[2 * i + 1] << 8 : 0)));
        }
        w(kCsApi0, 0x8000);
        w(kCpCsr8, 1);
        const std::uint32_t lock_reg = c.pll == 0 ? kCsCsr2 : kCsCsr5;
        Sleep(2 * kMs - 1 * kUs);
        EXPECT_EQ(m.read(2ull * lock_reg, 4), 0x0002u);
        Sleep(1 * kUs);
        EXPECT_EQ(m.read(2ull * lock_reg, 4), c.locks ? 0x0000u : 0x0002u);
        EXPECT_EQ(m.read(2ull * kTopApi, 4), 0x8000u);
    }
}

TEST_F(Serdes16MacroTest, CalibrationLockIsLostOnPowerDownAndWithheldAnswersNeverCome) {
    SetPll(0, kPlan13Csr0, kPlan13Csr1);
    SetPll(1, 0x28FE, 0x8018);
    macro.withhold(sim::Serdes16Answer::kPllLock, 1, true);
    macro.withhold(sim::Serdes16Answer::kTopFsmDone, 0, true);
    LoadKnown();
    Write(kTopApi, 0x8000);  // a stale done flag is cleared by the new request
    Write(kCsApi0, 0x8000);
    Release();
    EXPECT_EQ(Read(kTopApi), 0x0000);
    Sleep(1000 * kMs);
    EXPECT_EQ(Read(kTopApi), 0x0000);
    EXPECT_EQ(Read(kCsCsr2), 0x0000);
    EXPECT_EQ(Read(kCsCsr5), 0x0002);
    Write(kCsCsr8, 0x0000);  // PLL0 down
    EXPECT_EQ(Read(kCsCsr2), 0x0002);
    Write(kCsCsr8, 0x8000);
    EXPECT_EQ(Read(kCsCsr2), 0x0002);  // back up, not relocked without a calibration
    macro.withhold(sim::Serdes16Answer::kPllLock, 1, false);
    macro.withhold(sim::Serdes16Answer::kTopFsmDone, 0, false);
    Write(kCsApi0, 0x0000);
    Write(kCsApi0, 0x8000);
    Sleep(2 * kMs);
    EXPECT_EQ(Read(kTopApi), 0x8000);
    EXPECT_EQ(Read(kCsCsr2), 0x0000);
    EXPECT_EQ(Read(kCsCsr5), 0x0000);
    // A PLL whose VCO calibration is bypassed (CSAPI_CSR1 bit 9 for PLL1) keeps its lock.
    macro.withhold(sim::Serdes16Answer::kPllLock, 0, true);
    macro.withhold(sim::Serdes16Answer::kPllLock, 1, true);
    Write(kCsApi1, 0x0200);
    Write(kCsApi0, 0x0000);
    Write(kCsApi0, 0x8000);
    EXPECT_EQ(Read(kCsCsr2), 0x0002);
    EXPECT_EQ(Read(kCsCsr5), 0x0000);
    Sleep(2 * kMs);
    EXPECT_EQ(Read(kCsCsr2), 0x0002);
    EXPECT_EQ(Read(kCsCsr5), 0x0000);
}

// Lane calibration needs the lane out of soft reset, powered, and its spine PLL locked.
TEST_F(Serdes16MacroTest, LaneCalibrationDoneOnlyForAReadyLane) {
    struct Case {
        const char *what;
        std::function<void(Serdes16MacroTest &)> spoil;
        std::uint16_t status;
    };
    const Case cases[] = {
        {"ready", [](Serdes16MacroTest &) {}, 0x0040},
        {"soft reset", [](Serdes16MacroTest &t) { t.Write(Api(5, 2), 0x0002); }, 0x0008},
        {"lane powered down", [](Serdes16MacroTest &t) { t.Write(Lane(kDsclkCsr30, 2), 0x4000); }, 0x0000},
        {"receive and transmit powered down",
         [](Serdes16MacroTest &t) { t.Write(Lane(kDsclkCsr30, 2), 0x8000); }, 0x0000},
        {"lane reset pin pulsed, the lane's power kept",
         [](Serdes16MacroTest &t) {
             t.macro.set_lrstb_pins(0xFB);
             t.macro.set_lrstb_pins(0xFF);
         },
         0x0040},
        {"spine on unlocked PLL1", [](Serdes16MacroTest &t) { t.Write(Lane(kDsclkCsr0, 2), 0x2000); },
         0x0000},
        {"withheld", [](Serdes16MacroTest &t) { t.macro.withhold(sim::Serdes16Answer::kLaneCalib, 2, true); },
         0x0000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        macro.set_grstb_pin(false);
        macro.set_grstb_pin(true);
        macro.set_lrstb_pins(0xFF);
        macro.withhold(sim::Serdes16Answer::kLaneCalib, 2, false);
        SetPll(0, kPlan13Csr0, kPlan13Csr1);
        LoadKnown();
        Write(kCsApi0, 0x8000);
        Release();
        Sleep(2 * kMs);
        ASSERT_EQ(Read(kCsCsr2), 0x0000);
        Write(kCpCsr8, 0);
        Write(kCsApi0, 0x0000);
        PowerLane(2, 0);
        Write(Api(12, 2), 0x0040);  // a stale status is cleared when the firmware takes the request
        Write(Api(0, 2), 0x8000);
        Release();
        EXPECT_EQ(Read(Api(12, 2)), 0x0000);
        c.spoil(*this);  // before the calibration's end
        Sleep(1000 * kMs);
        EXPECT_EQ(Read(Api(12, 2)), c.status);
        EXPECT_EQ(Read(Api(11, 2)), 0x0000);
    }
}

// The eye monitor measures the lane's eye while the lane is powered; nothing reaches the sampler of
// a lane whose clock (DSPWRDNB) or whose receiver and transmitter (RXTXPWRDNB) are powered down.
TEST_F(Serdes16MacroTest, EyeMonitorSeesAClosedEyeOnALanePoweredDown) {
    constexpr std::uint32_t kDsRxCsr15 = 0x409E, kDsRxCsr16 = 0x40A0, kDsRxCsr19 = 0x40A6;
    struct Case {
        const char *what;
        std::uint16_t power;    // DSCLK_CSR30
        std::uint16_t corners;  // EYECOR0, EYECOR1
    };
    const Case cases[] = {
        {"powered", 0xC000, 0xD828},  // -40 and 40 at phase 0 of the 40 by 24 eye
        {"lane powered down", 0x4000, 0x0000},
        {"receive and transmit powered down", 0x8000, 0x0000},
        {"powered again", 0xC000, 0xD828},
    };
    Write(Lane(kDsRxCsr16, 3), 0x0000);  // phase and voltage offsets 0
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write(Lane(kDsclkCsr30, 3), c.power);
        Write(Lane(kDsRxCsr15, 3), 0x8080);  // monitor powered, vertical mode 1
        Write(Lane(kDsRxCsr15, 3), 0x8480);  // start
        Sleep(20 * kUs);
        EXPECT_EQ(Read(Lane(kDsRxCsr15, 3)), 0x8880);  // ready, the start bit cleared
        EXPECT_EQ(Read(Lane(kDsRxCsr19, 3)), c.corners);
    }
}

TEST_F(Serdes16MacroTest, SoftResetStopsTheLaneAndItsReleaseRereadsTheRequests) {
    SetPll(0, kPlan13Csr0, kPlan13Csr1);
    PowerLane(4, 0);
    LoadKnown();
    Write(kCsApi0, 0x8000);
    Release();
    Sleep(2 * kMs);
    Write(Api(2, 4), 0x8000);  // CTLE
    Write(Api(5, 4), 0x0001);  // DFE
    Sleep(20 * kMs);
    EXPECT_EQ(Read(Api(12, 4)), 0x0030);
    EXPECT_EQ(Read(Api(11, 4)), 0xA000);  // DFE running
    Write(Api(5, 4), 0x0003);             // soft reset: the lane stops
    EXPECT_EQ(Read(Api(12, 4)), 0x0000);
    EXPECT_EQ(Read(Api(11, 4)), 0x0000);
    Write(Api(0, 4), 0x8000);  // a calibration asked for in soft reset waits for its release
    Sleep(10 * kMs);
    EXPECT_EQ(Read(Api(12, 4)), 0x0008);
    Write(Api(5, 4), 0x0001);
    EXPECT_EQ(Read(Api(12, 4)), 0x0000);
    EXPECT_EQ(Read(Api(11, 4)), 0x5000);
    Sleep(2 * kMs);
    EXPECT_EQ(Read(Api(12, 4)), 0x0040);
    Sleep(18 * kMs);
    EXPECT_EQ(Read(Api(12, 4)), 0x0070);  // CTLE reran after the release
    // A withheld acknowledgement never comes; the lane still stops.
    macro.withhold(sim::Serdes16Answer::kSoftResetAck, 4, true);
    Write(Api(5, 4), 0x0003);
    Sleep(100 * kMs);
    EXPECT_EQ(Read(Api(12, 4)), 0x0040);
}

// The firmware reports its task and leaves the adapted values alone.
TEST_F(Serdes16MacroTest, AdaptationTasksAndWithheldCtle) {
    SetPll(0, kPlan13Csr0, kPlan13Csr1);
    PowerLane(1, 0);
    PowerLane(6, 0);
    LoadKnown();
    Release();
    macro.withhold(sim::Serdes16Answer::kCtleDone, 6, true);
    Sleep(1 * kMs);  // lane power sequences done
    std::vector<std::uint16_t> before;
    for (std::uint32_t a = 0x4000; a < 0x4200; a += 2) {
        before.push_back(macro.peek(Lane(a, 1)));
    }
    Write(Api(2, 1), 0x8000);
    Write(Api(2, 6), 0x8000);
    EXPECT_EQ(Read(Api(11, 1)), 0x7000);
    Sleep(20 * kMs);
    EXPECT_EQ(Read(Api(11, 1)), 0x8000);  // CTLE done, no DFE
    EXPECT_EQ(Read(Api(12, 1)), 0x0020);
    Write(Api(5, 1), 0x0001);
    EXPECT_EQ(Read(Api(11, 1)), 0xA000);
    EXPECT_EQ(Read(Api(12, 1)), 0x0030);
    Write(Api(2, 1), 0x0000);  // CTLE off, DFE keeps running
    EXPECT_EQ(Read(Api(11, 1)), 0xA000);
    EXPECT_EQ(Read(Api(12, 1)), 0x0000);
    EXPECT_EQ(Read(Api(11, 6)), 0x7000);
    Sleep(1000 * kMs);
    EXPECT_EQ(Read(Api(11, 6)), 0x7000);
    EXPECT_EQ(Read(Api(12, 6)), 0x0000);
    std::vector<std::uint16_t> after;
    for (std::uint32_t a = 0x4000; a < 0x4200; a += 2) {
        after.push_back(macro.peek(Lane(a, 1)));
    }
    EXPECT_EQ(after, before);
}

TEST_F(Serdes16MacroTest, SilentOrLateFirmwareAndMemoryErrors) {
    LoadKnown();
    Write(kCsApi0, 0x8000);
    macro.set_firmware_silent(true);
    Release();
    Sleep(10 * kMs);
    EXPECT_EQ(Read(kTopApi), 0x0000);
    macro.set_firmware_silent(false);
    Write(kCpCsr8, 0);
    sim::Serdes16Timing late;
    late.fw_calib = 50 * kMs;
    macro.set_timing(late);
    Release();
    Sleep(49 * kMs);
    EXPECT_EQ(Read(kTopApi), 0x0000);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(kTopApi), 0x8000);
    // A RAM ECC error halts the MCU; the flag clears only where 0 is written.
    macro.inject_ram_ecc_error();
    EXPECT_FALSE(macro.firmware_running());
    EXPECT_EQ(Read(kCpCsr9), 0x0400);
    Write(kCpCsr9, 0x0400);
    EXPECT_EQ(Read(kCpCsr9), 0x0400);
    Write(kCpCsr9, 0x0000);
    EXPECT_EQ(Read(kCpCsr9), 0x0000);
}

TEST_F(Serdes16MacroTest, AccessLogKeepsEveryAccessInOrder) {
    macro.clear_log();
    Write(Lane(kDsTxCsr48, 1), 0x1000);
    (void)Read(Lane(kDsTxCsr48, 1));
    const auto log = macro.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].is_write);
    EXPECT_EQ(log[0].addr, Lane(kDsTxCsr48, 1));
    EXPECT_EQ(log[0].value, 0x1000u);
    EXPECT_FALSE(log[1].is_write);
    EXPECT_EQ(log[1].value, 0x1000u);
}

}  // namespace
