// ZelPreInit booted as an image: identity PCDs, version text, boot type and the request to the BMC.
#include <Library/KernelConfigLib.h>
#include <ibv_test/machine.h>

#include <optional>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

// Runs the pre-init image through PEI on a simulated board and checks what it leaves behind: PCD
// values, debug lines, the module status and the boot type request at the BMC. A test first
// arranges the board, the Setup variable and the version text, then calls Boot(), and only then
// reads results, since the module takes its inputs while PEI runs. The boot type flows from one
// Setup byte to a PCD unchanged, and to the BMC reduced by one when the jumper is set.
constexpr std::size_t kSetupSize = 1141;
constexpr std::size_t kBootTypeByte = 121;
constexpr UINTN kBiosIdPcd = 0x10001002;
constexpr UINTN kBoardGroupPcd = 0x10001003;
constexpr UINTN kSecondaryGroupPcd = 0x10000004;
constexpr UINTN kBootTypePcd = 0x10001005;
constexpr UINTN kDebugSwitchPcd = 0x10001006;

class PreInitTest : public ibv_test::MachineTest {
  protected:
    explicit PreInitTest(x86_board::BoardConfig config = {.bios_id = 0x07, .default_settings_jumper = true})
        : MachineTest(config) {
        // The module returns success only with this text present; removing entry 2 turns its
        // status into EFI_NOT_FOUND.
        platform.firmware_versions().set(2, u"ZX1.02.03");
    }

    void PutSetup(std::optional<std::uint8_t> boot_type, std::size_t size = kSetupSize) {
        // The filler makes a read at a wrong offset show up as 0x5A instead of a plausible boot
        // type.
        Bytes_t setup(size, 0x5A);
        // A size above 121 is required whenever a boot type is given, because the index below
        // isn't checked.
        if (boot_type) {
            setup[kBootTypeByte] = *boot_type;
        }
        platform.variables().put(u"Setup", gSetupVariableGuid, 7, setup);
    }

    EFI_STATUS Boot() {
        // The image has to be registered before run_pei, which is what dispatches it.
        platform.images().add(ZEL_PRE_INIT_IMAGE, uefi_host::ImageType::Peim);
        platform.power_on();
        platform.run_pei();
        EXPECT_EQ(platform.images().results().size(), 1u);
        // EXPECT doesn't stop the function, so the empty case is handled here before back() is
        // used.
        return platform.images().results().empty() ? EFI_NOT_STARTED
                                                   : platform.images().results().back().status;
    }

    std::uint64_t Pcd(UINTN token) { return platform.pcd().value(x86_board::kZelPlatformTokenSpace, token); }
    std::vector<Bytes_t> BootTypeRequests() {
        std::vector<Bytes_t> out;
        // Filtering on selector 0x35 keeps other 0x93 requests, such as board type queries with
        // 0x27, out of the result.
        for (const auto &r : board.bmc().requests_for(0x30, 0x93, 0x35)) {
            out.push_back(r.data);
        }
        return out;
    }
    // Debug lines of the module itself (the board library's card queries log too).
    std::vector<std::string> OwnLines() {
        std::vector<std::string> out;
        for (const auto &t : platform.debug().texts()) {
            // rfind with position 0 is a prefix test; the other texts may stand anywhere in the
            // line.
            if (t.rfind("BiosID", 0) == 0 || t.find("Board Group") != std::string::npos ||
                t.find("BMC Debug") != std::string::npos || t.find("BiosVersion") != std::string::npos ||
                t.find("BootType") != std::string::npos || t.find("Bios Version") != std::string::npos) {
                out.push_back(t);
            }
        }
        return out;
    }
};

TEST_F(PreInitTest, BiosId7WithJumperPublishesIdentityAndTellsTheBmcTheBootType) {
    PutSetup(0x00);
    EXPECT_EQ(Boot(), EFI_SUCCESS);

    EXPECT_EQ(Pcd(kBiosIdPcd), 0x0007u);
    EXPECT_EQ(Pcd(kBoardGroupPcd), 1u);
    EXPECT_EQ(Pcd(kSecondaryGroupPcd), 0xFFu);
    EXPECT_EQ(Pcd(kDebugSwitchPcd), 0u);
    EXPECT_EQ(Pcd(kBootTypePcd), 0u);
    // The last byte is the boot type minus one in eight bits, so 0x00 becomes 0xFF while the PCD
    // keeps 0.
    const Bytes_t expected = {0xE1, 0xB4, 0x00, 0x35, 0x52, 0x00, 0x01, 0x00, 0x00, 0x00,
                              0xFF, 0xFF, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x01, 0xFF};
    EXPECT_EQ(BootTypeRequests(), std::vector<Bytes_t>{expected});
    EXPECT_EQ(OwnLines(),
              (std::vector<std::string>{"BiosID:0x0007\n", "\nBMC Debug Main Switch : Default Debug Level\n",
                                        "BiosVersion: ZX1.02.03\n", "BootType:0x00 \n\n"}));
}

struct BootTypeCase {
    const char *name;
    std::optional<std::uint8_t> setup_boot_type;  // nullopt: no Setup variable
    std::size_t setup_size;
    bool jumper;
    std::uint8_t pcd;
    // An empty value means that no request may reach the BMC.
    std::optional<std::uint8_t> sent;
};

class BootTypeTest : public PreInitTest, public ::testing::WithParamInterface<BootTypeCase> {
  protected:
    // The jumper must be known when the base class builds the board, so the parameter is read in
    // the constructor; GoogleTest sets it before creating the fixture.
    BootTypeTest()
        : PreInitTest(x86_board::BoardConfig{.bios_id = 0x07, .default_settings_jumper = GetParam().jumper}) {
    }
};

TEST_P(BootTypeTest, PcdAlwaysWrittenRequestOnlyWithTheJumper) {
    const BootTypeCase &c = GetParam();
    if (c.setup_boot_type) {
        PutSetup(c.setup_boot_type, c.setup_size);
    }
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Pcd(kBootTypePcd), c.pcd);
    auto requests = BootTypeRequests();
    if (!c.sent) {
        EXPECT_TRUE(requests.empty());
        return;
    }
    // These two assertions guard the indexing of byte 19 below.
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].size(), 20u);
    EXPECT_EQ(requests[0][19], *c.sent);
}

// In the 200-byte case the byte at offset 121 exists and holds 3, yet the result is 2, as with no
// variable: a short Setup is rejected whole. With the jumper, 3 sends 2 and the fallback 2 sends
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootTypeTest,
    ::testing::Values(BootTypeCase{"ZeroWrapsTo0xFF", 0x00, kSetupSize, true, 0x00, 0xFF},
                      BootTypeCase{"ThreeSendsTwo", 0x03, kSetupSize, true, 0x03, 0x02},
                      BootTypeCase{"NoSetupCountsAsTwo", std::nullopt, 0, true, 0x02, 0x01},
                      BootTypeCase{"SetupShorterThanTheKernelConfig", 0x03, 200, true, 0x02, 0x01},
                      BootTypeCase{"NoJumperSendsNothing", 0x03, kSetupSize, false, 0x03, std::nullopt}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(PreInitTest, UnknownBoardGroupStillWrites0xFF) {
    board.set_bios_id(0x11);
    PutSetup(0x01);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Pcd(kBiosIdPcd), 0x0011u);
    // An ID without a group still gets a defined value, 0xFF, and the module succeeds.
    EXPECT_EQ(Pcd(kBoardGroupPcd), 0xFFu);
    EXPECT_TRUE(Logged("Can't find Board Group\n"));
}

TEST_F(PreInitTest, MissingVersionTextIsTheModuleStatusButTheBootTypeIsStillSent) {
    platform.firmware_versions().remove(2);
    PutSetup(0x01);
    // The lookup error becomes the module's status, but it must not cut the run short: the ID PCD
    // and the request are checked below.
    EXPECT_EQ(Boot(), EFI_NOT_FOUND);
    EXPECT_TRUE(Logged("[PreInitPeim] "));
    EXPECT_TRUE(Logged("Cannot Get Bios Version String :Not Found"));
    EXPECT_EQ(Pcd(kBiosIdPcd), 0x0007u);
    EXPECT_EQ(BootTypeRequests().size(), 1u);
}

TEST_F(PreInitTest, FailedBootTypeRequestIsOnlyLogged) {
    PutSetup(0x01);
    bmc().fail_next(0x30, 0x93, 0x35, 100);
    // Unlike the missing version text, a failed request doesn't change the module's status.
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(Logged("Ipmi send BootType to Bmc Fail : "));
}

class DebugSwitchTest : public PreInitTest {
  protected:
    DebugSwitchTest() : PreInitTest(x86_board::BoardConfig{.bios_id = 0x07, .bmc_debug_switch = true}) {}
};

TEST_F(DebugSwitchTest, SwitchLowForcesDebugPrint) {
    PutSetup(0x01);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    // The fixture's usual board leaves this PCD at 0, so 1 comes from the switch setting.
    EXPECT_EQ(Pcd(kDebugSwitchPcd), 1u);
    EXPECT_TRUE(Logged("BMC Debug Main Switch : Force BIOS Print Debug\n"));
}

}  // namespace
