// Device path walking, the text form of the nodes this platform builds, and the DXE phase's
// device-path-to-text protocol.
#include "Universal/DevicePath/device_path.h"
#include "Core/Dxe/dxe_core.h"
#include "Host/host_memory.h"

#include <Library/DevicePathLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePathToText.h>
#include <uefi_host/platform.h>

#include <cstdio>
#include <cstring>
#include <string>

// Walks UEFI device paths, which are packed runs of nodes whose headers give type, subtype and
// length, and turns them into text. The walk hops from node to node by the length field until the
// node that ends the whole path, and GetDevicePathSize doubles as the check for a malformed path.
// ConvertDevicePathToText runs that check first, then has NodeText describe the nodes and ToPool
// copy the joined result into pool memory. The protocol table gToText leads to the same helpers,
// and InstallDevicePathToText publishes it in the DXE protocol database.
EFI_GUID gEfiDevicePathProtocolGuid = {
    0x09576E91, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
EFI_GUID gEfiDevicePathToTextProtocolGuid = {
    0x8B843E20, 0x8132, 0x4852, {0x90, 0xCC, 0x55, 0x1A, 0x4E, 0x4A, 0x7F, 0x1C}};
EFI_GUID gEfiBlockIoProtocolGuid = {
    0x964E5B21, 0x6459, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

UINT8 EFIAPI DevicePathType(IN CONST VOID *Node) {
    return static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node)->Type;
}

UINT8 EFIAPI DevicePathSubType(IN CONST VOID *Node) {
    return static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node)->SubType;
}

// The length is two bytes, low byte first, and counts the header too: 0x0C, 0x00 gives 12. Reading
// it bytewise works at any address, aligned or not.
UINTN EFIAPI DevicePathNodeLength(IN CONST VOID *Node) {
    const auto *n = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Node);
    return static_cast<UINTN>(n->Length[0]) | (static_cast<UINTN>(n->Length[1]) << 8);
}

// The length is not checked here: a length of 0 returns the same node, so a caller that loops must
// validate the path first, as ConvertDevicePathToText does through GetDevicePathSize.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI NextDevicePathNode(IN CONST VOID *Node) {
    const auto *bytes = static_cast<const UINT8 *>(Node);
    return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(
        const_cast<UINT8 *>(bytes + DevicePathNodeLength(Node)));
}

// Both fields must match, because a node that ends just one instance has the same type with
// another subtype, and the walk has to go on past it.
BOOLEAN EFIAPI IsDevicePathEnd(IN CONST VOID *Node) {
    return DevicePathType(Node) == END_DEVICE_PATH_TYPE &&
           DevicePathSubType(Node) == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

UINTN EFIAPI GetDevicePathSize(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
    if (DevicePath == nullptr) {
        return 0;
    }
    const EFI_DEVICE_PATH_PROTOCOL *node = DevicePath;
    while (!IsDevicePathEnd(node)) {
        if (DevicePathNodeLength(node) < sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
            return 0;  // malformed: a node shorter than its header would never end
        }
        node = NextDevicePathNode(node);
    }
    // The end node itself is counted: a 12-byte ACPI node, a 6-byte PCI node and a 4-byte end node
    // give 12 + 6 + 4 = 22.
    return static_cast<UINTN>(reinterpret_cast<const UINT8 *>(node) -
                              reinterpret_cast<const UINT8 *>(DevicePath)) +
           DevicePathNodeLength(node);
}

namespace uefi_host {
namespace {

// Branches that decode a fixed structure require a length covering all of it, so the copy stays
// inside the node; a known node that is too short falls through to the generic Path(type,subtype).
// Structures are copied out because a node may sit at an unaligned address.
std::string NodeText(const EFI_DEVICE_PATH_PROTOCOL *node) {
    char text[160];
    const UINT8 type = DevicePathType(node);
    const UINT8 sub = DevicePathSubType(node);
    const UINTN len = DevicePathNodeLength(node);
    if (type == ACPI_DEVICE_PATH && sub == ACPI_DP && len >= sizeof(ACPI_HID_DEVICE_PATH)) {
        ACPI_HID_DEVICE_PATH acpi;
        std::memcpy(&acpi, node, sizeof(acpi));
        if (acpi.HID == EISA_PNP_ID(0x0A03)) {
            std::snprintf(text, sizeof(text), "PciRoot(0x%X)", acpi.UID);
        } else if (acpi.HID == EISA_PNP_ID(0x0A08)) {
            std::snprintf(text, sizeof(text), "PcieRoot(0x%X)", acpi.UID);
        } else {
            // The upper 16 bits of HID hold the product number, so EISA_PNP_ID(0x0303) with UID 0
            // prints as Acpi(PNP0303,0x0).
            std::snprintf(text, sizeof(text), "Acpi(PNP%04X,0x%X)", acpi.HID >> 16, acpi.UID);
        }
        return text;
    }
    if (type == HARDWARE_DEVICE_PATH && sub == HW_PCI_DP && len >= sizeof(PCI_DEVICE_PATH)) {
        PCI_DEVICE_PATH pci;
        std::memcpy(&pci, node, sizeof(pci));
        std::snprintf(text, sizeof(text), "Pci(0x%X,0x%X)", pci.Device, pci.Function);
        return text;
    }
    if (type == MESSAGING_DEVICE_PATH && sub == MSG_SATA_DP && len >= sizeof(SATA_DEVICE_PATH)) {
        SATA_DEVICE_PATH sata;
        std::memcpy(&sata, node, sizeof(sata));
        std::snprintf(text, sizeof(text), "Sata(0x%X,0x%X,0x%X)", sata.HBAPortNumber,
                      sata.PortMultiplierPortNumber, sata.Lun);
        return text;
    }
    if (type == MEDIA_DEVICE_PATH && sub == MEDIA_HARDDRIVE_DP && len >= sizeof(HARDDRIVE_DEVICE_PATH)) {
        HARDDRIVE_DEVICE_PATH hd;
        std::memcpy(&hd, node, sizeof(hd));
        std::string signature;
        if (hd.SignatureType == SIGNATURE_TYPE_GUID) {
            EFI_GUID guid;
            std::memcpy(&guid, hd.Signature, sizeof(guid));
            signature = guid_text(guid);
        } else {
            UINT32 mbr;
            std::memcpy(&mbr, hd.Signature, sizeof(mbr));
            std::snprintf(text, sizeof(text), "0x%X", mbr);
            // Copied to a string because text is about to be the output buffer, and snprintf must
            // not read from the buffer it writes.
            signature = text;
        }
        std::snprintf(text, sizeof(text), "HD(%u,%s,%s,0x%llX,0x%llX)", hd.PartitionNumber,
                      hd.MBRType == MBR_TYPE_EFI_PARTITION_TABLE_HEADER ? "GPT" : "MBR", signature.c_str(),
                      static_cast<unsigned long long>(hd.PartitionStart),
                      static_cast<unsigned long long>(hd.PartitionSize));
        return text;
    }
    if (type == HARDWARE_DEVICE_PATH && sub == HW_VENDOR_DP && len >= sizeof(VENDOR_DEVICE_PATH)) {
        VENDOR_DEVICE_PATH vendor;
        std::memcpy(&vendor, node, sizeof(vendor));
        return "VenHw(" + guid_text(vendor.Guid) + ")";
    }
    if (type == MEDIA_DEVICE_PATH && sub == MEDIA_FILEPATH_DP && len >= sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
        std::string path;
        const auto *bytes = reinterpret_cast<const UINT8 *>(node);
        // Characters are 16 bits, low byte first. The end of the node stops the loop as well as a
        // terminator does, and an odd last byte is ignored. Bytes 41 00 42 00 after the header
        // give AB.
        for (std::size_t at = sizeof(EFI_DEVICE_PATH_PROTOCOL); at + 1 < len; at += 2) {
            const unsigned c = bytes[at] | (bytes[at + 1] << 8);
            if (c == 0) {
                break;
            }
            path.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        return path;
    }
    std::snprintf(text, sizeof(text), "Path(%u,%u)", type, sub);
    return text;
}

// Widens the text into a terminated CHAR16 string from the current machine's pool. The caller owns
// the result and frees it; null means that the allocation failed.
CHAR16 *ToPool(const std::string &text) {
    auto *out = static_cast<CHAR16 *>(CurrentMemory().AllocPool((text.size() + 1) * sizeof(CHAR16)));
    if (out == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended to
        // 0xFFxx where char is signed.
        out[i] = static_cast<CHAR16>(static_cast<unsigned char>(text[i]));
    }
    out[text.size()] = 0;
    return out;
}

CHAR16 *EFIAPI NodeToText(IN CONST EFI_DEVICE_PATH_PROTOCOL *DeviceNode, IN BOOLEAN, IN BOOLEAN) {
    if (DeviceNode == nullptr) {
        return nullptr;
    }
    return ToPool(NodeText(DeviceNode));
}

CHAR16 *EFIAPI PathToText(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath, IN BOOLEAN DisplayOnly,
                          IN BOOLEAN AllowShortcuts) {
    return ConvertDevicePathToText(DevicePath, DisplayOnly, AllowShortcuts);
}

EFI_DEVICE_PATH_TO_TEXT_PROTOCOL gToText = {NodeToText, PathToText};

}  // namespace

void InstallDevicePathToText(DxeCore &dxe) {
    EFI_HANDLE handle = nullptr;
    dxe.db.Install(&handle, gEfiDevicePathToTextProtocolGuid, &gToText);
}

}  // namespace uefi_host

CHAR16 *EFIAPI ConvertDevicePathToText(IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath, IN BOOLEAN,
                                       IN BOOLEAN) {
    // A size of 0 means a malformed path, on which the loop below might not end. A path of just an
    // end node has size 4 and yields an empty string, not null.
    if (DevicePath == nullptr || GetDevicePathSize(DevicePath) == 0) {
        return nullptr;
    }
    std::string text;
    for (const EFI_DEVICE_PATH_PROTOCOL *node = DevicePath; !IsDevicePathEnd(node);
         node = NextDevicePathNode(node)) {
        if (DevicePathType(node) == END_DEVICE_PATH_TYPE) {
            text += ",";  // end of one instance
            continue;
        }
        // No slash goes before the first node of an instance: two instances read
        // PciRoot(0x0)/Pci(0x1F,0x2),PciRoot(0x1).
        if (!text.empty() && text.back() != ',') {
            text += "/";
        }
        text += uefi_host::NodeText(node);
    }
    return uefi_host::ToPool(text);
}
