// BootGuardReportPei booted as an image on a fused board with a signed flash: the pre-memory run,
// the shadowed verification and the End-of-PEI report to the BMC and the screen.
#include "boot_guard_machine.h"

#include <Library/HobLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PerformanceLib.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using boot_guard_test::BpmOf;
using boot_guard_test::Fused;
using x86_board::BootGuardProfile;
using x86_board::FlashImageOptions;

// Both GUIDs are spelled out here and have to equal the module's. With a wrong value the lookups
// below find nothing, so the tests that expect no HOB or no recovery PPI would still pass.
constexpr EFI_GUID kBpmHobGuid = {
    0x36C3CAA1, 0x26CF, 0x48AF, {0xA0, 0xFE, 0xD5, 0x10, 0x51, 0x36, 0xAA, 0xCB}};
constexpr EFI_GUID kRecoveryModePpiGuid = {
    0x17EE496A, 0xD8E4, 0x4B9A, {0x94, 0xD1, 0xCE, 0x82, 0x72, 0x30, 0x08, 0x50}};

// Flash images by the face that differs from the default one.
FlashImageOptions Signed(std::uint16_t alg) {
    FlashImageOptions o;
    o.hash_alg = alg;
    return o;
}
// Takes the options by value so that it can wrap another builder: Tampered(Signed(alg)) keeps the
// algorithm and adds the changed FvMain.
FlashImageOptions Tampered(FlashImageOptions o = {}) {
    o.tamper_fvmain = true;
    return o;
}
FlashImageOptions ZeroDigests() {
    FlashImageOptions o;
    o.zero_digests = true;
    return o;
}
// Sets the entry count in the FIT header. The FIT walk refuses 0 and 17, so with either one no BPM
// is found and no BPM HOB is made.
FlashImageOptions FitCount(std::uint32_t count) {
    FlashImageOptions o;
    o.fit_count = count;
    return o;
}
// Gives the manifest's IBB element this set type. The boot IBB is the one with type 0, so any
// other value leaves the module without an instance to check.
FlashImageOptions IbbSetType(std::uint8_t type) {
    FlashImageOptions o;
    o.ibb_set_type = type;
    return o;
}

// Whole BMC lines, compared exactly. The event code ends in 0 for success and 1 for failure. There
// is no IBB failure line because every case here that reports at all expects the IBB line to say
// success.
const std::string kIbbSuccess = "BIOS,Boot Guard IBB Verify Success!,EvtCode:21700BE0";
const std::string kPostIbbSuccess = "BIOS,Boot Guard Post-IBB Verify Success!,EvtCode:21700BE0";
const std::string kPostIbbFail = "BIOS,Boot Guard Post-IBB Verify Fail!,EvtCode:21700BE1";

class BootGuardMachine : public ibv_test::MachineTest {
  protected:
    // The fuse profile is part of the board configuration, so it has to be known when the base
    // class is built. Tests that use this fixture directly get the Verified default.
    explicit BootGuardMachine(BootGuardProfile profile = BootGuardProfile::Verified)
        : MachineTest(Fused(profile)) {}

    // Call this before Boot, since the module reads the FIT and the volumes from the flash model.
    // The built image stays in the fixture so that a test can work out the expected manifest with
    // BpmOf.
    void Flash(const FlashImageOptions &options = {}) {
        image = x86_board::BuildFlashImage(options);
        board.flash().load(image);
    }

    // PEI with the module alone; the machine stays in PEI so its HOBs and PPIs can be read.
    void Boot(EFI_BOOT_MODE mode = BOOT_WITH_FULL_CONFIGURATION) {
        // The boot mode and the module are put in place before power-on, because run_pei already
        // carries out both the pre-memory run and the shadowed one.
        platform.pei().set_boot_mode(mode);
        platform.images().add(BOOT_GUARD_REPORT_PEI_IMAGE, uefi_host::ImageType::Peim);
        platform.power_on();
        platform.run_pei();
    }

    // Keeps only the module's own debug lines and cuts the 12-character prefix "[BootGuard] ". The
    // line feed stays, so expected strings have to end in "\n".
    std::vector<std::string> BootGuardLines() {
        std::vector<std::string> out;
        for (const auto &t : platform.debug().texts()) {
            if (t.rfind("[BootGuard] ", 0) == 0) {
                out.push_back(t.substr(12));
            }
        }
        return out;
    }
    std::vector<std::string> EventTexts() {
        std::vector<std::string> out;
        for (const auto &e : bmc().event_lines()) {
            // The level is checked here for every event, so callers need to compare only the
            // texts.
            EXPECT_EQ(e.level, 0);
            out.push_back(e.text);
        }
        return out;
    }
    // What the module wrote at column 43 of a screen row.
    std::string ScreenAt43(int row) {
        // The row must be at least 43 columns wide, or substr(43) throws. The columns to the left
        // are expected to be blank, which catches text written at the wrong position.
        std::u16string line = platform.console().row(row);
        std::string out;
        for (char16_t c : line.substr(0, 43)) {
            EXPECT_EQ(c, u' ') << "row " << row << " touched left of column 43";
        }
        for (char16_t c : line.substr(43)) {
            out.push_back(static_cast<char>(c));
        }
        // Trims the padding on the right. On a blank row find_last_not_of returns npos, and npos +
        // 1 wraps to 0, so the result is an empty string.
        return out.substr(0, out.find_last_not_of(' ') + 1);
    }
    bool RecoveryPpiInstalled() {
        VOID *ppi = nullptr;
        return !EFI_ERROR(PeiServicesLocatePpi(&kRecoveryModePpiGuid, 0, nullptr, &ppi));
    }
    // Returns the HOB's data, or an empty vector when there is no such HOB. The size comes from
    // the HOB length, which is rounded up to 8: 24 header bytes + 0x111 = 297 becomes 304, which
    // leaves 280 = 0x118 data bytes.
    std::vector<std::uint8_t> BpmHob() {
        VOID *hob = GetFirstGuidHob(&kBpmHobGuid);
        if (hob == nullptr) {
            return {};
        }
        auto *data = static_cast<std::uint8_t *>(GET_GUID_HOB_DATA(hob));
        return {data, data + GET_GUID_HOB_DATA_SIZE(hob)};
    }
    // True only if 0x84 is the one post code of the whole boot. A second code, or 0x84 sent twice,
    // makes this false as well.
    bool Recovered() { return board.post_codes().codes() == std::vector<std::uint8_t>{0x84}; }

    std::vector<std::uint8_t> image;
};

// The OBB line carries the digest's address in the HOB copy, which differs from run to run.
MATCHER_P(ObbLine, size_alg, "") {
    // Ignores the 11 characters after "OBB. (", where the address is, and compares the rest from
    // position 17. The length test comes first because substr would throw on a shorter line.
    return arg.rfind("OBB. (", 0) == 0 && arg.size() > 17 && arg.substr(17) == std::string(size_alg);
}

TEST_F(BootGuardMachine, VerifiedSha256ReportsBothSuccessLinesToBmcAndScreen) {
    Flash();
    Boot();
    const std::vector<std::uint8_t> bpm = BpmOf(image);
    ASSERT_EQ(bpm.size(), 0x111u);
    EXPECT_THAT(
        BootGuardLines(),
        testing::ElementsAre("Verified boot.\n", "Create HOB for BPM size:0x111\n", "Verified boot.\n",
                             "Get HOB for BPM size:0x118\n", "Instance = 0h.\n", ObbLine("0020h, bh\n"),
                             "FvMain HASH verify PASS.\n", "Boot Guard IBB Verify Success!\n",
                             "Boot Guard Post-IBB Verify Success!\n"));
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{kIbbSuccess, kPostIbbSuccess}));
    // The request as it travels: OEM header, sub-command 0x0F, level 0, the text without terminator.
    const auto requests = bmc().requests_for(0x30, 0x92, 0x0F);
    // An assertion that stops the test, because requests[0] is read next.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].data, ibv_test::Cat({0xE1, 0xB4, 0x00, 0x0F, 0x00}, ibv_test::Bytes(kIbbSuccess)));
    EXPECT_EQ(ScreenAt43(0), "Boot Guard IBB Verify Success!");
    EXPECT_EQ(ScreenAt43(1), "Boot Guard Post-IBB Verify Success!");
    // The HOB holds the manifest in a list of 8-byte multiples: its data runs to the padding's end.
    EXPECT_EQ(BpmHob(), ibv_test::Cat(bpm, std::vector<std::uint8_t>(7, 0)));
    // The mirror image of the recovery case: no post code, the boot mode as it was set, and no
    // recovery PPI.
    EXPECT_TRUE(board.post_codes().codes().empty());
    EXPECT_EQ(GetBootModeHob(), static_cast<EFI_BOOT_MODE>(BOOT_WITH_FULL_CONFIGURATION));
    EXPECT_FALSE(RecoveryPpiInstalled());
    EXPECT_TRUE(platform.debug().assertions().empty());
    // Both runs return EFI_SUCCESS, whatever the verification found.
    ASSERT_EQ(platform.images().results().size(), 2u);
    EXPECT_EQ(platform.images().results()[0].status, EFI_SUCCESS);
    EXPECT_EQ(platform.images().results()[1].name, "BootGuardReportPei (shadow)");
    EXPECT_EQ(platform.images().results()[1].status, EFI_SUCCESS);
}

TEST_F(BootGuardMachine, FvMainChangedAfterSigningEntersRecoveryAndReportsFail) {
    Flash(Tampered());
    Boot();
    // The HOB steps match the passing case; the logs part at the hash comparison. Recovery is
    // entered before the report is made, and the IBB line still says success because only the
    // post-IBB part, FvMain, was changed.
    EXPECT_THAT(
        BootGuardLines(),
        testing::ElementsAre("Verified boot.\n", "Create HOB for BPM size:0x111\n", "Verified boot.\n",
                             "Get HOB for BPM size:0x118\n", "Instance = 0h.\n", ObbLine("0020h, bh\n"),
                             "HASH of FvMain verify fail.\n", "WARNING: FvMain HASH verify FAILURE.\n",
                             "WARNING: Enter Recovery Mode.\n", "WARNING: Invoke Recovery Service.\n",
                             "Boot Guard IBB Verify Success!\n", "Boot Guard Post-IBB Verify Fail!\n"));
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{kIbbSuccess, kPostIbbFail}));
    // Recovery leaves three separate traces: the post code, the boot mode in the HOB and the PPI.
    // Each is checked, since one could be missing without the others.
    EXPECT_TRUE(Recovered());
    EXPECT_EQ(GetBootModeHob(), static_cast<EFI_BOOT_MODE>(BOOT_IN_RECOVERY_MODE));
    EXPECT_TRUE(RecoveryPpiInstalled());
    EXPECT_EQ(ScreenAt43(0), "Boot Guard IBB Verify Success!");
    EXPECT_EQ(ScreenAt43(1), "Boot Guard Post-IBB Verify Fail!");
}

TEST_F(BootGuardMachine, WithoutTheScreenPpiTheBmcStillGetsBothLines) {
    // Has to be set before Boot, which is when the module would look for the screen. The BMC lines
    // must not depend on it, and both rows stay blank.
    platform.console().set_screen_in_pei(false);
    Flash();
    Boot();
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{kIbbSuccess, kPostIbbSuccess}));
    EXPECT_EQ(ScreenAt43(0), "");
    EXPECT_EQ(ScreenAt43(1), "");
}

TEST_F(BootGuardMachine, ABpmCopyCutShortOfItsObbDigestIsAMismatch) {
    Flash();
    // The FIT announces fewer BPM bytes than the manifest has: the ObbHash lies beyond the copy.
    const std::size_t size_field =
        boot_guard_test::FlashOffset(x86_board::flash_layout::kFitBase) + 4 * 16 + 8;
    // Patches the loaded flash, so it has to follow Flash(), which loads a fresh image. The BPM is
    // FIT entry 4, entries are 16 bytes and the size is at byte 8, low byte first: 11 01 (0x111)
    // becomes 80 00 (0x80).
    board.flash().bytes()[size_field] = 0x80;
    board.flash().bytes()[size_field + 1] = 0x00;
    Boot();
    // No padding this time, as 24 + 0x80 = 152 is already a multiple of 8. The ObbHash digest
    // starts at offset 164 of the manifest, past the 128 bytes copied.
    EXPECT_EQ(BpmHob().size(), 0x80u);
    EXPECT_THAT(BootGuardLines(), testing::Contains("HASH of FvMain verify fail.\n"));
    EXPECT_TRUE(Recovered());
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{kIbbSuccess, kPostIbbFail}));
}

// One row per board and manifest: what the module logs last before the report, and the report.
struct Case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    BootGuardProfile profile;
    FlashImageOptions flash;
    EFI_BOOT_MODE boot_mode;
    std::vector<std::string> lines;   // expected to appear in this order (not necessarily adjacent)
    // An empty list also marks a boot where the module does no work, which turns on the extra
    // checks at the end of the test.
    std::vector<std::string> events;  // the BMC's lines
    bool recovery;                    // post code 0x84, boot mode 0x20, recovery PPI
};

// GoogleTest finds this overload by the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// These stay below the line strings and above kCases. Objects in one file are initialized in the
// order they are defined, and each one copies from those before it.
const std::vector<std::string> kSuccess = {kIbbSuccess, kPostIbbSuccess};
const std::vector<std::string> kFail = {kIbbSuccess, kPostIbbFail};

// The two skip rows also tamper with FvMain, so their success report proves that no digest was
// compared. RecoveryBootChecksFvBackup does the same to show that FvBackup is checked instead.
// NoSetType0Element is the odd one: it reports a failure but does not enter recovery. For SHA-384
// the manifest grows from 0x111 to 0x131, the 32 bytes that two digests gain in going from 32 to
// 48 bytes each.
const Case kCases[] = {
    {.name = "Sha1",
     .profile = BootGuardProfile::Verified,
     .flash = Signed(x86_board::kTpmAlgSha1),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"FvMain HASH verify PASS.\n"},
     .events = kSuccess,
     .recovery = false},
    {.name = "Sha384",
     .profile = BootGuardProfile::Verified,
     .flash = Signed(x86_board::kTpmAlgSha384),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Create HOB for BPM size:0x131\n", "FvMain HASH verify PASS.\n"},
     .events = kSuccess,
     .recovery = false},
    {.name = "Sha384Tampered",
     .profile = BootGuardProfile::Verified,
     .flash = Tampered(Signed(x86_board::kTpmAlgSha384)),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"HASH of FvMain verify fail.\n"},
     .events = kFail,
     .recovery = true},
    {.name = "Sha512",
     .profile = BootGuardProfile::Verified,
     .flash = Signed(x86_board::kTpmAlgSha512),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"FvMain HASH verify PASS.\n"},
     .events = kSuccess,
     .recovery = false},
    {.name = "Sm3",
     .profile = BootGuardProfile::Verified,
     .flash = Signed(x86_board::kTpmAlgSm3),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"FvMain HASH verify PASS.\n"},
     .events = kSuccess,
     .recovery = false},
    {.name = "NullAlgorithmSkips",
     .profile = BootGuardProfile::Verified,
     .flash = Tampered(Signed(x86_board::kTpmAlgNull)),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Skip verify POST-IBB/OBB.\n"},
     .events = kSuccess,
     .recovery = false},
    {.name = "ZeroDigestSkips",
     .profile = BootGuardProfile::Verified,
     .flash = Tampered(ZeroDigests()),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Skip verify POST-IBB/OBB.\n"},
     .events = kSuccess,
     .recovery = false},
    {.name = "UnknownAlgorithm",
     .profile = BootGuardProfile::Verified,
     .flash = Signed(0x0099),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Get FIT BPM Entry fail.\n", "WARNING: FvMain HASH verify FAILURE.\n"},
     .events = kFail,
     .recovery = true},
    {.name = "FitCount17",
     .profile = BootGuardProfile::Verified,
     .flash = FitCount(17),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Verified boot.\n", "Verified boot.\n", "WARNING: FvMain HASH verify FAILURE.\n"},
     .events = kFail,
     .recovery = true},
    {.name = "FitCount0",
     .profile = BootGuardProfile::Verified,
     .flash = FitCount(0),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"WARNING: FvMain HASH verify FAILURE.\n"},
     .events = kFail,
     .recovery = true},
    {.name = "NoSetType0Element",
     .profile = BootGuardProfile::Verified,
     .flash = IbbSetType(1),
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Fail to get the instance number of Ibb.\n"},
     .events = kFail,
     .recovery = false},
    {.name = "RecoveryBootChecksFvBackup",
     .profile = BootGuardProfile::Verified,
     .flash = Tampered(),
     .boot_mode = BOOT_IN_RECOVERY_MODE,
     .lines = {"FvBackup HASH verify PASS.\n"},
     .events = kSuccess,
     .recovery = false},
    {.name = "Legacy",
     .profile = BootGuardProfile::Legacy,
     .flash = {},
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Legacy boot.\n"},
     .events = {},
     .recovery = false},
    {.name = "MeasuredOnly",
     .profile = BootGuardProfile::MeasuredOnly,
     .flash = {},
     .boot_mode = BOOT_WITH_FULL_CONFIGURATION,
     .lines = {"Only measured boot.\n"},
     .events = {},
     .recovery = false},
    {.name = "S3Resume",
     .profile = BootGuardProfile::Verified,
     .flash = {},
     .boot_mode = BOOT_ON_S3_RESUME,
     .lines = {"S3.\n"},
     .events = {},
     .recovery = false},
};

class BootGuardCaseTest : public BootGuardMachine, public testing::WithParamInterface<Case> {
  protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
    // used here to choose the fuses.
    BootGuardCaseTest() : BootGuardMachine(GetParam().profile) {}
};

TEST_P(BootGuardCaseTest, LogsReportsAndRecoversAsTheManifestSays) {
    const Case &c = GetParam();
    Flash(c.flash);
    Boot(c.boot_mode);
    // Each expected line needs a log line of its own, so the FitCount17 row, which lists "Verified
    // boot." twice, passes only if both runs logged it.
    EXPECT_THAT(BootGuardLines(), testing::IsSupersetOf(c.lines));
    // Order matters: each expected line after the one before.
    auto lines = BootGuardLines();
    auto at = lines.begin();
    // The search resumes just behind the last match, so a repeated line has to be found a second
    // time. After a miss the position stays at the end, and every later line of the row is
    // reported as missing too.
    for (const std::string &want : c.lines) {
        at = std::find(at, lines.end(), want);
        EXPECT_NE(at, lines.end()) << "missing or out of order: " << want;
        if (at != lines.end()) {
            ++at;
        }
    }
    EXPECT_EQ(EventTexts(), c.events);
    EXPECT_EQ(Recovered(), c.recovery);
    EXPECT_EQ(RecoveryPpiInstalled(), c.recovery);
    // Without recovery the mode must be the one given to Boot. The RecoveryBootChecksFvBackup row
    // therefore ends in recovery mode although its recovery flag is false.
    EXPECT_EQ(GetBootModeHob(), c.recovery ? static_cast<EFI_BOOT_MODE>(BOOT_IN_RECOVERY_MODE) : c.boot_mode);
    if (c.events.empty()) {
        // Nothing done: no HOB, no shadow run, one line.
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_TRUE(BpmHob().empty());
        // A single result means that only the pre-memory run took place; a verified boot has a
        // second one for the shadowed run.
        EXPECT_EQ(platform.images().results().size(), 1u);
        EXPECT_EQ(ScreenAt43(0), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Manifests, BootGuardCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &param) {
                             return std::string(param.param.name);
                         });

// The "FvHash" measurement around the verification, with performance measurement on: closed at
// the verdict (pass or recovery), left open when the check is skipped or has no IBB element.
struct PerfCase {
    const char *name;
    BootGuardProfile profile;
    FlashImageOptions flash;
    // Whether the test turns performance measurement on before the boot.
    bool measuring;
    int records;  // 0 or 1
    // Whether the record was closed. It has no meaning when no record is expected, as the test
    // returns before looking at it.
    bool ended;
};

void PrintTo(const PerfCase &c, std::ostream *os) {
    *os << c.name;
}

// The last two rows reach zero records in different ways: in MeasurementOff the check runs but
// nothing is recorded, and in MeasuredOnlyBootVerifiesNothing recording is on but there is no
// check to record.
const PerfCase kPerfCases[] = {
    {.name = "Pass",
     .profile = BootGuardProfile::Verified,
     .flash = {},
     .measuring = true,
     .records = 1,
     .ended = true},
    {.name = "MismatchRecovers",
     .profile = BootGuardProfile::Verified,
     .flash = Tampered(),
     .measuring = true,
     .records = 1,
     .ended = true},
    {.name = "MissingHobRecovers",
     .profile = BootGuardProfile::Verified,
     .flash = FitCount(17),
     .measuring = true,
     .records = 1,
     .ended = true},
    {.name = "UnknownAlgorithmRecovers",
     .profile = BootGuardProfile::Verified,
     .flash = Signed(0x0099),
     .measuring = true,
     .records = 1,
     .ended = true},
    {.name = "SkippedDigestLeavesItOpen",
     .profile = BootGuardProfile::Verified,
     .flash = ZeroDigests(),
     .measuring = true,
     .records = 1,
     .ended = false},
    {.name = "NoSetType0ElementLeavesItOpen",
     .profile = BootGuardProfile::Verified,
     .flash = IbbSetType(1),
     .measuring = true,
     .records = 1,
     .ended = false},
    {.name = "MeasurementOff",
     .profile = BootGuardProfile::Verified,
     .flash = {},
     .measuring = false,
     .records = 0,
     .ended = false},
    {.name = "MeasuredOnlyBootVerifiesNothing",
     .profile = BootGuardProfile::MeasuredOnly,
     .flash = {},
     .measuring = true,
     .records = 0,
     .ended = false},
};

class BootGuardPerfTest : public BootGuardMachine, public testing::WithParamInterface<PerfCase> {
  protected:
    BootGuardPerfTest() : BootGuardMachine(GetParam().profile) {}
};

TEST_P(BootGuardPerfTest, FvHashRecordSpansTheVerification) {
    const PerfCase &c = GetParam();
    if (c.measuring) {
        // Declared before Boot so that the module's performance calls see the enabled bit. When
        // the case does not measure, the PCD is left as the machine has it.
        platform.pcd().declare(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask,
                               uefi_host::PcdType::U8, PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED);
    }
    Flash(c.flash);
    Boot();
    const auto records = platform.performance().records();
    // Stops the test on a wrong count, since records[0] is read below.
    ASSERT_EQ(records.size(), static_cast<std::size_t>(c.records));
    if (c.records == 0) {
        return;
    }
    // The record is known by its token alone; the handle is null and the module name is empty.
    EXPECT_EQ(records[0].handle, nullptr);
    EXPECT_EQ(records[0].token, "FvHash");
    EXPECT_EQ(records[0].module, "");
    EXPECT_EQ(records[0].ended, c.ended);
    if (c.ended) {
        EXPECT_GE(records[0].end, records[0].start);
    } else {
        // A record that was started but not closed still has 0 as its end, so subtracting its
        // start would give no usable duration.
        EXPECT_EQ(records[0].end, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Measurements, BootGuardPerfTest, testing::ValuesIn(kPerfCases),
                         [](const testing::TestParamInfo<PerfCase> &param) {
                             return std::string(param.param.name);
                         });

// Reading FvMain out of flash takes time; the "FvHash" record, ended at the verdict, spans it.
TEST_F(BootGuardMachine, FvHashRecordCoversTheFlashRead) {
    platform.pcd().declare(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask,
                           uefi_host::PcdType::U8, PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED);
    Flash();
    constexpr vclock::Nanos kPerUnit = 100 * vclock::kUs;
    // Makes each unit read from flash cost 100 microseconds of the machine's clock, so that the
    // read shows up in the record. It has to be set before Boot.
    board.flash().set_read_time(kPerUnit);
    Boot();
    // Makes sure the check reached its verdict; otherwise the record would be missing or open and
    // the times below would mean nothing.
    ASSERT_THAT(BootGuardLines(), testing::Contains("FvMain HASH verify PASS.\n"));
    const auto records = platform.performance().records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].ended);
    // The least time that reading FvMain once can take: the number of whole units in the volume
    // times the cost of one.
    const vclock::Nanos read_time =
        x86_board::flash_layout::kFvMainSize / x86_board::Flash::kReadTimeUnit * kPerUnit;
    // Record times are in counter ticks, so nanoseconds are multiplied by the frequency and
    // divided by the nanoseconds in a second. At 1 GHz, for example, 100,000 ns are 100,000 ticks.
    const std::uint64_t read_ticks = read_time * platform.tsc_frequency() / vclock::kSec;
    // A lower bound and not an exact value, because the record also covers whatever else happens
    // between start and verdict.
    EXPECT_GE(records[0].end - records[0].start, read_ticks);
}

TEST_F(BootGuardMachine, SkippedDigestHashesNothing) {
    Flash(Signed(x86_board::kTpmAlgNull));
    Boot();
    // The FIT and the BPM are read; FvMain (0x961000 bytes) is not.
    EXPECT_LT(board.flash().reads(), 1000u);
}

}  // namespace
