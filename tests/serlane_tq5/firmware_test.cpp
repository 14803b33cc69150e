// Registration, MCU reset, image loads, image hand-out, version read-out, load-once and the
// run-firmware API sets of the 16G-class model, over the macro model.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/firmware_image.h"
#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

// Fixture for the firmware tests on macro 5: the pins are up and the access log is emptied, so
// what a test finds in the log comes from its own driver calls. The tests poke registers or saved
// state, call the driver through ctx, then compare the status, the logged accesses and the
// registers the model holds. Failure cases swap in a FaultyAccess context whose rule picks the
// access that fails. A status grows by one hex digit per caller, the outermost step last, so it
// tells where a call stopped.
class Tq5Firmware : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        Macro(5).clear_log();
        ctx = Ctx(5);
    }
    // The MCU RAM words a load wrote, in order.
    std::vector<std::uint16_t> RamWrites() {
        std::vector<std::uint16_t> out;
        for (const auto &w : WritesOf(5)) {
            // A load also writes control registers, so only addresses inside the RAM window count.
            // The log keeps growing until it is cleared; a test that loads twice must clear it in
            // between or it counts both loads.
            if (w.first >= kMcuRamBase && w.first < 0x20000) {
                out.push_back(w.second);
            }
        }
        return out;
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq5Firmware, RegistrationFillsItsSlotsAndLeavesTheRestEmpty) {
    const TAVIX_CFG_FUN_REGISTER_S *t = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ5BP_V200);
    EXPECT_EQ(t->module_reg_ptr, g_tavix_tq5r2_reg);
    EXPECT_EQ(t->reg_num, 1893u);
    // Views the table as an array of pointers that starts at its first function pointer. This
    // holds only while the members from there on are all pointer-sized and adjacent.
    auto slot = [t](unsigned i) { return reinterpret_cast<void *const *>(&t->tavsd_set_macro_powerup)[i]; };
    // Up to slot 79 the list leaves out 13, 29, 30, 60, 65, 70 and 72; those must stay null, as
    // must any slot above 79.
    const std::vector<unsigned> filled = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
        26, 27, 28, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 71, 73, 74, 75, 76, 77, 46,
        47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 66, 67, 68, 69, 78, 79};
    for (unsigned i = 0; i < TAVSD_CFG_FUNC_SLOT_NUM; ++i) {
        bool want = std::find(filled.begin(), filled.end(), i) != filled.end();
        EXPECT_EQ(slot(i) != nullptr, want) << "slot " << i;
    }
    // Another chip's registration writes the same values.
    TAVIX_CFG_FUN_REGISTER_S before = *t;
    // t points at the live table, so the comparison needs the copy taken before this second
    // registration.
    tavsd_api_register_tq5r2();
    EXPECT_EQ(std::memcmp(&before, t, sizeof(before)), 0);
}

TEST_F(Tq5Firmware, McuResetWritesWithReadBackAndWaitsAMillisecond) {
    for (SERDES_RESET_TYPE_E type : {SERDES_UNDO_RESET, SERDES_RESET}) {
        Macro(5).clear_log();
        // Time is the virtual clock's, so the wait is measured without the test sleeping.
        vclock::Nanos t0 = vclock::Clock::instance().now();
        EXPECT_EQ(tavsd_set_mcu_reset_tq5r2(&ctx, type), 0u);
        EXPECT_GE(vclock::Clock::instance().now() - t0, vclock::kMs);
        EXPECT_EQ(WritesOf(5), (Writes{{kCpCsr8, static_cast<std::uint16_t>(type)}}));
        // Starts at a value that neither pass expects, so a getter that stored nothing would be
        // caught.
        SERDES_RESET_TYPE_E got = SERDES_RESET_END;
        EXPECT_EQ(tavsd_get_mcu_reset_tq5r2(&ctx, &got), 0u);
        EXPECT_EQ(got, type);
    }
}

// An image fills MCU RAM word by word with the MCU held: its words, then zeros to the top; then the
// error flags are cleared, their interrupts masked and the inhibits set.
TEST_F(Tq5Firmware, ImageLoadWritesEveryWordOfMcuRamWithTheMcuHeld) {
    struct Case {
        u32 len;
        u32 data_words;
    };
    // RAM holds 16384 words, 32768 bytes. 101 bytes end in a half word: word 50 is image[100]
    // alone, 0x00CD, with a zero high byte. 40000 bytes are more than RAM holds, so only the first
    // 32768 are used and the load still succeeds.
    for (const Case &c : {Case{101, 51}, Case{100, 50}, Case{40000, 16384}}) {
        std::vector<u8> image(c.len);
        for (u32 i = 0; i < c.len; ++i) {
            image[i] = static_cast<u8>(0x11 + i * 7);
        }
        // Released first, so that the 0 found in kCpCsr8 after the load is the load's own doing.
        ASSERT_EQ(tavsd_set_mcu_reset_tq5r2(&ctx, SERDES_UNDO_RESET), 0u);
        // Bits 0 and 1 are set beforehand to show that masking is a read-modify-write: 0x0003
        // becomes 0x0C03, with bits 10 and 11 added and the old bits kept.
        Macro(5).poke(kCpCsr10, 0x0003);
        Macro(5).clear_log();
        ASSERT_EQ(tavsd_load_fw_tq5r2(&ctx, image.data(), c.len), 0u) << c.len;
        auto ram = RamWrites();
        ASSERT_EQ(ram.size(), 16384u) << c.len;
        for (u32 i = 0; i < 16384; ++i) {
            std::uint16_t want = 0;
            if (i < c.data_words) {
                // The low byte comes first: bytes 0x11 and 0x18 make word 0 equal to 0x1811.
                want = static_cast<std::uint16_t>(image[2 * i] |
                                                  (2 * i + 1 < c.len ? image[2 * i + 1] << 8 : 0));
            }
            ASSERT_EQ(ram[i], want) << c.len << " word " << i;
        }
        // The hold has to be the first write of all, before any RAM word changes under a running
        // MCU.
        EXPECT_EQ(WritesOf(5).front(), (std::pair<std::uint32_t, std::uint16_t>{kCpCsr8, 0}));
        EXPECT_EQ(Macro(5).peek(kCpCsr8), 0x0000);
        EXPECT_EQ(Macro(5).peek(kCpCsr9), 0x0000);
        EXPECT_EQ(Macro(5).peek(kCpCsr10), 0x0C03);
        EXPECT_EQ(Macro(5).peek(kCpCsr15), 0x000F);
    }
    EXPECT_TRUE(LogHas("macro 5 loading fw "));
}

TEST_F(Tq5Firmware, BuiltInImageShowsItsVersionText) {
    ASSERT_EQ(tavsd_load_firmware_tq5r2(&ctx, 1), 0u);
    EXPECT_TRUE(LogHas("macro 5 loading fw \nTQ5R2 API_v0.1.3 PCIE_SAS_App_rev.4.0.4\n"));
    char out[128] = {};
    // The offset is the caller's cursor: text goes in at out + 3 and the offset moves on by the 48
    // characters printed.
    u32 offset = 3;
    EXPECT_EQ(tavsd_get_fw_version_tq5r2(&ctx, out, sizeof(out), &offset), 0u);
    EXPECT_EQ(std::string(out + 3), "\nFW_VER:TQ5R2 API_v0.1.3 PCIE_SAS_App_rev.4.0.4\n");
    EXPECT_EQ(offset, 3u + 48u);
    // No room: nothing printed, the reads' status returned.
    u32 full = 20;
    char small[20] = {};
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_get_fw_version_tq5r2(&ctx, small, 20, &full), 0u);
    EXPECT_EQ(full, 20u);
    EXPECT_EQ(small[0], '\0');
    // The register accesses are made even though the text has no room, so a full buffer does not
    // save bus traffic.
    EXPECT_EQ(Macro(5).log().size(), 32u);
    // The image in the driver is the generator's.
    EXPECT_EQ(std::vector<u8>(g_tavix_all_ctle_dfe_tq5r2_fw, g_tavix_all_ctle_dfe_tq5r2_fw + 32768),
              sim::make_firmware_image(sim::kTq5Image));
    EXPECT_EQ(g_tavix_all_ctle_dfe_tq5r2_fw_len, 32768u);
}

TEST_F(Tq5Firmware, UpgradeHandsOutTheBuiltInImageOrLoadsTheGivenOne) {
    u8 *buff = nullptr;
    u32 len = 0;
    EXPECT_EQ(tavsd_upgrade_fw_tq5r2(&ctx, 99, &buff, &len), 0u);
    // The caller gets the address of the driver's own array, not a copy, and no register is
    // touched.
    EXPECT_EQ(buff, g_tavix_all_ctle_dfe_tq5r2_fw);
    EXPECT_EQ(len, 32768u);
    EXPECT_TRUE(Macro(5).log().empty());
    EXPECT_EQ(tavsd_upgrade_fw_tq5r2(&ctx, 0, nullptr, &len), 1u);
    EXPECT_EQ(tavsd_upgrade_fw_tq5r2(&ctx, 0, &buff, nullptr), 1u);
    EXPECT_TRUE(LogMatches(
        "Serdes para err tavsd_upgrade_fw_tq5r2 \\d+: \\(buff == NULL \\|\\| buff_len == NULL\\)"));
    std::vector<u8> image(64, 0xA5);
    u8 *given = image.data();
    u32 given_len = 64;
    EXPECT_EQ(tavsd_upgrade_fw_tq5r2(&ctx, 0, &given, &given_len), 0u);
    // 64 bytes fill words 0 to 31. Offset 62 is the last of them, and offset 64 is the first word
    // of the zero fill.
    EXPECT_EQ(Macro(5).peek(kMcuRamBase + 62), 0xA5A5);
    EXPECT_EQ(Macro(5).peek(kMcuRamBase + 64), 0x0000);
}

TEST_F(Tq5Firmware, LoadOnceLoadsOnlyWhatIsNotThereUnlessForced) {
    // The saved state alone decides whether an unforced call loads, so it is set here to make the
    // first call do the work.
    Save(5, TAVIX_SAVE_TYPE_FW_VERSION, 0, TAVIX_FIRMWARE_NOT_LOADED);
    ASSERT_EQ(tavsd_load_firmware_tq5r2(&ctx, 0), 0u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_FW_VERSION, 0), static_cast<u32>(TAVIX_FIRMWARE_RAM_CTLE_DFE));
    EXPECT_EQ(RamWrites().size(), 16384u);
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_load_firmware_tq5r2(&ctx, 0), 0u);
    // The skipped call makes no access at all, not even a read to check the RAM.
    EXPECT_TRUE(Macro(5).log().empty());
    EXPECT_EQ(tavsd_load_firmware_tq5r2(&ctx, 1), 0u);
    EXPECT_EQ(RamWrites().size(), 16384u);
}

// A failed step names itself in the status; the load stops there with the MCU held.
TEST_F(Tq5Firmware, ImageLoadFailureStepsFromATable) {
    struct Case {
        const char *what;
        FaultyAccess::Rule rule;
        u32 status;
    };
    // The second-lowest hex digit counts the load's steps: 1 hold, 2 RAM, 3 error flags, 4
    // interrupt mask, 5 inhibits. Step 4 has two rows because its read and its write can each
    // fail, and the digits above the step tell them apart.
    const Case cases[] = {
        {"hold the MCU", [](bool w, u32, u32 r) { return w && r == kCpCsr8; }, 0x111},
        {"RAM word 5", [](bool w, u32, u32 r) { return w && r == kMcuRamBase + 10; }, 0x24321},
        {"clear the error flags", [](bool w, u32, u32 r) { return w && r == kCpCsr9; }, 0x131},
        {"read the interrupt mask", [](bool w, u32, u32 r) { return !w && r == kCpCsr10; }, 0x243241},
        {"write the interrupt mask", [](bool w, u32, u32 r) { return w && r == kCpCsr10; }, 0x141},
        {"set the inhibits", [](bool w, u32, u32 r) { return w && r == kCpCsr15; }, 0x151},
    };
    std::vector<u8> image(100, 0x5A);
    for (const Case &c : cases) {
        // A new one for each row, so that only that row's rule is in force.
        FaultyAccess faulty;
        faulty.fail(c.rule);
        CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
        EXPECT_EQ(tavsd_load_fw_tq5r2(&f, image.data(), 100), c.status) << c.what;
    }
}

TEST_F(Tq5Firmware, LoadOnceFailureSteps) {
    FaultyAccess faulty;
    faulty.fail([](bool w, u32, u32 r) { return w && r == kCpCsr8; });
    CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
    EXPECT_EQ(tavsd_load_firmware_tq5r2(&f, 1), 0x113u);
    // The state must not claim a load that failed, or the next unforced call would skip it and
    // leave the MCU without its image.
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_FW_VERSION, 0), static_cast<u32>(TAVIX_FIRMWARE_NOT_LOADED));
}

class Tq5RunFirmware : public Tq5Firmware {
  protected:
    // Fixed to lane 6, so the tests must run the driver on lane 6 too.
    std::uint16_t Api(unsigned csr) { return Macro(5).peek(LaneApi(csr, 6)); }
};

// On zeroed API words each PMA mode leaves its own pattern; only PMA_MODE 2 is the normal set. On
// words all set, the DFE set leaves the temperature boost (word 2 bit 10) and the DFE squelch (word
// 3 bit 1) as they are, where adaptation's DFE enable clears both.
TEST_F(Tq5RunFirmware, ApiWordsByPmaMode) {
    struct Case {
        u16 fill;  // every API word before the run
        u16 pma_mode;
        u16 csr2, csr3, csr4, csr5, csr6;
    };
    // The two fills together show what a run does to each bit. For PMA_MODE 2, word 2 goes from
    // 0x0000 to 0x8070, so bits 15, 6, 5 and 4 are set; from 0xFFFF it goes to 0x9F7E, so bits 14,
    // 13, 7 and 0 are cleared. The others, bit 10 among them, keep their old value.
    const Case cases[] = {
        {0x0000, 2, 0x8070, 0x0008, 0xDA07, 0x0001, 0x0000},
        {0x0000, 0, 0x4271, 0x0008, 0xB706, 0x0001, 0x0400},
        {0x0000, 1, 0x4271, 0x0008, 0xFF07, 0x0001, 0x0400},
        {0x0000, 3, 0x4271, 0x0008, 0xB706, 0x0001, 0x0400},
        {0xFFFF, 2, 0x9F7E, 0xFFFF, 0xDEFF, 0x3F07, 0xF1FF},
        {0xFFFF, 0, 0x7E77, 0xFFFF, 0xB7F6, 0x7F07, 0xF5FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "fill 0x" << std::hex << c.fill);
        for (unsigned csr = 0; csr < 18; ++csr) {
            Macro(5).poke(LaneApi(csr, 6), c.fill);
        }
        // PMA_MODE sits at bit 12, so mode 3 is 0x3000; the rest of the register is zeroed.
        Macro(5).poke(LaneReg(0x4060, 6), static_cast<std::uint16_t>(c.pma_mode << 12));
        ASSERT_EQ(tavsd_adapt_run_fw_com_tq5r2(&ctx, 6), 0u) << c.pma_mode;
        EXPECT_EQ(Api(2), c.csr2) << c.pma_mode;
        EXPECT_EQ(Api(3), c.csr3) << c.pma_mode;
        EXPECT_EQ(Api(4), c.csr4) << c.pma_mode;
        EXPECT_EQ(Api(5), c.csr5) << c.pma_mode;
        EXPECT_EQ(Api(6), c.csr6) << c.pma_mode;
    }
}

TEST_F(Tq5RunFirmware, FailedPmaModeReadWritesNothing) {
    FaultyAccess faulty;
    faulty.fail([](bool w, u32, u32 r) { return !w && r == LaneReg(0x4060, 6); });
    CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
    Macro(5).clear_log();
    // 0x2432 is the failed read's own status and the final 1 is the step. The mode picks the set
    // to write, so it has to be known before the first write.
    EXPECT_EQ(tavsd_adapt_run_fw_com_tq5r2(&f, 6), 0x24321u);
    EXPECT_TRUE(WritesOf(5).empty());
}

// A failed API write names its set: normal (1), PMA (2), common DFE (3).
TEST_F(Tq5RunFirmware, FailedSetsFromATable) {
    struct Case {
        u16 pma_mode;
        unsigned csr;  // API word whose writes fail
        u32 status;
    };
    // Word 2 is written by both the normal and the PMA set, so the mode decides whether its
    // failure ends in 1 or 2. Word 3 fails in the common DFE set whichever mode ran before it.
    const Case cases[] = {{2, 2, 0x2431}, {0, 2, 0x2432}, {1, 6, 0x2432}, {2, 3, 0x2433}, {0, 3, 0x2433}};
    for (const Case &c : cases) {
        Macro(5).poke(LaneReg(0x4060, 6), static_cast<std::uint16_t>(c.pma_mode << 12));
        FaultyAccess faulty;
        const std::uint32_t bad = LaneApi(c.csr, 6);
        faulty.fail([bad](bool w, u32, u32 r) { return w && r == bad; });
        CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
        EXPECT_EQ(tavsd_adapt_run_fw_com_tq5r2(&f, 6), c.status) << c.pma_mode << " " << c.csr;
    }
}

}  // namespace
}  // namespace serlane_tq5_test
