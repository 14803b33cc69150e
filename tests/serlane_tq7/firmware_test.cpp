// MCU reset, image loads and their record, image hand-out, version read-out and the fatal report of
// the 30G-class model, over the macro model.
#include <cstring>
#include <vector>

#include "sim/firmware_image.h"
#include "tq7_fixture.h"

namespace serlane_tq7_test {
namespace {

// Exercises MCU control and firmware loading on macro 1 of the model. A load holds the MCU in
// reset, fills its RAM and sets the firmware defaults, and a saved record names the image in
// place; later unforced loads consult that record to decide whether the RAM must be written again.
// Most checks read the ordered list of register writes, so the tests clear the log just before the
// call they examine. The version and fatal reports are then read back from an image that a load
// has put in RAM.
class Tq7Firmware : public Tq7Test {
  protected:
    void SetUp() override {
        Tq7Test::SetUp();
        ReleaseGlobalReset(1);
        // The firmware clock words need the reference clocks the bring-up saves.
        Save(1, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
        Save(1, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 156250);
        // Removes the writes of the reset release, so that a test sees only its own.
        Macro(1).clear_log();
        ctx = Ctx(1);
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq7Firmware, RegistrationFillsItsSlotsAndLeavesTheRestEmpty) {
    // Points to the live table entry, not a copy.
    const TAVIX_CFG_FUN_REGISTER_S *t = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ7BP_V200);
    EXPECT_EQ(t->module_reg_ptr, g_tavix_tq7_reg);
    EXPECT_EQ(t->reg_num, 1707u);
    // Views the function pointers as an array that starts at tavsd_set_macro_powerup. This relies
    // on the slots lying next to each other in the struct, so a member inserted among them shifts
    // the numbers in the list below.
    auto slot = [t](unsigned i) { return reinterpret_cast<void *const *>(&t->tavsd_set_macro_powerup)[i]; };
    // 67 slots filled; these 13 are not this class's.
    const std::vector<unsigned> empty = {10, 11, 12, 29, 30, 58, 59, 60, 65, 70, 72, 78, 79};
    for (unsigned i = 0; i < TAVSD_CFG_FUNC_SLOT_NUM; ++i) {
        bool want = std::find(empty.begin(), empty.end(), i) == empty.end();
        // Checks both directions: a missing function fails, and so does one that appears in a slot
        // expected to be empty.
        EXPECT_EQ(slot(i) != nullptr, want) << "slot " << i;
    }
    // A second chip's registration writes the same values.
    TAVIX_CFG_FUN_REGISTER_S before = *t;
    // before is a copy taken ahead of this call, while t still points to the live entry, so the
    // comparison shows whether registering again changed it.
    tavsd_api_register_tq7r2();
    EXPECT_EQ(std::memcmp(&before, t, sizeof(before)), 0);
}

TEST_F(Tq7Firmware, McuResetWritesTheBitAndWaitsAMillisecond) {
    for (SERDES_RESET_TYPE_E type : {SERDES_UNDO_RESET, SERDES_RESET}) {
        Macro(1).clear_log();
        // Virtual time, which the driver's wait advances, so the lower bound of one millisecond
        // can be checked without really waiting.
        vclock::Nanos t0 = vclock::Clock::instance().now();
        EXPECT_EQ(tavsd_set_mcu_reset_tq7(&ctx, type), 0u);
        EXPECT_GE(vclock::Clock::instance().now() - t0, vclock::kMs);
        // Exactly one write is allowed: bit 0 carries the reset type, and the other bits of the
        // register, 0x000A, keep their values.
        EXPECT_EQ(Writes(1), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{
                                 {kCpCsr8, static_cast<std::uint16_t>(0x000A | type)}}));
        // Preset to a value that is neither type, so an output left unwritten fails.
        SERDES_RESET_TYPE_E got = SERDES_RESET_END;
        EXPECT_EQ(tavsd_get_mcu_reset_tq7(&ctx, &got), 0u);
        EXPECT_EQ(got, type);
    }
}

// An image fills MCU RAM word by word with the MCU held: its words, then zeros to the top.
TEST_F(Tq7Firmware, ImageLoadWritesEveryWordOfMcuRamWithTheMcuHeld) {
    struct Case {
        u32 len;
        // The byte length halved and rounded up, so 101 bytes give 51 words, and capped at the
        // 16384 words of MCU RAM: 40000 bytes would be 20000 words, and the excess is not written.
        u32 image_words;
    };
    for (const Case &c : {Case{101, 51}, Case{100, 50}, Case{3, 2}, Case{40000, 16384}}) {
        std::vector<u8> image(c.len);
        for (u32 i = 0; i < c.len; ++i) {
            image[i] = static_cast<u8>(0x11 + i * 7);
        }
        // Releases the MCU first, so that the hold seen as the first logged write must come from
        // the load itself.
        ASSERT_EQ(tavsd_set_mcu_reset_tq7(&ctx, SERDES_UNDO_RESET), 0u);
        Macro(1).clear_log();
        ASSERT_EQ(tavsd_load_fw_tq7(&ctx, image.data(), c.len), 0u) << c.len;
        auto w = Writes(1);
        // The count does not depend on the image length, because the remainder of the RAM is
        // zeroed.
        ASSERT_EQ(w.size(), 1u + 16384u) << c.len;
        EXPECT_EQ(w[0], (std::pair<std::uint32_t, std::uint16_t>{kCpCsr8, 0x000A}));
        for (u32 i = 0; i < 16384; ++i) {
            std::uint16_t want = 0;
            if (i < c.image_words) {
                // The low byte comes first, and an odd last byte is padded with zero. The 3-byte
                // image 0x11, 0x18, 0x1F gives the words 0x1811 and 0x001F. The length test also
                // keeps the index inside the vector.
                want = static_cast<std::uint16_t>(image[2 * i] |
                                                  (2 * i + 1 < c.len ? image[2 * i + 1] << 8 : 0));
            }
            ASSERT_EQ(w[1 + i], (std::pair<std::uint32_t, std::uint16_t>{kMcuRamBase + 2 * i, want}))
                << c.len << " word " << i;
        }
        // A direct load leaves the MCU held; releasing it is up to the caller.
        EXPECT_EQ(Macro(1).peek(kCpCsr8) & 1u, 0u);
    }
}

TEST_F(Tq7Firmware, HandOutGivesTheBuiltInImagesWithoutTouchingTheMacro) {
    struct Case {
        u32 fw_type;
        const u8 *image;
        const char *text;
    };
    const Case cases[] = {
        {2, g_tavix_lr_calib_tq7, "TQ7LRR2 Calib A018 rev.1.0.2"},
        {0, g_tavix_lr_adapt_tq7, "TQ7LRR2 Adapt A018 rev.1.0.2"},
        {6, g_tavix_lr_adapt_tq7, "TQ7LRR2 Adapt A018 rev.1.0.2"},
        {99, g_tavix_lr_adapt_tq7, "TQ7LRR2 Adapt A018 rev.1.0.2"},
    };
    for (const Case &c : cases) {
        // A null buffer asks for the built-in image. The same function with a non-null buffer
        // loads that buffer instead, as the direct-load test does.
        u8 *buff = nullptr;
        u32 len = 0;
        EXPECT_EQ(tavsd_upgrade_fw_tq7(&ctx, c.fw_type, &buff, &len), 0u);
        // Compares addresses: the caller gets the built-in array itself, not a copy of it.
        EXPECT_EQ(buff, c.image);
        EXPECT_EQ(len, 32768u);
        // The version text starts at byte 12 of the image and ends with a zero byte.
        EXPECT_STREQ(reinterpret_cast<const char *>(buff + 12), c.text);
        // Built by the shared generator: the last 314 bytes are the API words and stay zero.
        EXPECT_EQ(std::vector<u8>(buff, buff + 32768),
                  sim::make_firmware_image(c.fw_type == 2 ? sim::kTq7CalibImage : sim::kTq7AdaptImage));
    }
    EXPECT_TRUE(Macro(1).log().empty());
    u32 len = 0;
    u8 *buff = nullptr;
    // A null output pointer, for either the buffer or the length, is refused with status 1 and
    // without a log line.
    EXPECT_EQ(tavsd_upgrade_fw_tq7(&ctx, 2, nullptr, &len), 1u);
    EXPECT_EQ(tavsd_upgrade_fw_tq7(&ctx, 2, &buff, nullptr), 1u);
    EXPECT_EQ(hk::log_text(), "");
}

// A direct load replaces what MCU RAM holds, so the record no longer names a loaded image and the
// next unforced load loads again.
TEST_F(Tq7Firmware, DirectLoadForgetsTheLoadedImage) {
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB, 1), 0u);
    ASSERT_EQ(Saved(1, TAVIX_SAVE_TYPE_FW_VERSION, 0), TAVIX_FIRMWARE_RAM_CALIB);
    u8 other[4] = {1, 2, 3, 4};
    // Non-null on entry, so the call below loads these four bytes instead of handing out an image.
    u8 *buff = other;
    u32 len = sizeof(other);
    ASSERT_EQ(tavsd_upgrade_fw_tq7(&ctx, 2, &buff, &len), 0u);
    EXPECT_EQ(Saved(1, TAVIX_SAVE_TYPE_FW_VERSION, 0), TAVIX_FIRMWARE_NOT_LOADED);
    // Bytes 1 and 2 form the first word, low byte first.
    EXPECT_EQ(Macro(1).peek(kMcuRamBase), 0x0201);
    // Unforced, yet it must load because the record was cleared; the first RAM word below proves
    // that the image is back.
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB, 0), 0u);
    EXPECT_EQ(Macro(1).peek(kMcuRamBase), g_tavix_lr_calib_tq7[0] | (g_tavix_lr_calib_tq7[1] << 8));
    EXPECT_EQ(Saved(1, TAVIX_SAVE_TYPE_FW_VERSION, 0), TAVIX_FIRMWARE_RAM_CALIB);
}

// An unforced calibration load of the image already in place only clears the API words.
TEST_F(Tq7Firmware, UnforcedCalibrationLoadOfALoadedImageClearsTheApiArea) {
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB, 1), 0u);
    // Nonzero values inside the API area, so that clearing it has a visible effect.
    Macro(1).poke(LaneApi0(3), 0x1234);
    Macro(1).poke(0x1FEC6, 0x55);
    Macro(1).clear_log();
    ASSERT_EQ(tavsd_load_lr_calib_fw_tq7(&ctx, 0), 0u);
    auto w = Writes(1);
    ASSERT_GE(w.size(), 158u);
    EXPECT_EQ(w[0], (std::pair<std::uint32_t, std::uint16_t>{kCpCsr8, 0x000A}));
    // 157 words of 2 bytes are the 314 bytes at the top of RAM, from 0x1FEC6 to 0x1FFFE.
    for (u32 i = 0; i < 157; ++i) {
        EXPECT_EQ(w[1 + i], (std::pair<std::uint32_t, std::uint16_t>{0x1FEC6 + 2 * i, 0})) << i;
    }
    for (std::size_t i = 158; i < w.size(); ++i) {
        // Whatever else is written must stay outside the image area between the RAM base and the
        // API words, which shows that the image itself was not loaded again.
        EXPECT_TRUE(w[i].first < kMcuRamBase || w[i].first >= 0x1FEC6) << std::hex << w[i].first;
    }
    EXPECT_EQ(Macro(1).peek(LaneApi0(3)), 0u);
}

TEST_F(Tq7Firmware, UnforcedAdaptationLoadOfALoadedImageOnlyReleasesTheMcu) {
    Save(1, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 1);
    Save(1, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 1);
    // Unforced, but nothing has been loaded yet, so this one does fill the RAM.
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CTLE_DFE, 0), 0u);
    // Holds the MCU, so that its release shows up as a write below.
    ASSERT_EQ(tavsd_set_mcu_reset_tq7(&ctx, SERDES_RESET), 0u);
    Macro(1).clear_log();
    EXPECT_EQ(tavsd_load_lr_adapt_fw_tq7(&ctx, 0), 0u);
    // The inner load makes no access at all, not even a read; the release comes from the outer
    // function below, which writes 0x000B, the same register with bit 0 set.
    EXPECT_TRUE(Macro(1).log().empty());
    EXPECT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CTLE_DFE, 0), 0u);
    EXPECT_EQ(Writes(1), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{kCpCsr8, 0x000B}}));
    EXPECT_EQ(Macro(1).firmware(), sim::Serdes30Firmware::Adapt);
}

// Every load leaves the MCU's error handling and the north split set for the firmware.
TEST_F(Tq7Firmware, LoadsApplyTheFirmwareDefaults) {
    struct Case {
        TAVIX_FIRMWARE_TYPE_E type;
        u32 macro;
        // Expected value of bits 7 to 4 of the word at 0x1FFE6: 4 reads back there as 0x40.
        u32 north;
    };
    for (const Case &c : {Case{TAVIX_FIRMWARE_RAM_CALIB, 1, 4}, Case{TAVIX_FIRMWARE_RAM_CTLE_DFE, 3, 0}}) {
        CHIP_SERDES_INFO_ALL_S m = Ctx(c.macro);
        // The fixture prepares macro 1 only, so macro 3 needs its reset release and reference
        // clock here.
        ReleaseGlobalReset(c.macro);
        Save(c.macro, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
        Macro(c.macro).poke(0x3FFF4, 0x0003);  // MCUINTMASK
        Macro(c.macro).poke(0x3FFFE, 0x0013);  // ECC bypass on, two inhibits off
        Macro(c.macro).inject_ram_ecc_error(0x20);
        ASSERT_EQ(tavsd_load_firmware_tq7(&m, c.type, 1), 0u);
        EXPECT_EQ(Macro(c.macro).peek(0x1FFE6) & 0xF0u, c.north << 4) << c.type;
        // Bits 10 and 11 must read 0 after the load although an ECC error was injected before it.
        EXPECT_EQ(Macro(c.macro).peek(0x3FFF2) & 0x0C00u, 0u) << c.type;
        // The load adds bits 10 and 11 to the 0x0003 poked before and keeps the low two.
        EXPECT_EQ(Macro(c.macro).peek(0x3FFF4), 0x0C03) << c.type;
        // From 0x0013 the load clears bit 4, sets bits 2 and 3 and keeps bits 0 and 1, which gives
        // 0x000F.
        EXPECT_EQ(Macro(c.macro).peek(0x3FFFE), 0x000F) << c.type;
        EXPECT_EQ(Saved(c.macro, TAVIX_SAVE_TYPE_FW_VERSION, 0), static_cast<u32>(c.type));
    }
}

TEST_F(Tq7Firmware, VersionOfTheRunningImageIsAppended) {
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CTLE_DFE, 1), 0u);
    char text[128] = "head";
    // Length of the text already there. The call appends from this position and moves it to the
    // new end, so that reports can be chained.
    u32 offset = 4;
    EXPECT_EQ(tavsd_get_fw_version_tq7(&ctx, text, sizeof(text), &offset), 0u);
    EXPECT_STREQ(text, "head\nFW_VER:TQ7LRR2 Adapt A018 rev.1.0.2\n");
    EXPECT_EQ(offset, std::strlen(text));
    // No room left: nothing appended, the reads' status.
    offset = sizeof(text);
    EXPECT_EQ(tavsd_get_fw_version_tq7(&ctx, text, sizeof(text), &offset), 0u);
    EXPECT_EQ(offset, sizeof(text));
}

TEST_F(Tq7Firmware, VersionTextIsCutAtSixtyFourCharacters) {
    // The text begins at byte 12, so 188 characters follow before the first zero; the cut must
    // come from the limit of 64 and not from a terminator.
    std::vector<u8> image(200, 'v');
    ASSERT_EQ(tavsd_load_fw_tq7(&ctx, image.data(), static_cast<u32>(image.size())), 0u);
    char text[128] = {};
    u32 offset = 0;
    EXPECT_EQ(tavsd_get_fw_version_tq7(&ctx, text, sizeof(text), &offset), 0u);
    EXPECT_EQ(std::string(text), "\nFW_VER:" + std::string(64, 'v') + "\n");
}

TEST_F(Tq7Firmware, ReadBackCheckNeverComparesOnThisChip) {
    Macro(1).clear_log();
    // No image has been loaded in this test, so status 0 together with an empty access log shows
    // that the check returns before it reads the RAM.
    EXPECT_EQ(tavsd_chk_loaded_fw(&ctx, kMcuRamBase, g_tavix_lr_adapt_tq7, 32768), 0u);
    EXPECT_TRUE(Macro(1).log().empty());
}

struct FatalCase {
    const char *name;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    void (*inject)(sim::Serdes30Macro &);
    const char *line;
};

TEST_F(Tq7Firmware, FatalReportNamesTheMemoryError) {
    const FatalCase cases[] = {
        {"ecc", [](sim::Serdes30Macro &m) { m.inject_ram_ecc_error(0x1234); },
         "FATAL: SRAM 2bit ECC error detect and can't recover,errAddr is 0x1234!"},
        {"parity", [](sim::Serdes30Macro &m) { m.inject_rom_parity_error(0x0042); },
         "FATAL: ROM parity error detect, please change device!"},
    };
    for (const FatalCase &c : cases) {
        // A forced load for each case, so that the error injected by one case is not carried into
        // the next.
        ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB, 1), 0u);
        c.inject(Macro(1));
        hk::clear_log();
        EXPECT_EQ(tavsd_dump_fw_api_diag_log_tq7(&ctx, 2), 0u);
        std::vector<std::string> lines;
        for (const hk::LogLine &l : hk::log_lines()) {
            lines.push_back(l.text);
        }
        // The full list is compared, blank lines included, so with a memory error the report must
        // contain no API words.
        EXPECT_EQ(lines, (std::vector<std::string>{"", "FW_VER:TQ7LRR2 Calib A018 rev.1.0.2", "", c.line}))
            << c.name;
    }
}

TEST_F(Tq7Firmware, FatalReportWithoutMemoryErrorsDumpsTheApiWords) {
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CALIB, 1), 0u);
    // Marks one word of lane 2, which shows below that the dump reads the requested lane.
    Macro(1).poke(LaneApi14(2), 0x0080);
    hk::clear_log();
    EXPECT_EQ(tavsd_dump_fw_api_diag_log_tq7(&ctx, 2), 0u);
    EXPECT_TRUE(LogHas("TOPAPI_CSR0:0x0")) << hk::log_text();
    EXPECT_TRUE(LogHas("CSAPI_CSR11:0x0"));
    EXPECT_TRUE(LogHas("DSAPI_CSR14:0x80"));
    EXPECT_TRUE(LogHas("DSAPI_CSR17:0x0"));
    EXPECT_FALSE(LogHas("FATAL"));
    hk::clear_log();
    // With 8 as the lane the call still succeeds but leaves out the lane's API words.
    EXPECT_EQ(tavsd_dump_fw_api_diag_log_tq7(&ctx, 8), 0u);
    EXPECT_FALSE(LogHas("DSAPI_CSR0:"));
}

}  // namespace
}  // namespace serlane_tq7_test
