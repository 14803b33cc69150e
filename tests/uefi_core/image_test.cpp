// Firmware images: loaded as shared objects, run by phase, fresh globals per boot and per shadow.
#include <Library/HobLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <uefi_host/platform.h>

#include <gtest/gtest.h>

#include "modules/HostTestModule.h"

namespace {

std::vector<HOST_TEST_PEIM_RECORD> PeimRecords() {
    static EFI_GUID guid = HOST_TEST_PEIM_HOB_GUID;
    std::vector<HOST_TEST_PEIM_RECORD> out;
    EFI_PEI_HOB_POINTERS hob;
    hob.Raw = static_cast<UINT8 *>(GetFirstGuidHob(&guid));
    while (hob.Raw != nullptr) {
        out.push_back(*static_cast<HOST_TEST_PEIM_RECORD *>(GET_GUID_HOB_DATA(hob)));
        hob.Raw = static_cast<UINT8 *>(GetNextGuidHob(&guid, GET_NEXT_HOB(hob)));
    }
    return out;
}

UINT32 BootsSeen() {
    static EFI_GUID guid = HOST_TEST_DXE_PROTOCOL_GUID;
    static CHAR16 name[] = u"HostTestBoots";
    UINT32 boots = 0;
    UINTN size = sizeof(boots);
    return EFI_ERROR(gRT->GetVariable(name, &guid, nullptr, &size, &boots)) ? 0 : boots;
}

TEST(FirmwareImages, BootRunsEachPhaseAndTheShadowCopyStartsFresh) {
    uefi_host::Platform platform;
    platform.add_image(HOST_TEST_PEIM, uefi_host::ImageType::Peim);
    platform.add_image(HOST_TEST_DXE, uefi_host::ImageType::DxeDriver);
    platform.boot();

    const auto &results = platform.image_results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].name, "HostTestPeim");
    EXPECT_EQ(results[1].name, "HostTestPeim (shadow)");
    EXPECT_EQ(results[2].name, "HostTestDxe");
    for (const auto &r : results) {
        EXPECT_EQ(r.status, EFI_SUCCESS) << r.name;
    }
    auto records = PeimRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Runs, 1u);
    EXPECT_EQ(records[0].ShadowStatus, EFI_SUCCESS);
    EXPECT_EQ(records[1].Runs, 1u);
    EXPECT_EQ(records[1].ShadowStatus, EFI_ALREADY_STARTED);
    // The pre-memory copy stayed loaded until PEI ended: its notification ran with its own globals.
    EXPECT_EQ(records[2].Runs, 1u + HOST_TEST_END_OF_PEI_MARK);

    EFI_GUID protocol_guid = HOST_TEST_DXE_PROTOCOL_GUID;
    HOST_TEST_DXE_PROTOCOL *protocol = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&protocol_guid, nullptr, reinterpret_cast<VOID **>(&protocol)),
              EFI_SUCCESS);
    EXPECT_EQ(protocol->Magic, HOST_TEST_DXE_MAGIC);
    EXPECT_EQ(BootsSeen(), 1u);

    // The next boot loads fresh images; the non-volatile variable carries over.
    platform.boot();
    EXPECT_EQ(platform.boot_count(), 2u);
    EXPECT_EQ(BootsSeen(), 2u);
    EXPECT_EQ(PeimRecords().size(), 3u);
    EXPECT_EQ(PeimRecords()[0].Runs, 1u);
}

TEST(FirmwareImages, AMissingImageIsALoadError) {
    uefi_host::Platform platform;
    platform.add_image("/nonexistent/Missing.efi", uefi_host::ImageType::DxeDriver);
    platform.boot();
    ASSERT_EQ(platform.image_results().size(), 1u);
    EXPECT_EQ(platform.image_results()[0].status, EFI_LOAD_ERROR);
}

}  // namespace
