// OEM IPMI library, PEI build: the builders only PEI carries and the PPI transport.
#include <Library/OemIpmiLib.h>
#include <Library/PeiServicesLib.h>
#include <Ppi/IpmiBmcFeature.h>

#include <ibv_test/machine.h>

#include <vector>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

// Calls the library's PEI functions against a simulated BMC and checks three things: the returned
// status, the bytes the BMC recorded and the caller's output buffer. SetUp enters the PEI phase
// before each test body, so the calls run as they would in a PEI module. Bad answers are scripted
// on the BMC before the call. The recovery status test takes another path: it installs its own PPI
// and records what the library passes through it.
class OemIpmiPeiTest : public ibv_test::MachineTest {
  protected:
    void SetUp() override { Enter(uefi_host::Phase::Pei); }
};

TEST_F(OemIpmiPeiTest, BoardTypeQueryAndItsAnswer) {
    bmc().set_board_type(3, 0x11);
    UINT8 type = 0;
    EXPECT_EQ(IpmiLibGetBoardType(3, &type), EFI_SUCCESS);
    EXPECT_EQ(type, 0x11);
    ASSERT_EQ(bmc().requests().size(), 1u);
    EXPECT_EQ(bmc().requests()[0].cmd, 0x93);
    // The fourth byte, 0x27, is the selector that answer_with matches below, and the sixth is the
    // index asked for, here 3.
    EXPECT_EQ(bmc().requests()[0].data, (Bytes_t{0xE1, 0xB4, 0x00, 0x27, 0x58, 0x03, 0x06, 0x00, 0x02}));
    EXPECT_EQ(IpmiLibGetBoardType(3, nullptr), EFI_INVALID_PARAMETER);
}

struct BadAnswer {
    const char *name;
    std::uint8_t cc;
    Bytes_t data;
};

class BoardTypeBadAnswerTest : public OemIpmiPeiTest, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(BoardTypeBadAnswerTest, IsADeviceErrorAndLeavesTheTypeAlone) {
    // The reply is scripted for selector 0x27, the one the board type query carries.
    bmc().answer_with(0x30, 0x93, 0x27, GetParam().cc, 1, GetParam().data);
    // 0x5A differs from the 0x11 in the first scripted answer, so a write to the output on the
    // error path would show.
    UINT8 type = 0x5A;
    EXPECT_EQ(IpmiLibGetBoardType(0, &type), EFI_DEVICE_ERROR);
    EXPECT_EQ(type, 0x5A);
}

// The first case has all five bytes and fails on its completion code alone; the second has code 0
// but stops before the type byte.
INSTANTIATE_TEST_SUITE_P(Answers, BoardTypeBadAnswerTest,
                         ::testing::Values(BadAnswer{"CompletionCode", 0xCB, {0xE1, 0xB4, 0x00, 0x58, 0x11}},
                                           BadAnswer{"ShortAnswer", 0x00, {0xE1, 0xB4, 0x00, 0x58}},
                                           BadAnswer{"CodeOnly", 0xC1, {}}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(OemIpmiPeiTest, BootTypeGoesOutAsTheTwentyByteParameterRequest) {
    EXPECT_EQ(IpmiLibSetShowBootModeToBMC(3), EFI_SUCCESS);
    ASSERT_EQ(bmc().requests().size(), 1u);
    EXPECT_EQ(bmc().requests()[0].cmd, 0x93);
    // The last byte is the argument unchanged: 3 goes out as 0x03.
    EXPECT_EQ(bmc().requests()[0].data,
              (Bytes_t{0xE1, 0xB4, 0x00, 0x35, 0x52, 0x00, 0x01, 0x00, 0x00, 0x00,
                       0xFF, 0xFF, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x01, 0x03}));
    EXPECT_EQ(bmc().boot_type(), 3);

    bmc().fail_next(0x30, 0x93, 0x35, 1, EFI_TIMEOUT);
    EXPECT_EQ(IpmiLibSetShowBootModeToBMC(4), EFI_TIMEOUT);
    EXPECT_TRUE(Logged(
        "--Funname:[IpmiLibSetShowBootModeToBMC] SetShowBootModeToBMC failed. Status = Time out.\r\n"));
}

TEST_F(OemIpmiPeiTest, BootOptionQueryFollowsTheFeatureSwitch) {
    bmc().set_recovery_requested(true);
    UINT8 response[2] = {};
    EXPECT_EQ(IpmiLibGetBmcBootOption(response), EFI_SUCCESS);
    ASSERT_EQ(bmc().requests().size(), 1u);
    EXPECT_EQ(bmc().requests()[0].netfn, 0x3E);
    EXPECT_EQ(bmc().requests()[0].cmd, 0xC0);
    EXPECT_EQ(bmc().requests()[0].data, (Bytes_t{0x08, 0x16}));
    // The recovery request comes back in bit 0 of the second response byte.
    EXPECT_EQ(response[1] & 1, 1);

    bmc().answer_with(0x3E, 0xC0, -1, 0xD5, 1);
    EXPECT_EQ(IpmiLibGetBmcBootOption(response), EFI_DEVICE_ERROR);
    EXPECT_EQ(IpmiLibGetBmcBootOption(nullptr), EFI_INVALID_PARAMETER);

    // Emptying the log first lets the check below prove that the switched-off query sends nothing.
    bmc().clear_requests();
    platform.pcd().set(gIpmiFeatureTokenSpaceGuid, IPMI_FEATURE_PCD_BOOT_OPTION_QUERY, 0);
    EXPECT_EQ(IpmiLibGetBmcBootOption(response), EFI_UNSUPPORTED);
    EXPECT_TRUE(bmc().requests().empty());
}

TEST_F(OemIpmiPeiTest, SetupChangeUsesThePpi) {
    // 8 is the character count of "BIOS,pei" without its terminator.
    EXPECT_EQ(IpmiLibReportSetupChange("BIOS,pei", 8, 0), EFI_SUCCESS);
    ASSERT_EQ(bmc().event_lines().size(), 1u);
    EXPECT_EQ(bmc().event_lines()[0].text, "BIOS,pei");
}

struct FeatureCall {
    UINT8 a = 0;
    UINT8 b = 0;
    int calls = 0;
};
// Global because the PPI member is a plain function pointer, which can't carry test state.
FeatureCall g_feature_call;

EFI_STATUS EFIAPI FakeSetRecoveryStatus(IN IPMI_BMC_FEATURE_PPI *, IN UINT8 A, IN UINT8 B,
                                        OUT UINT8 *Result) {
    g_feature_call = {A, B, g_feature_call.calls + 1};
    *Result = 0;
    return EFI_SUCCESS;
}

TEST_F(OemIpmiPeiTest, RecoveryStatusGoesThroughTheFeaturePpi) {
    EXPECT_EQ(IpmiBmcFeatureLibSetRecoveryStatus(1, 2), EFI_NOT_FOUND);
    EXPECT_TRUE(Logged("[PeiIpmiBmcFeatureLib]IpmiBmcFeatureLibSetRecoveryStatus Locate PPI Not Found\n"));

    // Both objects are static because PEI's PPI list refers to descriptors by address, which must
    // stay valid after the install call.
    static IPMI_BMC_FEATURE_PPI feature = {FakeSetRecoveryStatus};
    static EFI_PEI_PPI_DESCRIPTOR desc = {EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                          &gIpmiBmcFeaturePpiGuid, &feature};
    ASSERT_EQ(PeiServicesInstallPpi(&desc), EFI_SUCCESS);
    // The same call failed before the install, so a missed lookup must not be remembered.
    EXPECT_EQ(IpmiBmcFeatureLibSetRecoveryStatus(1, 2), EFI_SUCCESS);
    EXPECT_EQ(g_feature_call.calls, 1);
    EXPECT_EQ(g_feature_call.a, 1);
    EXPECT_EQ(g_feature_call.b, 2);
    EXPECT_TRUE(Logged("[PeiIpmiBmcFeatureLib]IpmiBmcFeatureLibSetRecoveryStatus Success\n"));
}

}  // namespace
