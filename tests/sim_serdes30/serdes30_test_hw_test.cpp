// The 30G-class macro model's test and monitor hardware through its bus face: the PRBS checker and
// its error word, loss of signal, the eye monitor, an ADC conversion, the temperature task and the
// adaptation image's top-state codes.
#include <gtest/gtest.h>

#include "serdes30_fixture.h"

namespace {

using namespace serdes30_test;

constexpr unsigned kLane = 3;
inline std::uint32_t L(std::uint32_t lane0_addr) {
    return lane0_addr + 512 * kLane;
}
constexpr std::uint32_t kTxCsr2 = 0x4004;   // TXDATASEL [5:4]
constexpr std::uint32_t kTxCsr4 = 0x4008;   // PRBSGENEN [4], PRBSGENPATSEL [3:0]
constexpr std::uint32_t kRxCsr12 = 0x4098;  // TXRXPARLPBKEN [7]
constexpr std::uint32_t kRxCsr16 = 0x40A0;  // PRBSCHKEN [5], PRBSCHKPATSEL [3:0]
constexpr std::uint32_t kRxCsr17 = 0x40A2;  // EYEMONPWRDB [15], EYESCANSTART [14], EMREADY [13], mode [11:9]
constexpr std::uint32_t kRxCsr20 = 0x40A8;
constexpr std::uint32_t kRxCsr40 = 0x40D0;  // SIGDETLOS [14]
constexpr std::uint32_t kRxCsr48 = 0x40E0;  // RXMONPWRDB [5]
constexpr std::uint32_t kRxCsr58 = 0x40F4;  // MCOARSEALIGNEN [3]

TEST_F(Serdes30MacroTest, CheckerCountsWhatReachesItAndClearsOnRead) {
    Write(L(kRxCsr16), 0x0027);  // checker on, PRBS31
    // Nothing arrives: no lock, the count saturates (the last mantissa bit is below the exponent's step).
    EXPECT_EQ(Read(L(kRxCsr20)), 0xFFFE);
    // A far-end PRBS31 locks it; injected errors come back in mantissa and exponent.
    macro.set_far_end_prbs(kLane, 7);
    EXPECT_EQ(Read(L(kRxCsr20)), 0x0000);
    struct Case {
        std::uint32_t errors;
        std::uint16_t word;
    };
    for (const Case &c : {Case{700, 0x8000 | 700}, Case{2048, 0x8000 | (1 << 11) | 0},
                          Case{16376, 0x8000 | (3 << 11) | 2046}, Case{0xFFFFFFFF, 0xFFFE}}) {
        macro.inject_prbs_errors(kLane, c.errors);
        EXPECT_EQ(Read(L(kRxCsr20)), c.word) << c.errors;
        EXPECT_EQ(Read(L(kRxCsr20)), 0x0000);
    }
    // Looped back, the checker sees the lane's own generator, not the far end.
    Write(L(kRxCsr12), static_cast<std::uint16_t>(Read(L(kRxCsr12)) | 0x80));
    EXPECT_EQ(Read(L(kRxCsr20)), 0xFFFE);  // generator off
    Write(L(kTxCsr4), 0x0017);
    Write(L(kTxCsr2), static_cast<std::uint16_t>((Read(L(kTxCsr2)) & ~0x30) | 0x20));
    EXPECT_EQ(Read(L(kRxCsr20)), 0x0000);
    Write(L(kRxCsr16), 0x0000);
    macro.inject_prbs_errors(kLane, 5);
    EXPECT_EQ(Read(L(kRxCsr20)), 0x0000);  // checker off
}

TEST_F(Serdes30MacroTest, LossOfSignalFollowsTheLaneInputUnlessLoopedBack) {
    EXPECT_EQ(Read(L(kRxCsr40)) & 0x4000, 0);
    macro.set_lane_signal(kLane, false);
    EXPECT_EQ(Read(L(kRxCsr40)) & 0x4000, 0x4000);
    Write(L(kRxCsr12), static_cast<std::uint16_t>(Read(L(kRxCsr12)) | 0x80));
    EXPECT_EQ(Read(L(kRxCsr40)) & 0x4000, 0);
}

TEST_F(Serdes30MacroTest, EyeMonitorIsReadyOncePoweredAndAlignedAndAScanEndsItself) {
    Write(L(kRxCsr58), 0x0008);  // aligning an unpowered monitor does nothing
    Write(L(kRxCsr17), 0x8000 | (1 << 9));
    Write(L(kRxCsr48), static_cast<std::uint16_t>(Read(L(kRxCsr48)) | 0x20));
    EXPECT_EQ(Read(L(kRxCsr17)) & 0x2000, 0);
    Write(L(kRxCsr58), 0x0000);
    Write(L(kRxCsr58), 0x0008);
    EXPECT_EQ(Read(L(kRxCsr17)) & 0x2000, 0x2000);
    macro.set_eye_shape(kLane, {40, 10});
    Write(L(0x40A4), 5);  // phase 5 of 10: half the height
    Write(L(kRxCsr17), static_cast<std::uint16_t>(Read(L(kRxCsr17)) | 0x4000));
    EXPECT_EQ(Read(L(kRxCsr17)) & 0x4000, 0x4000);
    Sleep(200 * kUs);
    EXPECT_EQ(Read(L(kRxCsr17)) & 0x4000, 0);
    EXPECT_EQ(Read(L(0x40AE)), 0x1FF & static_cast<std::uint16_t>(-20));  // EMRESULT0
    EXPECT_EQ(Read(L(0x40B0)), 20);                                       // EMRESULT1
    Write(L(kRxCsr17), 0x0000);
    EXPECT_EQ(Read(L(kRxCsr17)) & 0x2000, 0);  // powered down: not ready, alignment lost
}

TEST_F(Serdes30MacroTest, AdcConvertsTheRoutedVoltageScaledByTheDecimation) {
    // Clock-slice ADC on the PMOS oscillator: CSATBTOPSEL 6, CML2CMOS powered, OSCATBCTRL 2.
    Write(0x003A, 6 << 10);
    Write(0x0046, 0x0001);
    Write(0x0060, 2 << 3);
    Write(0x000E, 1 << 12);   // ADC powered
    Write(0x0064, 1u << 14);  // decimation 1: 512 steps
    const std::uint16_t comp = Read(0x0066) & 0x4000;
    Write(0x0034, 0x8000);  // reset released
    EXPECT_EQ(Read(0x0066) & 0x4000, comp);
    Sleep(20 * kUs);
    EXPECT_EQ(Read(0x0066), static_cast<std::uint16_t>((comp ^ 0x4000) | (322 * 512 / 800)));
}

TEST_F(Serdes30MacroTest, TemperatureTaskWritesTheCode) {
    macro.set_temperature(85);
    Write(0x0034, 1);       // DPMDETTASKSEL 1
    Write(0x0074, 0x0000);  // task 0
    Write(0x0074, 0x8000);  // start
    Sleep(200 * kUs);
    EXPECT_EQ(Read(0x0076) & 0x8000, 0x8000);
    EXPECT_EQ(Read(0x01E6) & 0x3FF, (85 + 40) * 2 + 466);
}

TEST_F(Serdes30MacroTest, AdaptationImageReportsTheTopStateAndDoneWhileDfeIsPaused) {
    Load(sim::make_firmware_image(sim::kTq7AdaptImage));
    Release();
    const std::uint32_t api12 = 0x1FFDA - 36 * kLane;
    Write(Api0(kLane), 0x0030);       // CTLE and DFE on
    EXPECT_EQ(Read(api12) >> 8, 3u);  // CTLE running
    Sleep(25 * kMs);
    EXPECT_EQ(Read(api12) >> 8, 5u);  // DFE running
    EXPECT_EQ(Read(Api14(kLane)) & 0x20, 0x20);
    Write(Api0(kLane), 0x0020);  // DFE paused
    EXPECT_EQ(Read(api12) >> 8, 6u);
    EXPECT_EQ(Read(Api14(kLane)) & 0x20, 0x20);
    Write(Api0(kLane), 0x8020);  // soft reset
    EXPECT_EQ(Read(api12) >> 8, 0u);
}

}  // namespace
