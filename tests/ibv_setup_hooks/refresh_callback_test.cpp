// The socket setup page hooks on a boot with the socket setup driver stand-in: the hook in front of
// the driver's Callback, the question handlers, the benchmark presets and the turbo-capable byte.
#include "BenchmarkPresets.h"
#include "benchmark_preset_expectations.h"

#include <Library/SetupLib.h>
#include <Library/SetupVariableServicesLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <ibv_test/machine.h>
#include <uefi_host/hii.h>
#include <uefi_host/socket_setup.h>

#include <gmock/gmock.h>

#include <map>

namespace {

using ::testing::ElementsAre;

// The answer to this question is kept in PM byte 462, and the hook picks the preset by that value
// rather than by the question id. In decimal the id is 28688, which is how the log prints it.
constexpr EFI_QUESTION_ID kPresetQuestion = 0x7010;

// Each test starts with a powered-off machine that has the HII host attached. Hardware, default
// stores and variables a test needs are prepared before Boot(); setup stays null until Boot()
// fills it.
class RefreshCallbackTest : public ibv_test::MachineTest {
  protected:
    explicit RefreshCallbackTest(x86_board::BoardConfig config = {})
        : MachineTest(config), hii(uefi_host::AttachHii(platform)) {
        EFI_GUID space = H2O_SETUP_TOKEN_SPACE_GUID;
        // Default store id 0 is the id under which the manufacturing-defaults test registers its
        // store, so the two must change together.
        platform.pcd().declare(space, H2O_SETUP_PCD_DEFAULT_STORE_ID, uefi_host::PcdType::U16, 0);
    }

    void Boot(uefi_host::SocketSetupOptions options = {}) {
        setup = uefi_host::AttachSocketSetup(platform, hii, options);
        platform.images().add(ZEL_REFRESH_CALLBACK_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        ASSERT_EQ(platform.images().results().back().status, EFI_SUCCESS);
    }

    // Hands out the browser's live bytes, not a copy. A write through the reference is what the
    // hook reads at the next change, and a read afterwards sees what the hook stored.
    std::vector<std::uint8_t> &Storage(const EFI_GUID &guid, const std::u16string &name) {
        auto *s = hii.storage(guid, name);
        EXPECT_NE(s, nullptr);
        return *s;
    }
    std::vector<std::uint8_t> &Pm() {
        return Storage(gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig");
    }
    std::vector<std::uint8_t> &MpLink() {
        return Storage(gEfiSocketMpLinkVariableGuid, u"SocketMpLinkConfig");
    }
    std::vector<std::uint8_t> &Mem() { return Storage(gEfiSocketMemoryVariableGuid, u"SocketMemoryConfig"); }

    // Takes a new snapshot of the variable store at each call and returns a pointer into it, so
    // the pointer holds only until the next call. Call it again after a step that may write. The
    // match is by name alone, without the GUID; null means no such variable.
    const uefi_host::VariableRecord *Variable(const std::u16string &name) {
        variables = platform.variables().records();
        for (const auto &v : variables) {
            if (v.name == name) {
                return &v;
            }
        }
        return nullptr;
    }

    // Picks bytes in the order of the offsets and widens them to int, so they compare with a plain
    // int list and print as numbers. An offset past the end throws from at().
    std::vector<int> Bytes(const std::vector<std::uint8_t> &data,
                           std::initializer_list<std::size_t> offsets) {
        std::vector<int> out;
        for (std::size_t o : offsets) {
            out.push_back(data.at(o));
        }
        return out;
    }

    uefi_host::HiiHost &hii;
    std::shared_ptr<uefi_host::SocketSetup> setup;
    std::vector<uefi_host::VariableRecord> variables;
};

TEST_F(RefreshCallbackTest, HookSitsInFrontOfTheSocketSetupDriver) {
    Boot();
    EXPECT_TRUE(Logged("Socket setup Protocol is found.\n"));
    EFI_HII_CONFIG_ACCESS_PROTOCOL *now = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(setup->handle(), &gEfiHiiConfigAccessProtocolGuid,
                                  reinterpret_cast<VOID **>(&now)),
              EFI_SUCCESS);
    // The handle now carries another interface structure than the driver's own, yet with the same
    // ExtractConfig pointer, so configuration requests still go straight to the driver.
    EXPECT_NE(now, setup->driver_interface());
    EXPECT_EQ(now->ExtractConfig, setup->driver_interface()->ExtractConfig);
    // Every action reaches the driver's own Callback; CHANGING runs no handler.
    EXPECT_EQ(setup->act(EFI_BROWSER_ACTION_CHANGING, 0x700D), EFI_SUCCESS);
    // No handler belongs to id 0x1234, and index 16 in the log is the result of a lookup without a
    // match. The id is printed in decimal: 0x1234 is 4660.
    EXPECT_EQ(setup->change(0x1234, 7), EFI_SUCCESS);
    ASSERT_EQ(setup->calls().size(), 2u);
    EXPECT_EQ(setup->calls()[0].action, static_cast<EFI_BROWSER_ACTION>(EFI_BROWSER_ACTION_CHANGING));
    EXPECT_EQ(setup->calls()[1].question, 0x1234);
    EXPECT_TRUE(Logged("SocketSetpCallbackRoutine Index = 16. QuestionId = 4660.\n"));
}

TEST_F(RefreshCallbackTest, PresetFiveWritesItsBytesAndSetup) {
    Boot();
    ASSERT_EQ(setup->change(kPresetQuestion, 5), EFI_SUCCESS);
    // The log shows 5, not 28688: for the preset question the chosen value takes the place of the
    // question id before the lookup.
    EXPECT_TRUE(Logged("SocketSetpCallbackRoutine Index = 6. QuestionId = 5.\n"));
    // Read pairwise: byte 14 is 1, 15 is 0, 12 is 2, 81 is 2, 82 is 7, 464 is 1 and 465 is 0x28.
    // The first four are the same as question 0x700D leaves for mode one.
    EXPECT_EQ(Bytes(Pm(), {14, 15, 12, 81, 82, 464, 465}), (std::vector<int>{1, 0, 2, 2, 7, 1, 0x28}));
    EXPECT_EQ(MpLink().at(32), 4);
    // Every common byte, whatever its storage.
    std::map<int, std::vector<std::uint8_t> *> storages = {
        {PresetStoragePm, &Pm()},
        {PresetStorageCore, &Storage(gEfiSocketProcessorCoreVarGuid, u"SocketProcessorCoreConfig")},
        {PresetStorageCommonRc, &Storage(gEfiSocketCommonRcVariableGuid, u"SocketCommonRcConfig")},
        {PresetStorageMpLink, &MpLink()},
        {PresetStorageMem, &Mem()}};
    for (UINTN i = 0; i < mPresetCommonByteCount; ++i) {
        const auto &b = mPresetCommonBytes[i];
        // Setup rows go to a UEFI variable and have no browser storage in the map, so at() would
        // throw for them. They are checked through the variable below.
        if (b.Storage != PresetStorageSetup) {
            EXPECT_EQ(storages.at(b.Storage)->at(b.Offset), b.Value)
                << "storage " << int(b.Storage) << " byte " << b.Offset;
        }
    }
    const auto *written = Variable(u"Setup");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->data.size(), 1141u);
    // Attributes 7 are non-volatile, boot service and runtime access together (1 + 2 + 4).
    EXPECT_EQ(written->attributes, 7u);
    EXPECT_EQ(Bytes(written->data, {427, 429, 959}), (std::vector<int>{1, 1, 1}));
}

TEST_F(RefreshCallbackTest, ValuesTwoAndFourRunNoPresetAndAQuestionIdOfAPresetValueDoes) {
    Boot();
    // A real copy is needed here, since Pm() returns the live storage that the change is about to
    // modify.
    const auto before = Pm();
    ASSERT_EQ(setup->change(kPresetQuestion, 2), EFI_SUCCESS);
    EXPECT_TRUE(Logged("SocketSetpCallbackRoutine Index = 16. QuestionId = 2.\n"));
    auto after = Pm();
    // The change itself stores the answer 2 in byte 462. Putting the old value back leaves a
    // comparison that fails on any other byte touched.
    after[462] = before[462];
    EXPECT_EQ(after, before);
    // The lookup key is a plain number, so a question whose id equals a preset number runs that
    // preset whatever its value, here 0. MpLink byte 32 tells the presets apart: 2 for preset 3, 4
    // for preset 5.
    ASSERT_EQ(setup->change(3, 0), EFI_SUCCESS);  // question 3 is preset 3's key
    EXPECT_TRUE(Logged("SocketSetpCallbackRoutine Index = 5. QuestionId = 3.\n"));
    EXPECT_EQ(MpLink().at(32), 2);
}

// One state of the save gate: no word means that the gate is absent, otherwise it is present with
// that word. The default options used by the other tests let the save through.
struct GateCase {
    const char *name;
    std::optional<std::uint32_t> word;
};

class PresetGateTest : public RefreshCallbackTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PresetGateTest, WithoutTheGateOnlyTheBrowserCopiesChange) {
    uefi_host::SocketSetupOptions options;
    options.save_gate_word = GetParam().word;
    Boot(options);
    ASSERT_EQ(setup->change(kPresetQuestion, 5), EFI_SUCCESS);
    // The browser copies are updated even when the gate refuses; only the Setup variable depends
    // on it.
    EXPECT_EQ(Pm().at(12), 2);
    EXPECT_EQ(Variable(u"Setup"), nullptr);
    // The Not Found message belongs to an absent gate alone. A gate with the wrong word, 0 or 2,
    // must block the save without this line.
    EXPECT_EQ(Logged("Set Benchmark setting failed: Not Found\n"), !GetParam().word.has_value());
}

INSTANTIATE_TEST_SUITE_P(Gates, PresetGateTest,
                         ::testing::Values(GateCase{"Missing", std::nullopt}, GateCase{"WordZero", 0u},
                                           GateCase{"WordTwo", 2u}),
                         [](const ::testing::TestParamInfo<GateCase> &p) {
                             return std::string(p.param.name);
                         });

// One question change and its effect. pm_before is planted after the boot; pm_offsets and pm_after
// run in parallel, so entry n of one belongs to entry n of the other and both need the same
// length.
struct HandlerCase {
    const char *name;
    EFI_QUESTION_ID question;
    std::uint8_t value;  // the question's own PM byte
    std::vector<std::pair<std::size_t, std::uint8_t>> pm_before;
    std::vector<std::size_t> pm_offsets;
    std::vector<int> pm_after;
    int mem72;  // -1: not looked at
};

class QuestionHandlerTest : public RefreshCallbackTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(QuestionHandlerTest, RewritesTheDependentBytes) {
    const HandlerCase &c = GetParam();
    Boot();
    for (const auto &[offset, value] : c.pm_before) {
        Pm().at(offset) = value;
    }
    // The 0x55 marker shows whether a handler wrote these bytes: 0x700D in modes one and two must
    // turn all three to 0, while 0x7017 must leave byte 58 at 0x55. It is planted after pm_before,
    // so a case cannot seed these three offsets itself.
    Pm().at(53) = Pm().at(54) = Pm().at(58) = 0x55;
    ASSERT_EQ(setup->change(c.question, c.value), EFI_SUCCESS);
    std::vector<int> got;
    for (std::size_t o : c.pm_offsets) {
        got.push_back(Pm().at(o));
    }
    EXPECT_EQ(got, c.pm_after);
    if (c.mem72 >= 0) {
        EXPECT_EQ(Mem().at(72), c.mem72);
        // Mem byte 42 must be 1 whichever way the question goes; only byte 72 follows the answer,
        // 2 for on and 1 for off.
        EXPECT_EQ(Mem().at(42), 1);
    }
}

// Seeds are chosen to differ from what a handler would write. In Q700DOther byte 81 starts at 9,
// so a 9 afterwards proves it was left alone, where modes one and two write 2. Byte 50 is 0 when
// the feature is selected and 0xFF otherwise, for both 0x700D and 0x7017.
INSTANTIATE_TEST_SUITE_P(
    Handlers, QuestionHandlerTest,
    ::testing::Values(
        // 700D: bytes 14, 15, 12, 81, 50, 53, 54, 58.
        HandlerCase{
            "Q700DModeOne", 0x700D, 1, {}, {14, 15, 12, 81, 50, 53, 54, 58}, {1, 0, 2, 2, 0, 0, 0, 0}, -1},
        HandlerCase{
            "Q700DModeTwo", 0x700D, 2, {}, {14, 15, 12, 81, 50, 53, 54, 58}, {1, 0x80, 2, 2, 0, 0, 0, 0}, -1},
        HandlerCase{"Q700DOther", 0x700D, 0, {{81, 9}}, {14, 15, 12, 81, 50}, {1, 0x80, 0, 9, 0xFF}, -1},
        // 7017: bytes 53, 54, 50 and Mem 72.
        HandlerCase{"Q7017On", 0x7017, 1, {}, {53, 54, 50, 58}, {0, 0, 0, 0x55}, 2},
        HandlerCase{"Q7017Off", 0x7017, 0, {}, {53, 54, 50}, {0, 0, 0xFF}, 1},
        // 7000: byte 12 cleared only when 470 is 1.
        HandlerCase{"Q7000Clears", 0x7000, 1, {{12, 2}}, {12}, {0}, -1},
        HandlerCase{"Q7000Keeps", 0x7000, 0, {{12, 2}}, {12}, {2}, -1}),
    [](const ::testing::TestParamInfo<HandlerCase> &p) { return std::string(p.param.name); });

// The driver's preset table against the independent copy: every cell of the 13 columns and every
// common byte, and nothing more in the driver's table.
TEST(BenchmarkPresetTable, EveryCellMatchesTheSpecifiedTable) {
    namespace pe = preset_expectations;
    // Equal counts are half of the proof: when each distinct expected row is also found below, the
    // driver's table has no room for an extra one.
    ASSERT_EQ(mPresetByteCount, pe::kPerPreset.size());
    ASSERT_EQ(mPresetCommonByteCount, pe::kCommon.size());
    for (std::size_t column = 0; column < pe::kPresets.size(); ++column) {
        // 99 lies outside the 13 columns, so it cannot pass for a real result. The lookup by
        // preset number lets the driver order its columns differently from the expectations.
        UINTN driver_column = 99;
        ASSERT_TRUE(BenchmarkPresetColumn(pe::kPresets[column], &driver_column));
        for (const pe::PerPreset &row : pe::kPerPreset) {
            const PRESET_BYTE *found = nullptr;
            // Rows are matched by storage and offset, so the order of the rows in the two tables
            // does not matter.
            for (UINTN i = 0; i < mPresetByteCount; ++i) {
                if (mPresetBytes[i].Storage == row.storage && mPresetBytes[i].Offset == row.offset) {
                    found = &mPresetBytes[i];
                }
            }
            ASSERT_NE(found, nullptr) << "storage " << row.storage << " byte " << row.offset;
            EXPECT_EQ(found->Value[driver_column], row.values[column])
                << "preset " << int(pe::kPresets[column]) << " storage " << row.storage << " byte "
                << row.offset;
        }
    }
    for (const pe::Common &c : pe::kCommon) {
        bool found = false;
        for (UINTN i = 0; i < mPresetCommonByteCount; ++i) {
            if (mPresetCommonBytes[i].Storage == c.storage && mPresetCommonBytes[i].Offset == c.offset) {
                // A second hit for the same byte is reported as a duplicate, which the equal
                // counts alone would not reveal.
                EXPECT_FALSE(found) << "twice: storage " << c.storage << " byte " << c.offset;
                found = true;
                EXPECT_EQ(mPresetCommonBytes[i].Value, c.value)
                    << "storage " << c.storage << " byte " << c.offset;
            }
        }
        EXPECT_TRUE(found) << "storage " << c.storage << " byte " << c.offset;
    }
}

// Each preset through the hook: every byte of the five storages is the specified value or, when no
// preset writes it, what the browser held; Setup gets its three bytes.
class PresetImageTest : public RefreshCallbackTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PresetImageTest, WritesExactlyTheSpecifiedBytes) {
    namespace pe = preset_expectations;
    const std::size_t column = GetParam();
    const std::uint8_t preset = pe::kPresets[column];
    Boot();
    // The order must follow pe::Pm to pe::Mem, because the storage numbers index this array and
    // expected alike. The pointers are taken before the change and read after it, so the HII host
    // has to update its vectors in place.
    std::vector<std::uint8_t> *storages[] = {
        &Pm(), &Storage(gEfiSocketProcessorCoreVarGuid, u"SocketProcessorCoreConfig"),
        &Storage(gEfiSocketCommonRcVariableGuid, u"SocketCommonRcConfig"), &MpLink(), &Mem()};
    std::vector<std::vector<int>> expected;
    for (auto *storage : storages) {
        // Filling both sides with 0xA5 after the boot makes a stray write visible at any offset,
        // unless it happens to write 0xA5 itself.
        std::fill(storage->begin(), storage->end(), 0xA5);
        expected.emplace_back(storage->size(), 0xA5);
    }
    expected[pe::Pm][462] = preset;  // the question's own byte
    for (const pe::Common &c : pe::kCommon) {
        // Setup has no entry in expected; its three bytes are checked in the variable at the end.
        if (c.storage != pe::Setup) {
            expected[c.storage].at(c.offset) = c.value;
        }
    }
    // Laid over the common bytes, so a per-preset row would win if both tables named the same
    // byte.
    for (const pe::PerPreset &row : pe::kPerPreset) {
        expected[row.storage].at(row.offset) = row.values[column];
    }
    ASSERT_EQ(setup->change(kPresetQuestion, preset), EFI_SUCCESS);
    for (int s = pe::Pm; s <= pe::Mem; ++s) {
        const std::vector<std::uint8_t> &now = *storages[s];
        for (std::size_t offset = 0; offset < now.size(); ++offset) {
            EXPECT_EQ(now[offset], expected[s][offset]) << "storage " << s << " byte " << offset;
        }
    }
    const auto *written = Variable(u"Setup");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(Bytes(written->data, {427, 429, 959}), (std::vector<int>{1, 1, 1}));
}

// The end of the range is exclusive: columns 0 to 12, one for each of the 13 presets. Test names
// carry the preset number, not the column.
INSTANTIATE_TEST_SUITE_P(AllPresets, PresetImageTest, ::testing::Range<std::size_t>(0, 13),
                         [](const ::testing::TestParamInfo<std::size_t> &p) {
                             return "Preset" + std::to_string(preset_expectations::kPresets[p.param]);
                         });

TEST_F(RefreshCallbackTest, AStorageTheBrowserCannotGiveSkipsTheHandler) {
    Boot();
    // The browser loses its memory copy; nothing is written back and no preset runs: without PM
    // byte 462 the preset is unknown, so not even preset 0 is tried.
    hii.clear();
    ASSERT_EQ(setup->change(0x700D, 0), EFI_SUCCESS);
    // 28685 is 0x700D. Index 0 shows that the handler was still selected; it is the missing
    // storage that stops it from doing its work.
    EXPECT_TRUE(Logged("SocketSetpCallbackRoutine Index = 0. QuestionId = 28685.\n"));
    ASSERT_EQ(setup->change(kPresetQuestion, 5), EFI_SUCCESS);
    // Without byte 462 there is no value to replace the question id, so the lookup runs with
    // 0x7010 itself and finds nothing.
    EXPECT_TRUE(Logged("SocketSetpCallbackRoutine Index = 16. QuestionId = 28688.\n"));
    EXPECT_FALSE(Logged("Get Benchmark setting failed: Not Found\n"));
    EXPECT_EQ(setup->calls().size(), 2u);  // the driver's own Callback still sees both changes
    EXPECT_EQ(hii.storage(gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig"), nullptr);
    EXPECT_EQ(Variable(u"Setup"), nullptr);
}

TEST_F(RefreshCallbackTest, TurboSignalSetsTheVariableByteOnce) {
    Boot();
    // Checking for 0 after the DXE run pins the change to the SMM run that follows. The byte
    // tested is in the stored variable, not in the browser's copy.
    ASSERT_EQ(Variable(u"SocketPowerManagementConfig")->data.at(472), 0);
    platform.run_smm();
    EXPECT_EQ(Variable(u"SocketPowerManagementConfig")->data.at(472), 1);
}

TEST_F(RefreshCallbackTest, TurboSignalWithAnotherWordLeavesTheVariable) {
    uefi_host::SocketSetupOptions options;
    // The signal counts only with the word that the default options supply; 1 must be ignored.
    options.turbo_signal_word = 1;
    Boot(options);
    platform.run_smm();
    EXPECT_EQ(Variable(u"SocketPowerManagementConfig")->data.at(472), 0);
}

TEST_F(RefreshCallbackTest, ManufacturingDefaultsRefreshTheTurboByteFromTheDefaultStore) {
    std::vector<std::uint8_t> defaults(510, 0);
    // A marker at a byte unrelated to turbo: finding 0x42 in the browser afterwards proves that
    // the whole default image was copied. Byte 472 is 0 in that image, so the 1 found there was
    // set on top of it.
    defaults[100] = 0x42;
    hii.set_default(0, u"SocketPowerManagementConfig", gEfiSocketPowermanagementVarGuid, defaults);
    Boot();
    // 0x1001 is the UEFI browser action for manufacturing defaults.
    ASSERT_EQ(setup->act(0x1001, 0xF0D2), EFI_SUCCESS);
    EXPECT_EQ(Pm().at(472), 1);
    EXPECT_EQ(Pm().at(100), 0x42);
    ASSERT_EQ(setup->calls().size(), 1u);
}

TEST_F(RefreshCallbackTest, ManufacturingDefaultsWithoutAStoreAreLogged) {
    Boot();
    // A missing default store is no error for the browser: the action still returns success and
    // the turbo byte keeps its 0.
    ASSERT_EQ(setup->act(0x1001, 0xF0D2), EFI_SUCCESS);
    EXPECT_TRUE(Logged("UpdateTurboCap CommonGetDefaultVariable FALL, Status = Not Found.\n"));
    EXPECT_EQ(Pm().at(472), 0);
}

class NoTurboTest : public RefreshCallbackTest {
  protected:
    // Static because it runs while the base class is still waiting for its argument, before any
    // member of the fixture exists.
    static x86_board::BoardConfig Config() {
        x86_board::BoardConfig c;
        c.turbo_present = false;
        return c;
    }
    NoTurboTest() : RefreshCallbackTest(Config()) {}
};

TEST_F(NoTurboTest, NoCpuidBitAndMsrBitClearGivesZero) {
    std::vector<std::uint8_t> pm(510, 0);
    // Starts at 1 because a boot otherwise leaves 0 here, and the final check would then pass
    // without anything having cleared the byte.
    pm[472] = 1;
    platform.variables().put(u"SocketPowerManagementConfig", gEfiSocketPowermanagementVarGuid, 7, pm);
    Boot();
    platform.run_smm();
    EXPECT_EQ(Variable(u"SocketPowerManagementConfig")->data.at(472), 0);
}

}  // namespace
