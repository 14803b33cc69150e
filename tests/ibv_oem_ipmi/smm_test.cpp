// OEM IPMI library, SMM build: the SMM protocol transport.
#include <Library/OemIpmiLib.h>

#include <ibv_test/machine.h>
#include <own_process/own_process.h>

namespace {

class OemIpmiSmmTest : public ibv_test::MachineTest {};

TEST_F(OemIpmiSmmTest, BbuLineGoesThroughTheSmmProtocol) {
    Enter(uefi_host::Phase::Smm);
    EXPECT_EQ(IpmiLibSendBbuOperationLog("RAM Backup is disabled\n"), EFI_SUCCESS);
    ASSERT_EQ(bmc().event_lines().size(), 1u);
    EXPECT_EQ(bmc().event_lines()[0].level, 1);
    EXPECT_EQ(bmc().event_lines()[0].text, "BIOS,[BBU]RAM Backup is disabled\n,");
    EXPECT_EQ(IpmiLibReportShutdownToBMC(), EFI_SUCCESS);
    EXPECT_EQ(bmc().shutdown_requests(), 1u);
}

// The transport keeps the protocol it found for its module's life; this test binary is that module,
// so the lookup runs in a process of its own, as in a module loaded afresh.
TEST_F(OemIpmiSmmTest, WithoutBmcTheProtocolIsMissing) {
    own_process::InOwnProcess([&] {
        platform.attach_bmc(nullptr);
        Enter(uefi_host::Phase::Smm);
        EXPECT_EQ(IpmiLibReportShutdownToBMC(), EFI_NOT_FOUND);
    });
}

}  // namespace
