// The AArch64 server's PCI functions as data.
#include "sim/pci_topology.h"

#include <linux/pci_ids.h>
#include <linux/pci_regs.h>

namespace sim {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<PciFunctionDesc> &arm_server_pci() {
    static const std::vector<PciFunctionDesc> table = [] {
        // Root port: PCI Express capability version 2 (PCI_EXP_FLAGS_VERS), a root port
        // (PCI_EXP_FLAGS_TYPE), slot implemented. The body starts at PCI_EXP_FLAGS, little-endian.
        const std::uint16_t flags = 2 | (PCI_EXP_TYPE_ROOT_PORT << 4) | PCI_EXP_FLAGS_SLOT;
        // The body leaves out the capability's two header bytes, hence the "- 2" and "- 1" below.
        // The flags come to 0x142, stored as 0x42 then 0x01.
        std::vector<std::uint8_t> exp(0x3A, 0);
        exp[PCI_EXP_FLAGS - 2] = flags & 0xFF;
        exp[PCI_EXP_FLAGS - 1] = flags >> 8;
        // Entry n of rw_masks covers the dword at 4 * n from the capability start, header
        // included. For PCI Express, entry 6 is offset 0x18, where 0xFFFF opens Slot Control to
        // writes and leaves Slot Status in the high half closed.
        std::vector<PciFunction::Capability> caps = {
            {.id = PCI_CAP_ID_PM,
             .offset = kRootPortPm,
             .body = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00},
             .rw_masks = {0, PCI_PM_CTRL_STATE_MASK}},
            {.id = PCI_CAP_ID_MSI,
             .offset = kRootPortMsi,
             .body = std::vector<std::uint8_t>(12, 0),
             .rw_masks = {PCI_MSI_FLAGS_ENABLE << 16, 0xFFFFFFFC, 0xFFFFFFFF, 0xFFFF}},
            {.id = PCI_CAP_ID_EXP,
             .offset = kRootPortExp,
             .body = exp,
             .rw_masks = {0, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0xFFFF}},
        };
        // Here the masks start at the dword after the 4-byte header, so AER entry 10 is offset 4 +
        // 40 = 0x2C, Root Error Command, and DPC entry 0 holds DPC Control in its high half. The
        // AER body of 0x44 bytes plus its header ends at 0x148, exactly where DPC begins, so it
        // cannot grow without moving kRootPortDpc.
        std::vector<PciFunction::ExtCapability> ext = {
            {.id = PCI_EXT_CAP_ID_ERR,
             .version = 2,
             .offset = kRootPortAer,
             .body = std::vector<std::uint8_t>(0x44, 0),
             .rw_masks = {0, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0,
                          PCI_ERR_ROOT_CMD_COR_EN | PCI_ERR_ROOT_CMD_NONFATAL_EN |
                              PCI_ERR_ROOT_CMD_FATAL_EN}},
            {.id = PCI_EXT_CAP_ID_DPC,
             .version = 1,
             .offset = kRootPortDpc,
             .body = std::vector<std::uint8_t>(0x14, 0),
             .rw_masks = {0xFFFF0000}},
        };
        // Bus 0 to bus 1; its windows are left for the OS (all zero, no 64-bit prefetchable decode).
        PciFunction::BridgeWindows buses{
            .primary = 0, .secondary = 1, .subordinate = 1, .prefetch_64bit = false};
        // The kernel's class constants hold 16 bits; the shift by 8 makes room for a zero
        // programming interface byte, so 0x0604 becomes 0x060400.
        return std::vector<PciFunctionDesc>{
            {.name = "root-port-0000:00:00.0",
             .bus = 0,
             .device = 0,
             .function = 0,
             .vendor = kSocVendor,
             .device_id = kRootPortDevice,
             .class_code = PCI_CLASS_BRIDGE_PCI << 8,
             .bridge = buses,
             .caps = caps,
             .ext_caps = ext},
            {.name = "dma-0000:00:01.0",
             .bus = 0,
             .device = 1,
             .function = 0,
             .vendor = kSocVendor,
             .device_id = kDmaDevice,
             .class_code = PCI_CLASS_SYSTEM_OTHER << 8,
             .bridge = std::nullopt,
             .caps = {},
             .ext_caps = {}},
        };
    }();
    return table;
}

}  // namespace sim
