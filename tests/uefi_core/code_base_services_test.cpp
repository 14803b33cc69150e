// Services of the BIOS code base and the reference code in DXE: checkpoints, the setup library and
// the boot manager's boot-option records.
#include <Library/H2OCpLib.h>
#include <Library/SetupLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/H2OBdsBootOptionRecord.h>
#include <Protocol/SystemInformation.h>
#include <uefi_host/platform.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs each test against its own simulated platform already in DXE. Tests fill state through the
// platform object (variables, boot options, system information) and read it back through the
// library calls or through protocols located with gBS, so both paths must reach the same data.
class CodeBaseServicesTest : public ::testing::Test {
  protected:
    void SetUp() override { platform.enter_phase(uefi_host::Phase::Dxe); }

    // Writes every setup storage at its full size by default, since the default skip matches no
    // index. With skip alone that storage is not written, though a copy put earlier stays; with
    // short_by as well it is written that many bytes short. short_by must not exceed the storage's
    // size, or the unsigned subtraction wraps.
    void PutStorages(std::size_t skip = ~std::size_t{0}, std::size_t short_by = 0) {
        for (UINTN i = 0; i < gSetupStorageCount; ++i) {
            const SETUP_STORAGE_LAYOUT &s = gSetupStorageLayout[i];
            if (i == skip && short_by == 0) {
                continue;
            }
            // The fill is the table index plus one, so a byte read back tells which storage it
            // came from, and none is filled with zero.
            std::vector<std::uint8_t> data(s.Size - (i == skip ? short_by : 0),
                                           static_cast<std::uint8_t>(i + 1));
            platform.variables().put(reinterpret_cast<const char16_t *>(s.Name), *s.Guid, 7, data);
        }
    }

    // The boot manager's record protocol of this boot; nullptr when it is not installed.
    static H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL *BootOptionRecords() {
        VOID *records = nullptr;
        if (gBS->LocateProtocol(&gH2OBdsBootOptionRecordProtocolGuid, nullptr, &records) != EFI_SUCCESS) {
            return nullptr;
        }
        return static_cast<H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL *>(records);
    }

    uefi_host::Platform platform;
};

// The handlers are plain functions with no fixture to reach, so they log here. It outlives a test,
// hence the clear before use.
std::vector<std::string> gRan;

VOID EFIAPI HighA(EFI_EVENT, H2O_CP_HANDLE) {
    gRan.push_back("high-a");
}
VOID EFIAPI HighB(EFI_EVENT, H2O_CP_HANDLE) {
    gRan.push_back("high-b");
}
VOID EFIAPI Medium(EFI_EVENT, H2O_CP_HANDLE) {
    gRan.push_back("medium");
}
VOID EFIAPI EnumAfter(EFI_EVENT, H2O_CP_HANDLE) {
    gRan.push_back("enum-after");
}
VOID EFIAPI ReadyToBoot(EFI_EVENT, VOID *) {
    gRan.push_back("ready-to-boot");
}

TEST_F(CodeBaseServicesTest, CheckpointsRunByPriorityInBootManagerOrder) {
    gRan.clear();
    H2O_CP_HANDLE handle = nullptr;
    H2O_CP_HANDLE gone = nullptr;
    ASSERT_EQ(H2OCpRegisterHandler(&gH2OBdsCpReadyToBootBeforeGuid, Medium, H2O_CP_MEDIUM, &handle),
              EFI_SUCCESS);
    ASSERT_EQ(H2OCpRegisterHandler(&gH2OBdsCpReadyToBootBeforeGuid, HighA, H2O_CP_HIGH, &handle),
              EFI_SUCCESS);
    ASSERT_EQ(H2OCpRegisterHandler(&gH2OBdsCpReadyToBootBeforeGuid, HighB, H2O_CP_HIGH, &handle),
              EFI_SUCCESS);
    // HighB goes in a second time and is taken out by its own handle. The single "high-b" expected
    // below shows that only this registration goes, not the other one of the same function.
    ASSERT_EQ(H2OCpRegisterHandler(&gH2OBdsCpReadyToBootBeforeGuid, HighB, H2O_CP_HIGH, &gone), EFI_SUCCESS);
    ASSERT_EQ(H2OCpUnregisterHandler(gone), EFI_SUCCESS);
    EXPECT_EQ(H2OCpUnregisterHandler(gone), EFI_INVALID_PARAMETER);
    // Registered last and at low priority, yet expected first: priority orders handlers within one
    // checkpoint, and this checkpoint comes earlier in the boot.
    ASSERT_EQ(H2OCpRegisterHandler(&gH2OBdsCpBootDeviceEnumAfterGuid, EnumAfter, H2O_CP_LOW, &handle),
              EFI_SUCCESS);
    EFI_EVENT event = nullptr;
    ASSERT_EQ(EfiCreateEventReadyToBootEx(TPL_CALLBACK, ReadyToBoot, nullptr, &event), EFI_SUCCESS);
    EXPECT_EQ(H2OCpRegisterHandler(&gH2OBdsCpBootDeviceEnumAfterGuid, nullptr, H2O_CP_LOW, &handle),
              EFI_INVALID_PARAMETER);

    platform.ready_to_boot();
    // Medium was registered before both high handlers but runs after them; the two high ones keep
    // their registration order. The ready-to-boot event follows its "before" checkpoint.
    EXPECT_EQ(gRan, (std::vector<std::string>{"enum-after", "high-a", "high-b", "medium", "ready-to-boot"}));
}

TEST_F(CodeBaseServicesTest, EntireConfigPlacesEveryStorageAndFailsWholeOnAShortOne) {
    PutStorages();
    std::vector<std::uint8_t> whole(SETUP_ENTIRE_CONFIG_SIZE, 0xEE);
    ASSERT_EQ(GetEntireConfig(whole.data()), EFI_SUCCESS);
    // Starts from zero while the buffer passed in held 0xEE, so any byte outside the storages must
    // come back cleared.
    std::vector<std::uint8_t> expected(SETUP_ENTIRE_CONFIG_SIZE, 0);
    for (UINTN i = 0; i < gSetupStorageCount; ++i) {
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(gSetupStorageLayout[i].Offset),
                    gSetupStorageLayout[i].Size, static_cast<std::uint8_t>(i + 1));
    }
    EXPECT_EQ(whole, expected);
    // The loop above takes its offsets from the same table as the code under test, so a shifted
    // table would still match. This pins the end of the last storage to fixed numbers: 10823 +
    // 1141 = 11964.
    EXPECT_EQ(
        gSetupStorageLayout[gSetupStorageCount - 1].Offset + gSetupStorageLayout[gSetupStorageCount - 1].Size,
        10823u + 1141u);

    PutStorages(3, 1);  // SocketMemoryConfig one byte short
    std::vector<std::uint8_t> untouched(SETUP_ENTIRE_CONFIG_SIZE, 0xEE);
    EXPECT_EQ(GetEntireConfig(untouched.data()), EFI_NOT_FOUND);
    // Storages 0 to 2 are intact, yet none of their bytes may appear: a failure leaves the
    // caller's buffer as it was.
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(SETUP_ENTIRE_CONFIG_SIZE, 0xEE));
}

TEST_F(CodeBaseServicesTest, OptionDataReadsWithinOneStorage) {
    PutStorages();
    std::uint8_t bytes[2] = {};
    // Bytes 508 and 509 are the last two of a 510-byte storage. Starting at 509 would need byte
    // 510, and the read is refused rather than cut short.
    EXPECT_EQ(GetOptionData(&gEfiSocketPowermanagementVarGuid, 508, bytes, 2), EFI_SUCCESS);
    // Fill 5 means table index 4.
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(GetOptionData(&gEfiSocketPowermanagementVarGuid, 509, bytes, 2), EFI_INVALID_PARAMETER);
    EFI_GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(GetOptionData(&unknown, 0, bytes, 1), EFI_INVALID_PARAMETER);
}

TEST_F(CodeBaseServicesTest, BootOptionRecordsAnswerForKnownOptionsOnly) {
    platform.boot_options().set(0x0003, 3, 0x0102030405060708ULL);
    H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL *records = BootOptionRecords();
    ASSERT_NE(records, nullptr);
    H2O_BDS_BOOT_OPTION_RECORD record{};
    ASSERT_EQ(records->GetBootOptionRecord(records, 3, &record), EFI_SUCCESS);
    EXPECT_EQ(record.Kind, 3);
    EXPECT_EQ(record.OrderKey, 0x0102030405060708ULL);
    // A marker to show that a failed lookup leaves the caller's record alone.
    record.Kind = 0x55;
    EXPECT_EQ(records->GetBootOptionRecord(records, 4, &record), EFI_NOT_FOUND);
    EXPECT_EQ(record.Kind, 0x55);
    EXPECT_EQ(records->GetBootOptionRecord(records, 3, nullptr), EFI_INVALID_PARAMETER);
}

// The boot options and the reference code's system information belong to the machine: set once,
// they are what every later boot answers with.
TEST_F(CodeBaseServicesTest, BootOptionsAndSystemInformationOutliveAReboot) {
    platform.boot_options().set(0x0003, 3, 0x0102030405060708ULL);
    platform.reference_code().set_system_info(0x5, 4);
    platform.reboot();
    platform.enter_phase(uefi_host::Phase::Dxe);

    // Located again after the reboot, because a protocol pointer belongs to the boot it was found
    // in.
    H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL *records = BootOptionRecords();
    ASSERT_NE(records, nullptr);
    H2O_BDS_BOOT_OPTION_RECORD record{};
    ASSERT_EQ(records->GetBootOptionRecord(records, 3, &record), EFI_SUCCESS);
    H2O_BDS_BOOT_OPTION_RECORD want{};
    want.Kind = 3;
    want.OrderKey = 0x0102030405060708ULL;
    // Compares the whole record, so whatever lies beside Kind and OrderKey must be zero too.
    EXPECT_EQ(std::memcmp(&record, &want, sizeof(record)), 0);

    SYSTEM_INFO_VAR *info = nullptr;
    ASSERT_EQ(
        gBS->LocateProtocol(&gEfiSystemInformationProtocolGuid, nullptr, reinterpret_cast<VOID **>(&info)),
        EFI_SUCCESS);
    // 0x5 sets bits 0 and 2, a map with a gap, so a plain socket count would not pass.
    EXPECT_EQ(info->socketPresentBitMap, 0x5u);
    EXPECT_EQ(info->DdrMaxCh, 4);
}

}  // namespace
