// Device paths as the DXE phase's device-path-to-text protocol shows them, and positioned print.
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/DevicePathToText.h>
#include <uefi_host/platform.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stamps the header and appends the raw bytes of the node, which is taken by value so the caller's
// copy stays as it was. The high length byte is fixed at 0, so sizeof(Node) has to stay below 256.
template <typename Node>
void Append(std::vector<UINT8> &path, Node node, UINT8 type, UINT8 subtype) {
    node.Header.Type = type;
    node.Header.SubType = subtype;
    node.Header.Length[0] = static_cast<UINT8>(sizeof(Node));
    node.Header.Length[1] = 0;
    const auto *bytes = reinterpret_cast<const UINT8 *>(&node);
    path.insert(path.end(), bytes, bytes + sizeof(Node));
}

// The result has no end node, so a caller can append more nodes. End must run before the path goes
// to code that walks it.
std::vector<UINT8> SataDiskPath(UINT8 device, UINT8 function, UINT16 port) {
    std::vector<UINT8> path;
    Append(path, ACPI_HID_DEVICE_PATH{{}, EISA_PNP_ID(0x0A03), 0}, ACPI_DEVICE_PATH, ACPI_DP);
    // The PCI node stores the function ahead of the device, the reverse of this function's
    // parameters.
    Append(path, PCI_DEVICE_PATH{{}, function, device}, HARDWARE_DEVICE_PATH, HW_PCI_DP);
    Append(path, SATA_DEVICE_PATH{{}, port, 0xFFFF, 0}, MESSAGING_DEVICE_PATH, MSG_SATA_DP);
    return path;
}

// The end node is a bare header of four bytes, with its length stored low byte first. Walkers stop
// on it.
void End(std::vector<UINT8> &path) {
    path.insert(path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
}

// Takes ownership of the converted text: copies it, then frees the pool buffer. A null result
// turns into "<null>", so a failed conversion shows up as a text mismatch instead of a crash.
std::u16string Take(CHAR16 *text) {
    std::u16string out =
        text != nullptr ? std::u16string(reinterpret_cast<const char16_t *>(text)) : u"<null>";
    if (text != nullptr) {
        FreePool(text);
    }
    return out;
}

class DevicePathTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.enter_phase(uefi_host::Phase::Dxe);
        ASSERT_EQ(gBS->LocateProtocol(&gEfiDevicePathToTextProtocolGuid, nullptr,
                                      reinterpret_cast<VOID **>(&to_text)),
                  EFI_SUCCESS);
    }
    uefi_host::Platform platform;
    EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *to_text = nullptr;
};

TEST_F(DevicePathTextTest, SataDiskAndItsPartition) {
    auto disk = SataDiskPath(0x11, 0x5, 1);
    // Copied before End, so the partition path can continue after the three shared nodes.
    auto partition = disk;
    End(disk);
    HARDDRIVE_DEVICE_PATH hd{};
    hd.PartitionNumber = 2;
    hd.PartitionStart = 0x800;
    hd.PartitionSize = 0x100000;
    const UINT32 mbr = 0xA1B2C3D4;
    // The MBR signature fills only the first four bytes of the larger Signature field; the rest
    // stays zero from hd{}.
    std::memcpy(hd.Signature, &mbr, sizeof(mbr));
    hd.MBRType = MBR_TYPE_PCAT;
    hd.SignatureType = SIGNATURE_TYPE_MBR;
    Append(partition, hd, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
    End(partition);

    auto *disk_path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(disk.data());
    EXPECT_EQ(Take(to_text->ConvertDevicePathToText(disk_path, FALSE, FALSE)),
              u"PciRoot(0x0)/Pci(0x11,0x5)/Sata(0x1,0xFFFF,0x0)");
    // Stepping once passes the ACPI node, and the node conversion prints the PCI node alone
    // without going on to the SATA node.
    EXPECT_EQ(Take(to_text->ConvertDeviceNodeToText(NextDevicePathNode(disk_path), FALSE, FALSE)),
              u"Pci(0x11,0x5)");
    EXPECT_EQ(Take(ConvertDevicePathToText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(partition.data()),
                                           FALSE, FALSE)),
              u"PciRoot(0x0)/Pci(0x11,0x5)/Sata(0x1,0xFFFF,0x0)/HD(2,MBR,0xA1B2C3D4,0x800,0x100000)");
    // The size includes the end node, which disk holds as well.
    EXPECT_EQ(GetDevicePathSize(disk_path), disk.size());
}

TEST_F(DevicePathTextTest, ANodeShorterThanItsHeaderIsRefused) {
    // A length of 2 is less than the four-byte header, so a walker that trusted it would step into
    // the middle of this node. The size comes back as 0 and the text as null.
    std::vector<UINT8> path = {HARDWARE_DEVICE_PATH, HW_PCI_DP, 2, 0};
    End(path);
    EXPECT_EQ(GetDevicePathSize(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data())), 0u);
    EXPECT_EQ(
        ConvertDevicePathToText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data()), FALSE, FALSE),
        nullptr);
}

TEST(PrintXY, KeepsPositionColoursAndFormattedText) {
    uefi_host::Platform platform;
    platform.enter_phase(uefi_host::Phase::Dxe);
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL white = {0xFF, 0xFF, 0xFF, 0};
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL blue = {0xC0, 0x20, 0x10, 0};
    // The return value counts characters after formatting: "Disk 1 of 2" has 11 and the newline
    // makes 12.
    EXPECT_EQ(PrintXY(8, 95, &white, &blue, u"Disk %d of %d\n", 1, 2), 12u);
    // Null colours select the defaults, checked below as white on black.
    PrintXY(0, 0, nullptr, nullptr, u"x");
    ASSERT_EQ(platform.console().graphics_prints().size(), 2u);
    const auto &first = platform.console().graphics_prints()[0];
    EXPECT_EQ(first.x, 8u);
    EXPECT_EQ(first.y, 95u);
    EXPECT_EQ(first.foreground, 0xFFFFFFu);
    // The pixel struct lists blue, green, red, while the recorded colour has red on top: {0xC0,
    // 0x20, 0x10} reads back as 0x1020C0.
    EXPECT_EQ(first.background, 0x1020C0u);
    EXPECT_EQ(first.text, u"Disk 1 of 2\n");
    EXPECT_EQ(platform.console().graphics_prints()[1].foreground, 0xFFFFFFu);
    EXPECT_EQ(platform.console().graphics_prints()[1].background, 0u);
}

}  // namespace
