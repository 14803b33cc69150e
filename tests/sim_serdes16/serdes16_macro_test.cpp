// The 16G-class macro model on its own: bus face, reset and pins, sequencers, status bits and
// firmware.
#include <gtest/gtest.h>

#include <vector>

#include "sim/firmware_image.h"
#include "sim/serdes16_macro.h"

namespace {

using sim::Serdes16Macro;
using vclock::kMs;
using vclock::kUs;

constexpr std::uint32_t kCpCsr8 = 0x3FFF0;
constexpr std::uint32_t kCpCsr9 = 0x3FFF2;
constexpr std::uint32_t kCsCsr2 = 0x0004;
constexpr std::uint32_t kCsCsr5 = 0x000A;
constexpr std::uint32_t kCsCsr8 = 0x0010;
constexpr std::uint32_t kCsCsr17 = 0x0022;
constexpr std::uint32_t kCsDebugCsr4 = 0x0188;
constexpr std::uint32_t kRamBase = 0x18000;
constexpr std::uint32_t kTopApi = 0x1FFFE;
constexpr std::uint32_t kCsApi0 = 0x1FFE6;
constexpr std::uint16_t kAllPwrSeqDone = 1u << 6;
std::uint32_t Lane(std::uint32_t addr, unsigned lane) { return addr + 512 * lane; }
std::uint32_t Api(unsigned csr, unsigned lane) { return 0x1FFC2 + 2 * csr - 36 * lane; }
constexpr std::uint32_t kDsTxCsr0 = 0x4000, kDsTxCsr12 = 0x4018, kDsTxCsr26 = 0x4034, kDsTxCsr35 = 0x4046,
                        kDsTxCsr48 = 0x4060, kDsRxCsr0 = 0x4080, kDsRxCsr40 = 0x40D0, kRxExtCsr15 = 0x419E,
                        kDsclkCsr3 = 0x4106, kDsclkCsr30 = 0x413C, kDsclkCsr31 = 0x413E;

class Serdes16MacroTest : public ::testing::Test {
  protected:
    Serdes16MacroTest() : macro("m", 8) {
        macro.set_grstb_pin(true);
        macro.set_pwrdb_pin(true);
        macro.set_lrstb_pins(0xFF);
    }

    // Bus face: register address A at byte offset 2A, one 32-bit access.
    std::uint16_t Read(std::uint32_t addr) { return static_cast<std::uint16_t>(macro.read(2ull * addr, 4)); }
    void Write(std::uint32_t addr, std::uint16_t v) { macro.write(2ull * addr, 4, v); }
    void Sleep(vclock::Nanos d) { vclock::Clock::instance().sleep_for(d); }

    void Load(const std::vector<std::uint8_t> &image) {
        Write(kCpCsr8, 0);
        for (std::uint32_t i = 0; i < 16384; ++i) {
            std::uint16_t w = 0;
            if (2 * i < image.size()) {
                w = static_cast<std::uint16_t>(image[2 * i] | (2 * i + 1 < image.size() ? image[2 * i + 1] << 8 : 0));
            }
            Write(kRamBase + 2 * i, w);
        }
    }
    void LoadKnown() { Load(sim::make_firmware_image(sim::kTq5Image)); }
    void Release() { Write(kCpCsr8, 1); }
    // Bleeders of a lane off (DSCLK, CDR, TX driver regulators).
    void BleedersOff(unsigned lane) {
        Write(Lane(kDsclkCsr3, lane), 0);
        Write(Lane(kDsRxCsr40, lane), 0);
        Write(Lane(kDsTxCsr35, lane), 0);
    }

    Serdes16Macro macro;
};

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

TEST_F(Serdes16MacroTest, FallingLaneResetPinResetsOnlyThatLane) {
    Write(Lane(kDsTxCsr48, 2), 0x1000);
    Write(Lane(kDsTxCsr48, 3), 0x1000);
    Write(0x0040, 0x1234);
    macro.set_lrstb_pins(0xFB);  // lane 2 falls
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 2)), 0x2000);
    EXPECT_EQ(Read(Lane(kDsTxCsr48, 3)), 0x1000);
    EXPECT_EQ(Read(0x0040), 0x1234);
    macro.set_lrstb_pins(0xFB);  // staying low is no new edge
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
        std::uint16_t value;      // new power register value
        std::uint32_t flag_reg;   // where its done flag sits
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
    LoadKnown();
    Write(kCsApi0, 0x8000);       // clock-slice calibration
    Write(Api(0, 3), 0x8000);     // lane 3 calibration
    Release();
    Sleep(2 * kMs - 1 * kUs);
    EXPECT_EQ(Read(kTopApi), 0x0000);
    EXPECT_EQ(Read(Api(12, 3)), 0x0000);
    Sleep(1 * kUs);
    EXPECT_EQ(Read(kTopApi), 0x8000);
    EXPECT_EQ(Read(Api(12, 3)), 0x0040);
    // Soft reset: acknowledged 50 us later, withdrawn with the request.
    Write(Api(5, 3), 0x0002);
    Sleep(50 * kUs);
    EXPECT_EQ(Read(Api(12, 3)), 0x0048);
    Write(Api(5, 3), 0x0001);     // out of soft reset, DFE on
    Write(Api(2, 3), 0x8000);     // CTLE on
    EXPECT_EQ(Read(Api(12, 3)), 0x0040);
    Sleep(20 * kMs);
    EXPECT_EQ(Read(Api(12, 3)), 0x0070);  // CTLE done, adaptation done
    macro.set_lane_signal(3, false);
    EXPECT_EQ(Read(Api(12, 3)), 0x4070);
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
