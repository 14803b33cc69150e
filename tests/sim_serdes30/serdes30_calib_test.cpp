// The 30G-class macro model's calibration behaviour: PLL lock, the calibration image's work list,
// the clock slice's task machine and lock detector, the adaptation image's lane re-calibration and
// the TX tap mapping.
#include <gtest/gtest.h>

#include <vector>

#include "serdes30_fixture.h"

namespace {

using namespace serdes30_test;

constexpr std::uint32_t kCsCsr0 = 0x0000;
constexpr std::uint32_t kCsCsr2 = 0x0004;
constexpr std::uint32_t kCsCsr5 = 0x000A;
constexpr std::uint32_t kCsCsr12 = 0x0018;
constexpr std::uint32_t kCsCsr13 = 0x001A;
constexpr std::uint32_t kCsCsr17 = 0x0022;
constexpr std::uint32_t kCsCsr28 = 0x0038;
constexpr std::uint32_t kCsCsr56 = 0x0070;
constexpr std::uint32_t kCsCsr58 = 0x0074;
constexpr std::uint32_t kCsCsr59 = 0x0076;
constexpr std::uint32_t kCsDebugCsr0 = 0x0180;
constexpr std::uint32_t kCsDebugCsr31 = 0x01BE;
constexpr std::uint32_t kCsApiCsr0 = 0x1FFE6;
constexpr std::uint32_t kCsApiCsr3 = 0x1FFEC;
constexpr std::uint32_t kTopApi = 0x1FFFE;
constexpr std::uint16_t kOutOfLock = 1u << 1;
constexpr std::uint16_t kTopDone = 1u << 15;
constexpr std::uint16_t kDsCalibEn = 1u << 7;
constexpr std::uint16_t kDsCalibDone = 1u << 6;
constexpr std::uint16_t kDsSoftReset = 1u << 15;
inline std::uint32_t TxCsr0(unsigned lane) {
    return 0x4000 + 512 * lane;
}
inline std::uint32_t TxCsr13(unsigned lane) {
    return 0x401A + 512 * lane;
}
inline std::uint32_t TxCsr27(unsigned lane) {
    return 0x4036 + 512 * lane;
}

class Serdes30CalibTest : public Serdes30MacroTest {
  protected:
    Serdes30CalibTest() {
        macro.set_pwrdb_pin(true);
        // The reset dividers of both PLLs ask 48 x 2 of the reference: 15 GHz from 156.25 MHz.
        macro.set_board_clocks(156250, 100000);
    }
    void PowerLane(unsigned lane) {
        Write(Dsclk0(lane), static_cast<std::uint16_t>(Read(Dsclk0(lane)) | 0x8000));
    }
    // Loads the calibration image (which clears the API words), writes the requests, releases.
    void StartCalib(const std::vector<std::pair<std::uint32_t, std::uint16_t>> &requests) {
        Load(sim::make_firmware_image(sim::kTq7CalibImage));
        for (const auto &[addr, value] : requests) {
            Write(addr, value);
        }
        Release();
    }
};

TEST_F(Serdes30CalibTest, PllLocksOnlyPoweredCalibratedAndInBand) {
    EXPECT_EQ(macro.vco_khz(0), 15000000u);
    EXPECT_TRUE(Read(kCsCsr2) & kOutOfLock);  // not calibrated yet
    StartCalib({{kCsApiCsr0, 0x8000}});
    Sleep(3 * kMs);
    EXPECT_EQ(Read(kTopApi) & kTopDone, kTopDone);
    EXPECT_FALSE(Read(kCsCsr2) & kOutOfLock);
    EXPECT_FALSE(Read(kCsCsr5) & kOutOfLock);
    // New dividers need a new calibration.
    Write(kCsCsr0, static_cast<std::uint16_t>(Read(kCsCsr0) + 1));
    EXPECT_TRUE(Read(kCsCsr2) & kOutOfLock);
    Write(kCsCsr0, static_cast<std::uint16_t>(Read(kCsCsr0) - 1));
    EXPECT_FALSE(Read(kCsCsr2) & kOutOfLock);
    // Powering the PLL down loses its calibration; the macro's power pin off unlocks both.
    Write(kCsCsr17, static_cast<std::uint16_t>(Read(kCsCsr17) & ~0x8000));
    Write(kCsCsr17, static_cast<std::uint16_t>(Read(kCsCsr17) | 0x8000));
    EXPECT_TRUE(Read(kCsCsr5) & kOutOfLock);
    macro.set_pwrdb_pin(false);
    EXPECT_TRUE(Read(kCsCsr2) & kOutOfLock);
}

TEST_F(Serdes30CalibTest, CalibrationFinishesWithoutLockWhenTheVcoIsOutOfBand) {
    macro.set_board_clocks(100000, 100000);  // 9.6 GHz from the reset dividers
    StartCalib({{kCsApiCsr0, 0x8000}});
    Sleep(3 * kMs);
    EXPECT_EQ(Read(kTopApi) & kTopDone, kTopDone);
    EXPECT_TRUE(macro.vco_calibrated(0));
    EXPECT_TRUE(Read(kCsCsr2) & kOutOfLock);
}

TEST_F(Serdes30CalibTest, BypassedVcoCalibrationLeavesThatPllUnlocked) {
    StartCalib({{kCsApiCsr0, 0x8000}, {kCsApiCsr3, 1u << 4}});  // PLL0VCOCALBYPASS_API
    Sleep(3 * kMs);
    EXPECT_TRUE(Read(kCsCsr2) & kOutOfLock);
    EXPECT_FALSE(Read(kCsCsr5) & kOutOfLock);
}

TEST_F(Serdes30CalibTest, ReleaseClearsTopDoneAndTakesOnlyTheRequestsPresentThen) {
    StartCalib({{kTopApi, kTopDone}});
    EXPECT_EQ(Read(kTopApi) & kTopDone, 0);
    Write(kCsApiCsr0, 0x8000);  // too late for this release
    Sleep(3 * kMs);
    EXPECT_EQ(Read(kTopApi) & kTopDone, kTopDone);
    EXPECT_FALSE(macro.vco_calibrated(0));
    EXPECT_FALSE(macro.vco_calibrated(1));
}

TEST_F(Serdes30CalibTest, LaneTaskKeepsTheFirmwareBusyUntilTheLaneIsPoweredOnALockedPll) {
    StartCalib({{kCsApiCsr0, 0x8000}});
    Sleep(3 * kMs);
    ASSERT_FALSE(Read(kCsCsr2) & kOutOfLock);
    Write(kCpCsr8, 0x000A);
    Write(kCsApiCsr0, 0);
    Write(Api0(3), kDsCalibEn);
    Release();
    Sleep(10 * kMs);
    EXPECT_EQ(Read(kTopApi) & kTopDone, 0);  // lane 3 is not powered
    PowerLane(3);
    EXPECT_EQ(Read(kTopApi) & kTopDone, kTopDone);
    // The calibration image never answers a lane's request itself.
    EXPECT_EQ(Read(Api14(3)) & kDsCalibDone, 0);
}

TEST_F(Serdes30CalibTest, AdaptationImageAnswersALaneCalibrationUntilTheRequestClears) {
    StartCalib({{kCsApiCsr0, 0x8000}});
    Sleep(3 * kMs);
    Write(kCpCsr8, 0x000A);
    PowerLane(2);
    Load(sim::make_firmware_image(sim::kTq7AdaptImage));
    Release();
    Write(Api0(2), kDsCalibEn | kDsSoftReset);
    Sleep(5 * kMs);
    EXPECT_EQ(Read(Api14(2)) & kDsCalibDone, 0);  // held in soft reset
    Write(Api0(2), kDsCalibEn);
    Sleep(100 * kUs);
    EXPECT_EQ(Read(Api14(2)) & kDsCalibDone, 0);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(Api14(2)) & kDsCalibDone, kDsCalibDone);
    Write(Api0(2), 0);
    EXPECT_EQ(Read(Api14(2)) & kDsCalibDone, 0);
    // A lane on an unlocked PLL waits.
    Write(Dsclk0(2), static_cast<std::uint16_t>(Read(Dsclk0(2)) | 0x4000));  // PLL1, never calibrated
    Write(kCsCsr17, static_cast<std::uint16_t>(Read(kCsCsr17) & ~0x8000));
    Write(Api0(2), kDsCalibEn);
    Sleep(5 * kMs);
    EXPECT_EQ(Read(Api14(2)) & kDsCalibDone, 0);
}

TEST_F(Serdes30CalibTest, TopFsmTaskRaisesDoneAndCalibratesTheSelectedVco) {
    Write(kCsCsr58, 0x1000);  // PLL1's VCO task, not started
    Write(kCsCsr58, 0x9000);
    EXPECT_EQ(Read(kCsCsr59) & 0x8000, 0);
    EXPECT_EQ(Read(kCsCsr58) & 0x8000, 0x8000);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(kCsCsr59) & 0x8000, 0x8000);
    EXPECT_EQ(Read(kCsCsr58) & 0x8000, 0);  // a one-shot task ends
    EXPECT_FALSE(macro.vco_calibrated(0));
    EXPECT_TRUE(macro.vco_calibrated(1));
    EXPECT_FALSE(Read(kCsCsr5) & kOutOfLock);
    // With the DPM fine-tune on the start bit stays up until the fine-tune is turned off.
    Write(kCsCsr58, 0x4000);
    Write(kCsCsr58, 0xC000);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(kCsCsr58) & 0x8000, 0x8000);
    EXPECT_EQ(Read(kCsCsr59) & 0x8000, 0x8000);
    Write(kCsCsr58, 0x8000);
    EXPECT_EQ(Read(kCsCsr58) & 0x8000, 0);
}

TEST_F(Serdes30CalibTest, LockDetectorMeasuresTheVcoPositionOrTheScript) {
    const auto measure = [&] {
        Write(kCsDebugCsr0, static_cast<std::uint16_t>(Read(kCsDebugCsr0) & ~0x0200));
        Write(kCsDebugCsr0, static_cast<std::uint16_t>(Read(kCsDebugCsr0) | 0x0200));
        EXPECT_EQ(Read(kCsDebugCsr31) & 0x8000, 0);
        Sleep(100 * kUs);
        const std::uint16_t v = Read(kCsDebugCsr31);
        EXPECT_EQ(v & 0x8000, 0x8000);
        return v & 0x1FFF;
    };
    EXPECT_EQ(measure(), 0);  // code 28, no half step: the ideal position
    Write(kCsCsr13, 0x0800);  // PLL0 half a step up
    EXPECT_EQ(measure(), 0x1000 | 40);
    Write(kCsCsr13, 0);
    Write(kCsCsr12, static_cast<std::uint16_t>((Read(kCsCsr12) & ~0x03E0) | (26u << 5)));
    EXPECT_EQ(measure(), 160);                                             // four half steps below
    Write(kCsCsr28, static_cast<std::uint16_t>(Read(kCsCsr28) | 0x4000));  // PLL1 now
    EXPECT_EQ(measure(), 0);
    macro.script_lld_errors({40, -30});
    EXPECT_EQ(measure(), 0x1000 | 40);
    EXPECT_EQ(measure(), 30);
    EXPECT_EQ(measure(), 0);
}

TEST_F(Serdes30CalibTest, DpmTemperatureReadingsFollowTheScriptAndKeepTheLast) {
    macro.script_dpm_temperature({5, 3, 6});
    EXPECT_EQ((Read(kCsCsr56) >> 4) & 7, 5);
    EXPECT_EQ((Read(kCsCsr56) >> 4) & 7, 3);
    EXPECT_EQ((Read(kCsCsr56) >> 4) & 7, 6);
    EXPECT_EQ((Read(kCsCsr56) >> 4) & 7, 6);
}

TEST_F(Serdes30CalibTest, TapMappingDoneDipsOnAPoweredTransmittersSwitchPulse) {
    Write(TxCsr13(1), 0);
    Write(TxCsr13(1), 0x0080);
    EXPECT_EQ(Read(TxCsr27(1)) & 0x4000, 0);
    Sleep(10 * kUs);
    EXPECT_EQ(Read(TxCsr27(1)) & 0x4000, 0x4000);
    Write(TxCsr13(1), 0);
    EXPECT_EQ(Read(TxCsr27(1)) & 0x4000, 0x4000);  // only the rising edge maps
    Write(TxCsr13(1), 0x0080);
    EXPECT_EQ(Read(TxCsr27(1)) & 0x4000, 0);
    Sleep(10 * kUs);
    // A transmitter that is down maps nothing.
    Write(TxCsr0(6), static_cast<std::uint16_t>(Read(TxCsr0(6)) & ~0x8000));
    Write(TxCsr13(6), 0);
    Write(TxCsr13(6), 0x0080);
    Sleep(10 * kUs);
    EXPECT_EQ(Read(TxCsr27(6)) & 0x4000, 0);
}

TEST_F(Serdes30CalibTest, GlobalResetForgetsCalibrations) {
    Write(kCsCsr58, 0x0800);
    Write(kCsCsr58, 0x8800);
    Sleep(1 * kMs);
    ASSERT_TRUE(macro.pll_locked(0));
    macro.set_grstb_pin(false);
    macro.set_grstb_pin(true);
    EXPECT_FALSE(macro.vco_calibrated(0));
    EXPECT_TRUE(Read(kCsCsr2) & kOutOfLock);
}

}  // namespace
