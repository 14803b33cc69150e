// Boot Guard lines from PEI.
#include <Library/BmcEventLogLib.h>
#include <Library/DebugLib.h>

#include <ibv_test/machine.h>

namespace {

// Checks, on a machine already in PEI, which Boot Guard line and level reach the BMC, and what
// goes to the debug log when the line is null or sending fails.
class BootGuardLogTest : public ibv_test::MachineTest {
  protected:
    void SetUp() override { Enter(uefi_host::Phase::Pei); }
};

TEST_F(BootGuardLogTest, SendsTheFixedLineAtLevelZero) {
    BootGuardReportLogToBmc(BOOT_GUARD_POST_IBB_VERIFY_FAIL);
    ASSERT_EQ(bmc().event_lines().size(), 1u);
    const auto &line = bmc().event_lines()[0];
    EXPECT_EQ(std::string(line.raw.begin(), line.raw.end()),
              "BIOS,Boot Guard Post-IBB Verify Fail!,EvtCode:21700BE1");
    EXPECT_EQ(line.level, 0);
}

TEST_F(BootGuardLogTest, NullLineAndSendFailureAreLogged) {
    BootGuardReportLogToBmc(nullptr);
    EXPECT_TRUE(Logged("[BootGuardReportLogToBmc] FormatStr is Null.\n"));
    EXPECT_TRUE(bmc().requests().empty());

    bmc().fail_next(0x30, 0x92, 0x0F, 3, EFI_TIMEOUT);
    BootGuardReportLogToBmc(BOOT_GUARD_IBB_VERIFY_SUCCESS);
    // One line used up all three queued timeouts, so a failed send is tried three times in all
    // before the failure is logged.
    EXPECT_EQ(bmc().requests().size(), 3u);
    ASSERT_FALSE(platform.debug().log().empty());
    EXPECT_EQ(platform.debug().log().back().level, DEBUG_OEM);
    EXPECT_EQ(platform.debug().log().back().text, "BootGuardReportLogToBmc Failed Time out\n");
}

}  // namespace
