// Disk swap: the setup choice and the CPLD's last reset decide PcdDiskSwap and PcdBootOSFail.
#include "setup_storages.h"

#include <ZelPlatformPcd.h>
#include <ibv_test/machine.h>

#include <optional>

namespace {

// Boots the SSD check driver on a modelled machine and compares two PCDs, the CPLD registers read
// and the debug lines with a table of cases. Setup storages and CPLD registers have to be in place
// before Boot, since the driver reads them while DXE runs. Results are then read back through the
// PCD database, the register log and the debug log, so a case checks what was decided and also
// which registers were consulted.
constexpr std::size_t kDiskSwap = 11217;

class ZelSsdCheckTest : public ibv_test::MachineTest {
  protected:
    // The ASSERT leaves this helper alone, so a test calling it carries on with its own checks
    // after a failed boot.
    void Boot() {
        platform.images().add(ZEL_SSD_CHECK_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        ASSERT_EQ(platform.images().results().at(0).status, EFI_SUCCESS);
    }
    bool Pcd(UINTN token) { return platform.pcd().value(x86_board::kZelPlatformTokenSpace, token) != 0; }
    // Keeps the reads in the order they happened, so comparing with a list also proves that no
    // further register was read.
    std::vector<std::uint16_t> CpldReads() {
        std::vector<std::uint16_t> out;
        for (const auto &a : board.cpld().reg_log()) {
            if (!a.is_write) {
                out.push_back(a.reg);
            }
        }
        return out;
    }
};

struct SsdCase {
    const char *name;
    // No value and zero are different inputs, a missing variable against a stored byte, though
    // both are expected to count as off.
    std::optional<std::uint8_t> disk_swap;  // none: no setup storages at all
    std::uint8_t reason;
    std::uint8_t type;
    bool boot_os_fail;
    std::vector<std::uint16_t> cpld_reads;
};

class ZelSsdCheckCases : public ZelSsdCheckTest, public ::testing::WithParamInterface<SsdCase> {};

TEST_P(ZelSsdCheckCases, PublishesDiskSwapAndTheBootFailure) {
    const SsdCase &c = GetParam();
    if (c.disk_swap) {
        ibv_test::PutSetupStorages(platform, {{kDiskSwap, *c.disk_swap}});
    }
    board.cpld().set(0x18, c.reason);
    board.cpld().set(0x28, c.type);
    Boot();
    EXPECT_EQ(Pcd(0x10002002), c.disk_swap.value_or(0) != 0);
    EXPECT_EQ(Pcd(0x10002001), c.boot_os_fail);
    EXPECT_EQ(CpldReads(), c.cpld_reads);
    EXPECT_EQ(Logged("DiskSwap Set PcdBootOSFail\n"), c.boot_os_fail);
}

// Bits 3:2 of the type decide: 0x0B is 1011b and gives 2, a failure; 0x04 gives 1 and 0x0C gives
// 3, neither of which is. With reason 3 the type register 0x28 is not even read.
INSTANTIATE_TEST_SUITE_P(Table, ZelSsdCheckCases,
                         ::testing::Values(SsdCase{"Reason2Type0B", 1, 2, 0x0B, true, {0x18, 0x28}},
                                           SsdCase{"Reason2Type04", 1, 2, 0x04, false, {0x18, 0x28}},
                                           // Bits 3:2 equal to 3, not 2: bit 3 alone is not the failure.
                                           SsdCase{"Reason2Type0C", 1, 2, 0x0C, false, {0x18, 0x28}},
                                           SsdCase{"Reason2Type08", 1, 2, 0x08, true, {0x18, 0x28}},
                                           SsdCase{"Reason3SkipsTheType", 1, 3, 0x08, false, {0x18}},
                                           SsdCase{"SwapOffReadsNothing", 0, 2, 0x08, false, {}},
                                           SsdCase{"NoSetupCountsAsOff", std::nullopt, 2, 0x08, false, {}}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// The values are logged in hex without padding, so type 0x0B shows as "b".
TEST_F(ZelSsdCheckTest, LogsTheRegistersItReadsAndLeavesAHandlerAtReadyToBootBefore) {
    ibv_test::PutSetupStorages(platform, {{kDiskSwap, 1}});
    board.cpld().set(0x18, 2);
    board.cpld().set(0x28, 0x0B);
    Boot();
    std::vector<std::string> expected = {"DiskSwap En CPLD_LAST_1ST_RESET_REASON_REG:2\n",
                                         "DiskSwap En CPLD_LAST_1ST_RESET_TYPE_REG:b\n",
                                         "DiskSwap Set PcdBootOSFail\n"};
    EXPECT_EQ(platform.debug().texts(), expected);
    platform.run_smm();
    platform.ready_to_boot();  // its checkpoint handler runs and changes nothing
    EXPECT_TRUE(Pcd(0x10002001));
}

}  // namespace
