// OEM IPMI library, SMM build: the SMM protocol transport.
#include <Library/OemIpmiLib.h>

#include <ibv_test/machine.h>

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

TEST_F(OemIpmiSmmTest, WithoutBmcTheProtocolIsMissing) {
    platform.attach_bmc(nullptr);
    Enter(uefi_host::Phase::Smm);
    EXPECT_EQ(IpmiLibReportShutdownToBMC(), EFI_NOT_FOUND);
}

}  // namespace
