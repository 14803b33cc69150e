// WDAT removal by the two power-management bytes, through the ACPI table and SDT protocols.
#include "setup_storages.h"

#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiTable.h>
#include <ibv_test/machine.h>
#include <uefi_host/acpi_tables.h>

#include <cstring>

namespace {

// Installs three small ACPI tables from a stand-alone DXE entry, runs the OEM driver after it, and
// checks which signatures are left in the table store. Setup bytes go into the variable store
// before Boot; Boot then passes its choice about WDAT to the entry through a global and returns
// the driver's status. The tables carry just a signature and a length over zeros, which is all
// that these cases look at.
std::vector<std::uint8_t> Table(const char *signature, std::size_t length) {
    std::vector<std::uint8_t> t(length, 0);
    std::memcpy(t.data(), signature, 4);
    // The ACPI length field is 32 bits, little-endian, at offset 4; writing its low byte alone
    // limits a table to 255 bytes. The 44 used here fits.
    t[4] = static_cast<std::uint8_t>(length);
    return t;
}

// An image entry point has a fixed signature with no room for a test argument, so the choice
// travels through this global. Boot sets it on each run, which keeps one test's value from
// reaching the next.
bool gInstallWdat = true;

// The board's ACPI tables, installed before the OEM drivers run.
EFI_STATUS EFIAPI InstallBoardTables(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
    EFI_ACPI_TABLE_PROTOCOL *acpi = nullptr;
    if (EFI_ERROR(
            gBS->LocateProtocol(&gEfiAcpiTableProtocolGuid, nullptr, reinterpret_cast<void **>(&acpi)))) {
        return EFI_NOT_FOUND;
    }
    std::vector<const char *> signatures = {"APIC", "WDAT", "SSDT"};
    for (const char *sig : signatures) {
        if (!gInstallWdat && std::strcmp(sig, "WDAT") == 0) {
            continue;
        }
        // 44 bytes are the 36-byte ACPI table header and 8 bytes of body.
        auto t = Table(sig, 44);
        UINTN key = 0;
        acpi->InstallAcpiTable(acpi, t.data(), t.size(), &key);
    }
    return EFI_SUCCESS;
}

class ZelUpdateAcpiTableTest : public ibv_test::MachineTest {
  protected:
    EFI_STATUS Boot(bool with_wdat = true) {
        gInstallWdat = with_wdat;
        store.attach(platform);
        // Added ahead of the OEM driver so that the tables exist by the time it looks for WDAT.
        platform.images().add_dxe_entry(InstallBoardTables, "BoardAcpiTables");
        platform.images().add(ZEL_UPDATE_ACPI_TABLE_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        // The driver was added last, so the last result is its own and not that of the board's
        // table entry.
        return platform.images().results().back().status;
    }
    std::vector<std::string> Signatures() const {
        std::vector<std::string> out;
        for (const auto &t : store.tables()) {
            out.push_back(t.signature);
        }
        return out;
    }
    uefi_host::AcpiTableStore store;
};

struct WdatCase {
    const char *name;
    std::uint8_t byte469;
    std::uint8_t byte470;
    std::vector<std::string> tables;
    const char *line;
};

class WdatCases : public ZelUpdateAcpiTableTest, public ::testing::WithParamInterface<WdatCase> {};

TEST_P(WdatCases, WdatStaysOnlyWhileBothBytesAreZero) {
    const WdatCase &c = GetParam();
    // The bytes land at combined offsets 8790 + 469 = 9259 and 9260.
    ibv_test::PutSetupStorages(
        platform, {{ibv_test::kPmOffset + 469, c.byte469}, {ibv_test::kPmOffset + 470, c.byte470}});
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Signatures(), c.tables);
    EXPECT_TRUE(Logged(c.line)) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WdatCases,
    ::testing::Values(
        WdatCase{"BothZeroKeeps", 0, 0, {"APIC", "WDAT", "SSDT"}, "\nDEMT not supported!\n"},
        WdatCase{"SecondSetRemoves", 0, 1, {"APIC", "SSDT"}, "UninstallAcpiTable WDAT Status = Success!!\n"},
        WdatCase{"FirstSetRemoves", 1, 0, {"APIC", "SSDT"}, "UninstallAcpiTable WDAT Status = Success!!\n"}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// Removal is requested by the second byte, but there is nothing to remove: the driver reports that
// and leaves the other tables alone.
TEST_F(ZelUpdateAcpiTableTest, NoWdatInstalledIsNotFound) {
    ibv_test::PutSetupStorages(platform, {{ibv_test::kPmOffset + 470, 1}});
    EXPECT_EQ(Boot(false), EFI_NOT_FOUND);
    EXPECT_TRUE(Logged("ZelDeleteAcpiTable: WDAT not found.\n"));
    EXPECT_EQ(Signatures(), (std::vector<std::string>{"APIC", "SSDT"}));
}

// No storages are put here, so reading the setup data fails, and that must not be taken as a
// request to remove WDAT.
TEST_F(ZelUpdateAcpiTableTest, UnreadableSetupKeepsWdatAndFails) {
    EXPECT_EQ(Boot(), EFI_NOT_FOUND);
    EXPECT_TRUE(Logged("\nGetOptionData SOCKET_POWERMANAGEMENT_CONFIGURATION_NAME Failed!!\n"));
    EXPECT_EQ(Signatures(), (std::vector<std::string>{"APIC", "WDAT", "SSDT"}));
}

// Uses a bare platform instead of the fixture, so no table store is attached.
TEST(ZelUpdateAcpiTableAlone, NoAcpiTableProtocolAborts) {
    uefi_host::Platform platform;
    platform.images().add(ZEL_UPDATE_ACPI_TABLE_IMAGE, uefi_host::ImageType::DxeDriver);
    platform.boot();
    EXPECT_EQ(platform.images().results().back().status, EFI_ABORTED);
}

}  // namespace
