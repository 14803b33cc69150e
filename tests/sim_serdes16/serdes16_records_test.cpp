// The running firmware's per-lane records in MCU RAM: the lane record (eye after CTLE and after
// the adaptation, data level, edge points, error count, supplies) and the PCIe link log.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "serdes16_fixture.h"

namespace {

using namespace serdes16_test;

constexpr std::uint32_t kDsRxCsr10 = 0x4094;  // RXRATEMODE bits 11:10

// A lane's record, 14 words from 0x1FCE8 + 28 x lane, and its six link-log words.
std::vector<std::uint16_t> Words(Serdes16Bench &t, std::uint32_t base, unsigned count) {
    std::vector<std::uint16_t> w;
    for (unsigned i = 0; i < count; ++i) {
        w.push_back(t.Read(base + 2 * i));
    }
    return w;
}
std::vector<std::uint16_t> Record(Serdes16Bench &t, unsigned lane) {
    return Words(t, 0x1FCE8 + 28 * lane, 14);
}
std::vector<std::uint16_t> LinkLog(Serdes16Bench &t, unsigned lane) {
    return Words(t, 0x1FC56 + 12 * lane, 6);
}

// Lane 3 powered on PLL 0, calibrated by the running firmware, PCIe mode at quarter rate.
class CalibratedLane : public Serdes16Bench {
  public:
    CalibratedLane() {
        SetPll(0, kPlan13Csr0, kPlan13Csr1);
        PowerLane(3, 0);
        Write(Lane(kDsTxCsr48, 3), 0x0000);
        Write(Lane(kDsRxCsr10, 3), 0x0800);
        macro.set_eye(3, 30, 12);
        LoadKnown();
        Write(kCsApi0, 0x8000);
        Write(Api(0, 3), 0x8000);
        Release();
        Sleep(2 * kMs);
    }
};

// Record words: dlev, CTLE eye (left/right, down/up), adaptation eye, 2 unused, left point,
// right/down points, up point, supplies (1200, 900 mV), error count, 1 unused. Big-endian numbers.
constexpr std::uint16_t kMv1200 = 0xB004, kMv900 = 0x8403;
const std::vector<std::uint16_t> kNothing = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kMv1200, kMv900, 0, 0};
const std::vector<std::uint16_t> kClosed = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kMv1200, kMv900, 0xFFFF, 0};
const std::vector<std::uint16_t> kOpen = {0x1E00, 0,      0,      0x0C0C,  0x1E1E, 0, 0,
                                          0xF400, 0xE20C, 0x001E, kMv1200, kMv900, 0, 0};
const std::vector<std::uint16_t> kOpenAfterCtle = {0x1E00, 0x0C0C, 0x1E1E, 0x0C0C,  0x1E1E, 0, 0,
                                                   0xF400, 0xE20C, 0x001E, kMv1200, kMv900, 0, 0};

TEST(Serdes16Records, AdaptationEndRecordsWhatTheLaneGives) {
    const std::function<void(CalibratedLane &)> dfe = [](CalibratedLane &t) { t.Write(Api(5, 3), 0x0001); };
    struct Case {
        const char *what;
        std::function<void(CalibratedLane &)> run;
        std::vector<std::uint16_t> record;
        std::vector<std::uint16_t> log;  // adaptations, calibrations, soft resets, no signal, use, rate
    };
    const Case cases[] = {
        {"DFE only, as PCIe lanes run", dfe, kOpen, {0x0100, 0x0100, 0, 0, 0, 0x0200}},
        {"no signal",
         [&dfe](CalibratedLane &t) { t.macro.set_lane_signal(3, false), dfe(t); },
         kClosed,
         {0x0100, 0x0100, 0, 0x0100, 0, 0x0200}},
        {"spine moved to the unlocked PLL",
         [&dfe](CalibratedLane &t) { t.Write(Lane(kDsclkCsr0, 3), 0x2000), dfe(t); },
         kClosed,
         {0x0100, 0x0100, 0, 0, 0, 0x0200}},
        {"lane powered down",
         [&dfe](CalibratedLane &t) { t.Write(Lane(kDsclkCsr30, 3), 0x4000), dfe(t); },
         kClosed,
         {0x0100, 0x0100, 0, 0, 0, 0x0200}},
        {"receive and transmit powered down",
         [&dfe](CalibratedLane &t) { t.Write(Lane(kDsclkCsr30, 3), 0x8000), dfe(t); },
         kClosed,
         {0x0100, 0x0100, 0, 0, 0, 0x0200}},
        {"normal mode at full rate",
         [&dfe](CalibratedLane &t) {
             t.Write(Lane(kDsTxCsr48, 3), 0x2000), t.Write(Lane(kDsRxCsr10, 3), 0), dfe(t);
         },
         kOpen,
         {0x0100, 0x0100, 0, 0, 0x0200, 0}},
        {"CTLE, then DFE",
         [](CalibratedLane &t) { t.Write(Api(2, 3), 0x8000), t.Write(Api(5, 3), 0x0001), t.Sleep(20 * kMs); },
         kOpenAfterCtle,
         {0x0100, 0x0100, 0, 0, 0, 0x0200}},
        {"CTLE not yet done",
         [](CalibratedLane &t) {
             t.Write(Api(2, 3), 0x8000), t.Write(Api(5, 3), 0x0001), t.Sleep(20 * kMs - kUs);
         },
         kNothing,
         {0, 0x0100, 0, 0, 0, 0}},
        {"CTLE without DFE",
         [](CalibratedLane &t) { t.Write(Api(2, 3), 0x8000), t.Sleep(20 * kMs); },
         {0, 0x0C0C, 0x1E1E, 0, 0, 0, 0, 0, 0, 0, kMv1200, kMv900, 0, 0},
         {0, 0x0100, 0, 0, 0, 0}},
        {"DFE asked for in soft reset",
         [](CalibratedLane &t) { t.Write(Api(5, 3), 0x0003); },
         kNothing,
         {0, 0x0100, 0, 0, 0, 0}},
        {"firmware silent",
         [&dfe](CalibratedLane &t) { t.macro.set_firmware_silent(true), dfe(t); },
         kNothing,
         {0, 0x0100, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CalibratedLane t;
        c.run(t);
        EXPECT_EQ(Record(t, 3), c.record);
        EXPECT_EQ(LinkLog(t, 3), c.log);
        // The neighbours' records stay as the image left them.
        EXPECT_EQ(LinkLog(t, 2), std::vector<std::uint16_t>(6, 0));
        EXPECT_EQ(LinkLog(t, 4), std::vector<std::uint16_t>(6, 0));
    }
}

class Serdes16RecordsTest : public ::testing::Test, public CalibratedLane {};

TEST_F(Serdes16RecordsTest, LinkLogCountsFromTheImageLoadAcrossSoftResetsAndMcuRestarts) {
    Write(Api(5, 3), 0x0001);
    ASSERT_EQ(LinkLog(*this, 3), (std::vector<std::uint16_t>{0x0100, 0x0100, 0, 0, 0, 0x0200}));
    // A soft reset counts once its acknowledgement comes, however often it is read. Its release
    // reruns the lane's calibration, and the adaptation after it measures the eye as it is then.
    Write(Api(5, 3), 0x0003);
    Sleep(50 * kUs - kUs);
    EXPECT_EQ(LinkLog(*this, 3)[2], 0);
    Sleep(kUs);
    EXPECT_EQ(LinkLog(*this, 3)[2], 0x0100);
    EXPECT_EQ(LinkLog(*this, 3)[2], 0x0100);
    macro.set_eye(3, 20, 8);
    Write(Api(5, 3), 0x0001);
    Sleep(2 * kMs - kUs);
    EXPECT_EQ(LinkLog(*this, 3), (std::vector<std::uint16_t>{0x0100, 0x0100, 0x0100, 0, 0, 0x0200}));
    Sleep(kUs);
    EXPECT_EQ(LinkLog(*this, 3), (std::vector<std::uint16_t>{0x0200, 0x0200, 0x0100, 0, 0, 0x0200}));
    EXPECT_EQ(Record(*this, 3), (std::vector<std::uint16_t>{0x1400, 0, 0, 0x0808, 0x1414, 0, 0, 0xF800,
                                                            0xEC08, 0x0014, kMv1200, kMv900, 0, 0}));
    // A withheld acknowledgement is not counted.
    macro.withhold(sim::Serdes16Answer::kSoftResetAck, 3, true);
    Write(Api(5, 3), 0x0003);
    Sleep(1 * kMs);
    Write(Api(5, 3), 0x0001);
    Sleep(2 * kMs);
    EXPECT_EQ(LinkLog(*this, 3), (std::vector<std::uint16_t>{0x0300, 0x0300, 0x0100, 0, 0, 0x0200}));
    // A restarted MCU keeps its counts and runs the lane's requests again; a new image clears them.
    Write(kCpCsr8, 0);
    Release();
    Sleep(2 * kMs);
    EXPECT_EQ(LinkLog(*this, 3), (std::vector<std::uint16_t>{0x0400, 0x0400, 0x0100, 0, 0, 0x0200}));
    Write(kCpCsr8, 0);
    LoadKnown();
    EXPECT_EQ(LinkLog(*this, 3), std::vector<std::uint16_t>(6, 0));
    EXPECT_EQ(Record(*this, 3), std::vector<std::uint16_t>(14, 0));
}

}  // namespace
