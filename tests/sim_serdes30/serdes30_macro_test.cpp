// The 30G-class macro model on its own: bus face, reset and pins, sequencers and firmware.
#include <gtest/gtest.h>

#include <vector>

#include "serdes30_fixture.h"

namespace {

using namespace serdes30_test;

// Lane registers repeat every 512 bytes, so lane 5's DSCLK_CSR0 is at 0x4100 + 2560 = 0x4B00. Its
// 0x14AC already includes 0x0080, the sequencer done bit.
TEST_F(Serdes30MacroTest, ResetValuesComeFromTheFieldMapAndStatusBitsAreReadOnly) {
    EXPECT_EQ(Read(0x0000), 0x88A2);            // CS_CSR0
    EXPECT_EQ(Read(0x4100 + 512 * 5), 0x14AC);  // DSCLK_CSR0 of lane 5, sequencer done
    EXPECT_EQ(Read(kCpCsr8), 0x000A);
    EXPECT_EQ(Read(0x3FFF8), 0x0040);
    EXPECT_EQ(Read(0x1000), 0x0200);
    // All ones are written so that a bit that wrongly took a write would show in the reads below.
    Write(0x3FFF8, 0xFFFF);
    Write(0x1000, 0xFFFF);
    Write(kCpCsr13, 0xFFFF);
    EXPECT_EQ(Read(0x3FFF8), 0x0040);
    EXPECT_EQ(Read(0x1000), 0x0200);
    EXPECT_EQ(Read(kCpCsr13), 0x0000);
    // The upper half of the access is no register.
    EXPECT_EQ(macro.read(0, 4) >> 16, 0u);
}

// A register, a RAM word and a lane's API word are set before the pin falls. The API words survive
// as the RAM does, so a request outlives a global reset.
TEST_F(Serdes30MacroTest, GlobalResetSetsEverythingBackButMcuRamAndHoldsIt) {
    Write(0x0040, 0x1234);
    Write(kRamBase + 0x100, 0xBEEF);
    Write(Api0(2), 0x8000);
    macro.set_grstb_pin(false);
    EXPECT_EQ(Read(0x0040), 0x0000);
    EXPECT_EQ(Read(kRamBase + 0x100), 0xBEEF);
    EXPECT_EQ(Read(Api0(2)), 0x8000);
    Write(0x0040, 0x5678);  // held in reset: dropped
    EXPECT_EQ(Read(0x0040), 0x0000);
    macro.set_grstb_pin(true);
    // The same value that was dropped above now sticks, which pins the loss on the reset and not
    // on the register.
    Write(0x0040, 0x5678);
    EXPECT_EQ(Read(0x0040), 0x5678);
}

// A write leaves the old flags ANDed with the written value: 0x0C00 & 0x0800 keeps 0x0800, and
// 0x0800 & 0x0400 then leaves 0. Each injected address can be read back from its own register.
TEST_F(Serdes30MacroTest, ErrorFlagsClearOnlyWhereZeroIsWritten) {
    macro.inject_ram_ecc_error(0x1234);
    macro.inject_rom_parity_error(0x0042);
    EXPECT_EQ(Read(kCpCsr9), 0x0C00);
    EXPECT_EQ(Read(kCpCsr13), 0x1234);
    EXPECT_EQ(Read(0x3FFFC), 0x0042);
    Write(kCpCsr9, 0x0C00);
    EXPECT_EQ(Read(kCpCsr9), 0x0C00);
    Write(kCpCsr9, 0x0800);
    EXPECT_EQ(Read(kCpCsr9), 0x0800);
    Write(kCpCsr9, 0x0400);  // a 1 never sets a flag
    EXPECT_EQ(Read(kCpCsr9), 0x0000);
}

// Where the clock slice's done flag is read for a given digital version: both the register and the
// bit differ.
struct CsCase {
    const char *name;
    std::uint16_t version;
    std::uint32_t flag_reg;
    std::uint16_t flag_bit;
};

TEST_F(Serdes30MacroTest, ClockSliceDoneRisesAfterPowerAndDipsOnAPllChange) {
    const CsCase cases[] = {{"v2", 0x0200, kCsDebugCsr4, 0x0200}, {"v1", 0x0201, kCsSpare1, 0x0001}};
    for (const CsCase &c : cases) {
        // One macro serves both cases, so power goes off first. The version and timing are then in
        // place before the settle time starts, and the flag begins low.
        macro.set_pwrdb_pin(false);
        macro.set_cs_digital_version(c.version);
        sim::Serdes30Timing t;
        t.cs_settle = 2 * kMs;
        t.pll_settle = 30 * kUs;
        macro.set_timing(t);
        EXPECT_EQ(Read(c.flag_reg) & c.flag_bit, 0) << c.name;
        macro.set_pwrdb_pin(true);
        // 1999 us and then 1 us more land exactly on the 2 ms cs_settle, so a flag that rises
        // early or late fails.
        Sleep(1999 * kUs);
        EXPECT_EQ(Read(c.flag_reg) & c.flag_bit, 0) << c.name;
        Sleep(1 * kUs);
        EXPECT_EQ(Read(c.flag_reg) & c.flag_bit, c.flag_bit) << c.name;
        // The XOR changes the bit whatever it held. The change itself restarts the sequencer, this
        // time for the 30 us pll_settle and not the 2 ms of power-up.
        Write(0x0010, Read(0x0010) ^ 0x8000);  // PLL0PWRDB
        EXPECT_EQ(Read(c.flag_reg) & c.flag_bit, 0) << c.name;
        Sleep(30 * kUs);
        EXPECT_EQ(Read(c.flag_reg) & c.flag_bit, c.flag_bit) << c.name;
        Write(0x0010, Read(0x0010) ^ 0x0001);  // not a power field
        EXPECT_EQ(Read(c.flag_reg) & c.flag_bit, c.flag_bit) << c.name;
        // Silencing hides a flag that was already up, with no delay. It has to be undone before
        // the next case, which expects the flag to rise.
        macro.set_cs_sequencer_silent(true);
        EXPECT_EQ(Read(c.flag_reg) & c.flag_bit, 0) << c.name;
        macro.set_cs_sequencer_silent(false);
    }
    // Only version 1 carries the flag in CSSPARE1.
    macro.set_cs_digital_version(0x0200);
    EXPECT_EQ(Read(kCsSpare1) & 1, 0);
}

TEST_F(Serdes30MacroTest, LaneSequencerDropsOnAnyPowerFieldChangeAndReturns) {
    struct Field {
        std::uint32_t lane0_addr;
        std::uint16_t bit;
    };
    // Addresses are those of lane 0. The loop adds 3 x 512, so 0x4100 becomes 0x4700, which is
    // Dsclk0(3).
    const Field fields[] = {{0x4100, 0x8000}, {0x4100, 0x0008}, {0x4100, 0x0004},
                            {0x4000, 0x8000}, {0x408A, 0x8000}, {0x40E0, 0x0020},
                            {0x40E0, 0x0010}, {0x40E2, 0x0004}, {0x40D8, 0x4000}};
    for (const Field &f : fields) {
        const std::uint32_t addr = f.lane0_addr + 3 * 512;
        Write(addr, Read(addr) ^ f.bit);
        EXPECT_EQ(Read(Dsclk0(3)) & 0x80, 0) << std::hex << f.lane0_addr;
        // Lane 2 is read while lane 3 is still settling, to show that a power change stays within
        // its lane.
        EXPECT_EQ(Read(Dsclk0(2)) & 0x80, 0x80) << std::hex << f.lane0_addr;
        Sleep(10 * kUs);
        EXPECT_EQ(Read(Dsclk0(3)) & 0x80, 0x80) << std::hex << f.lane0_addr;
    }
    // No sleep follows, since even a short dip of the done bit would be a failure here.
    Write(0x4102 + 3 * 512, 0);  // a bleed control is no power field
    EXPECT_EQ(Read(Dsclk0(3)) & 0x80, 0x80);
    macro.set_lane_sequencer_silent(true);
    EXPECT_EQ(Read(Dsclk0(3)) & 0x80, 0);
}

struct ImageCase {
    const char *name;
    std::vector<std::uint8_t> image;
    Serdes30Firmware runs;
};

// Each near miss must leave the MCU without firmware: a load cut off at byte 20000, a single
// flipped bit, and the right version text over a different pattern. The text alone therefore
// doesn't identify an image.
TEST_F(Serdes30MacroTest, FirmwareIsTheImageInRamOnlyWhenWhollyLoaded) {
    auto calib = sim::make_firmware_image(sim::kTq7CalibImage);
    auto adapt = sim::make_firmware_image(sim::kTq7AdaptImage);
    auto partial = adapt;
    std::fill(partial.begin() + 20000, partial.end(), 0);
    auto changed = calib;
    changed[5000] ^= 1;
    auto same_text = sim::make_firmware_image(sim::kTq7AdaptImage.text, 32768, 7, 314);
    const ImageCase cases[] = {
        {"calib", calib, Serdes30Firmware::Calib},        {"adapt", adapt, Serdes30Firmware::Adapt},
        {"partial", partial, Serdes30Firmware::None},     {"one_bit", changed, Serdes30Firmware::None},
        {"same_text", same_text, Serdes30Firmware::None}, {"empty", {}, Serdes30Firmware::None},
    };
    for (const ImageCase &c : cases) {
        Load(c.image);
        // Load leaves the MCU held, so even a complete image isn't running until Release.
        EXPECT_EQ(macro.firmware(), Serdes30Firmware::None) << c.name;
        // The request has to follow Load, because writing an image overwrites the API words in
        // RAM.
        Write(Api0(1), 0x8000);
        Release();
        EXPECT_EQ(macro.firmware(), c.runs) << c.name;
        Sleep(50 * kUs);
        // The soft-reset acknowledgement gives a second check through the bus: without recognised
        // firmware nothing sets 0x80.
        EXPECT_EQ(Read(Api14(1)) & 0x80, c.runs == Serdes30Firmware::None ? 0 : 0x80) << c.name;
    }
}

TEST_F(Serdes30MacroTest, FirmwareActsOnlyWhileTheMcuRuns) {
    Load(sim::make_firmware_image(sim::kTq7AdaptImage));
    Release();
    Write(Api0(4), 0x8000);
    Write(kCpCsr8, 0x000A);  // held before it could answer
    Sleep(1 * kMs);
    EXPECT_EQ(Read(Api14(4)) & 0x80, 0);
    // The request is still in RAM, so the restarted firmware picks it up and answers 50 us after
    // this release.
    Release();
    Sleep(50 * kUs);
    EXPECT_EQ(Read(Api14(4)) & 0x80, 0x80);
}

TEST_F(Serdes30MacroTest, AdaptationImageRunsCtleThenDfeAndReportsLossOfSignal) {
    Load(sim::make_firmware_image(sim::kTq7AdaptImage));
    Release();
    Write(Api0(6), 0x0030);  // CTLE and DFE enabled, out of soft reset
    // One clock tick short of 20 ms nothing is reported, and the next tick brings both done bits
    // together.
    Sleep(20 * kMs - 1);
    EXPECT_EQ(Read(Api14(6)), 0x0000);
    Sleep(1);
    EXPECT_EQ(Read(Api14(6)), 0x0120);  // CTLE done, adaptation done
    macro.set_lane_signal(6, false);
    // Loss of signal adds 0x0400 to 0x0120 at once and leaves the done bits standing.
    EXPECT_EQ(Read(Api14(6)), 0x0520);
    macro.set_lane_signal(6, true);
    Write(Api0(6), 0x8030);  // soft reset clears CTLE done once acknowledged
    Sleep(50 * kUs);
    // 0x0080 is the acknowledgement alone: the adaptation done bit has gone along with CTLE done.
    EXPECT_EQ(Read(Api14(6)), 0x0080);
    Write(Api0(6), 0x0010);  // DFE alone: no CTLE run
    Sleep(30 * kMs);
    EXPECT_EQ(Read(Api14(6)), 0x0000);
}

// The calibration image runs no adaptation: CTLE and DFE requests stay unanswered, while a soft
// reset is acknowledged a while after it is asked for, and the acknowledgement goes with its release.
TEST_F(Serdes30MacroTest, CalibrationImageOnlyAcknowledgesSoftResets) {
    Load(sim::make_firmware_image(sim::kTq7CalibImage));
    Release();
    Write(Api0(0), 0x0030);  // CTLE and DFE enabled, out of soft reset
    // Longer than the 20 ms the adaptation image needs for the same request, so silence here means
    // no answer at all.
    Sleep(30 * kMs);
    EXPECT_EQ(Read(Api14(0)), 0x0000);
    Write(Api0(0), 0x8030);  // soft reset
    Sleep(50 * kUs - 1);
    EXPECT_EQ(Read(Api14(0)), 0x0000);
    Sleep(1);
    EXPECT_EQ(Read(Api14(0)), 0x0080);
    EXPECT_EQ(Read(Api14(1)), 0x0000);  // only the lane asked
    // The acknowledgement is a level, not a pulse: it holds for as long as the request stands.
    Sleep(30 * kMs);
    EXPECT_EQ(Read(Api14(0)), 0x0080);
    Write(Api0(0), 0x0030);  // released: the acknowledgement goes, and still nothing adapts
    EXPECT_EQ(Read(Api14(0)), 0x0000);
    Sleep(30 * kMs);
    EXPECT_EQ(Read(Api14(0)), 0x0000);
}

// An error flag stops running firmware immediately and also blocks a new start. Holding and
// releasing the MCU isn't enough; the flag itself has to be cleared.
TEST_F(Serdes30MacroTest, MemoryErrorHaltsTheFirmwareUntilALoadClearsIt) {
    Load(sim::make_firmware_image(sim::kTq7CalibImage));
    Release();
    macro.inject_ram_ecc_error(0x10);
    EXPECT_EQ(macro.firmware(), Serdes30Firmware::None);
    Write(Api0(0), 0x8000);
    Sleep(1 * kMs);
    EXPECT_EQ(Read(Api14(0)) & 0x80, 0);
    // Released again with the flag still set: still halted.
    Write(kCpCsr8, 0x000A);
    Release();
    EXPECT_EQ(macro.firmware(), Serdes30Firmware::None);
    Write(kCpCsr8, 0x000A);
    // Zeros clear the flags while the MCU is held, and the release then finds none. The image
    // isn't written again, yet Calib is recognised, so the injected error left the RAM contents
    // intact.
    Write(kCpCsr9, 0);
    Release();
    EXPECT_EQ(macro.firmware(), Serdes30Firmware::Calib);
}

TEST_F(Serdes30MacroTest, AccessLogHoldsRegisterAddressesAndValues) {
    // Earlier accesses are discarded so that the log holds exactly the write and the read below.
    macro.clear_log();
    Write(0x4000, 0x1234);
    (void)Read(0x4000);
    auto log = macro.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].is_write);
    EXPECT_EQ(log[0].addr, 0x4000u);
    EXPECT_EQ(log[0].value, 0x1234u);
    EXPECT_FALSE(log[1].is_write);
    EXPECT_EQ(log[1].value, 0x1234u);
    macro.set_log_enabled(false);
    (void)Read(0x4000);
    // Switching the log off stops new entries but keeps the two already there.
    EXPECT_EQ(macro.log().size(), 2u);
}

TEST(FirmwareImage, VersionTextPatternAndZeroTail) {
    auto a = sim::make_firmware_image("hello", 64, 3, 10);
    auto b = sim::make_firmware_image("hello", 64, 3, 10);
    auto c = sim::make_firmware_image("hello", 64, 4, 10);
    ASSERT_EQ(a.size(), 64u);
    EXPECT_EQ(a, b);
    // The third argument alone differs, and it changes the pattern bytes.
    EXPECT_NE(a, c);
    // The version text starts at byte 12 and ends in a zero byte, which this string constructor
    // relies on.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(a.data() + 12)), "hello");
    EXPECT_EQ(std::vector<std::uint8_t>(a.end() - 10, a.end()), std::vector<std::uint8_t>(10, 0));
    // Byte 53 is the last one before the tail: 64 - 10 - 1. The 32768-byte image is checked the
    // same way at 32768 - 315.
    EXPECT_NE(a[53], 0);  // the pattern runs up to the tail
    auto tq7 = sim::make_firmware_image(sim::kTq7CalibImage);
    EXPECT_EQ(tq7.size(), 32768u);
    EXPECT_EQ(std::vector<std::uint8_t>(tq7.end() - 314, tq7.end()), std::vector<std::uint8_t>(314, 0));
    EXPECT_NE(tq7[32768 - 315], 0);
    // A text longer than the image is cut and still terminated.
    auto small = sim::make_firmware_image("0123456789", 16, 1, 0);
    // 16 bytes less the 12 before the text leave 4: three characters and the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(small.data() + 12)), "012");
}

}  // namespace
