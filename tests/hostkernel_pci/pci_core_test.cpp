// The PCI core over the AArch64 server's ECAM window: enumeration, lookups and references,
// configuration accessors (user ones refusing bad offsets), capability walks, enabling, drivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

#include <linux/pci.h>

namespace {

class PciCoreTest : public ::testing::Test {
  protected:
    PciCoreTest()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          kernel(soc.bus(), PLATFORM_MODULE_DIR) {
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
    }

    // A lookup whose reference the test drops at the end.
    pci_dev *get(unsigned bus, unsigned devfn) {
        pci_dev *d = pci_get_domain_bus_and_slot(0, bus, devfn);
        // A failed lookup took no reference, so null is handed back without being recorded. That
        // lets tests use get() for absent functions too.
        if (d != nullptr) {
            held.push_back(d);
        }
        return d;
    }
    // Drops one reference per recorded lookup, so a device fetched twice is put twice. The body
    // runs before the members are destroyed, while kernel still exists.
    ~PciCoreTest() override {
        for (pci_dev *d : held) {
            pci_dev_put(d);
        }
    }

    sim::ArmSoc soc;
    sim::PciTopology pci;
    hk::Kernel kernel;
    std::vector<pci_dev *> held;
};

TEST_F(PciCoreTest, EnumeratesTheFunctionsBehindTheEcamWindow) {
    EXPECT_EQ(hk::pci::count(), 2u);
    pci_dev *rp = get(0, 0x00);
    pci_dev *dma = get(0, 0x08);
    ASSERT_NE(rp, nullptr);
    ASSERT_NE(dma, nullptr);
    // devfn 0x10 is device 2, function 0, where this topology has nothing.
    EXPECT_EQ(get(0, 0x10), nullptr);
    EXPECT_EQ(pci_get_domain_bus_and_slot(1, 0, 0x08), nullptr);
    EXPECT_EQ(rp->vendor, 0x7a1c);
    EXPECT_EQ(rp->device, 0x5e01);
    EXPECT_EQ(rp->class_, 0x060400u);
    EXPECT_EQ(rp->cfg_size, 4096);
    ASSERT_NE(rp->subordinate, nullptr);
    EXPECT_EQ(rp->subordinate->number, 1);
    EXPECT_EQ(rp->subordinate->self, rp);
    EXPECT_EQ(dma->device, 0x5e0d);
    // The size limits which offsets the user accessors accept: 256 bytes here against 4096 for the
    // root port.
    EXPECT_EQ(dma->cfg_size, 256);
    EXPECT_EQ(dma->subordinate, nullptr);
    EXPECT_STREQ(dma->dev.name, "0000:00:01.0");
    // Only the one successful lookup of this function counts; the lookups that found nothing added
    // no reference.
    EXPECT_EQ(hk::pci::refs(0, 0x08), 1);
}

// The root port's type 1 header as firmware leaves it: bus 0 to bus 1, unimplemented BARs, the
// memory and prefetchable windows all zero (no 64-bit decode), the windows and bus numbers writable.
TEST_F(PciCoreTest, TheRootPortsBridgeHeaderIsWhatFirmwareLeft) {
    pci_dev *rp = get(0, 0x00);
    ASSERT_NE(rp, nullptr);
    struct Row {
        int offset;
        u32 value;
    };
    // At 0x0C the third byte is 01, the header type of a bridge. At 0x18 the bytes from the lowest
    // up are primary bus 0, secondary bus 1 and subordinate bus 1.
    const Row rows[] = {{0x0C, 0x00010000}, {0x10, 0}, {0x14, 0}, {0x18, 0x00010100}, {0x1C, 0},
                        {0x20, 0},          {0x24, 0}, {0x28, 0}, {0x2C, 0}};
    for (const Row &r : rows) {
        // A non-zero start value, so that a read which stored nothing could not pass for a
        // register that reads zero.
        u32 v = 0xDEAD;
        EXPECT_EQ(pci_read_config_dword(rp, r.offset, &v), 0);
        EXPECT_EQ(v, r.value) << std::hex << "offset 0x" << r.offset;
    }
    EXPECT_EQ(pci_write_config_dword(rp, 0x18, 0x00020200), 0);
    // Writing all ones is the usual way to size a BAR. One that still reads zero afterwards is
    // unimplemented.
    EXPECT_EQ(pci_write_config_dword(rp, 0x10, 0xFFFFFFFF), 0);
    u32 buses = 0;
    u32 bar = 0xDEAD;
    pci_read_config_dword(rp, 0x18, &buses);
    pci_read_config_dword(rp, 0x10, &bar);
    EXPECT_EQ(buses, 0x00020200u);
    EXPECT_EQ(bar, 0u);
}

TEST_F(PciCoreTest, AnUnbalancedPutFailsTheTest) {
    // Looked up directly and not through get(), since the fixture would otherwise put this
    // reference once more at the end.
    pci_dev *dma = pci_get_domain_bus_and_slot(0, 0, 0x08);
    pci_dev_put(dma);
    EXPECT_EQ(hk::pci::refs(0, 0x08), 0);
    // EXPECT_DEATH runs the extra put in a child process, so the abort does not end this one.
    EXPECT_DEATH(pci_dev_put(dma), "refcount_t: underflow; use-after-free of pci_dev 0000:00:01.0");
}

// Both finders return the capability's offset in configuration space, or 0 when the function has
// no such capability.
TEST_F(PciCoreTest, CapabilityWalks) {
    pci_dev *rp = get(0, 0x00);
    pci_dev *dma = get(0, 0x08);
    EXPECT_EQ(pci_find_capability(rp, PCI_CAP_ID_PM), 0x40);
    EXPECT_EQ(pci_find_capability(rp, PCI_CAP_ID_MSI), 0x50);
    EXPECT_EQ(pci_find_capability(rp, PCI_CAP_ID_EXP), 0x70);
    EXPECT_EQ(pci_find_capability(rp, PCI_CAP_ID_MSIX), 0);
    EXPECT_EQ(pci_find_ext_capability(rp, PCI_EXT_CAP_ID_ERR), 0x100);
    EXPECT_EQ(pci_find_ext_capability(rp, PCI_EXT_CAP_ID_DPC), 0x148);
    EXPECT_EQ(pci_find_ext_capability(rp, 0x0B), 0);
    EXPECT_EQ(pci_find_capability(dma, PCI_CAP_ID_PM), 0);
    EXPECT_EQ(pci_find_ext_capability(dma, PCI_EXT_CAP_ID_ERR), 0);  // 256-byte space
    EXPECT_EQ(rp->pcie_cap, 0x70);
}

TEST_F(PciCoreTest, CapabilityListsThatLoopEnd) {
    pci_dev *rp = get(0, 0x00);
    sim::PciFunction &f = pci.function(0, 0, 0);
    // The next pointer of a standard capability is the second byte of its first dword. The mask
    // clears that byte and 0x40 is put in its place.
    f.poke(0x70, (f.peek(0x70) & 0xFFFF00FF) | (0x40u << 8));      // PCIe -> PM again
    // An extended capability keeps its next pointer in the top 12 bits. The mask preserves the ID
    // and version below them.
    f.poke(0x148, (f.peek(0x148) & 0x000FFFFF) | (0x100u << 20));  // DPC -> AER again
    // Searching for an absent ID is the hard case: no match ends the walk, so it needs a limit of
    // its own to return from a looping list.
    EXPECT_EQ(pci_find_capability(rp, PCI_CAP_ID_MSIX), 0);
    EXPECT_EQ(pci_find_ext_capability(rp, 0x0B), 0);
    EXPECT_EQ(pci_find_capability(rp, PCI_CAP_ID_EXP), 0x70);  // found before the loop closes
}

// One configuration read: the function, the offset, the width in bytes and the expected return
// code.
struct UserAccess {
    unsigned devfn;
    int where;
    unsigned width;
    int ret;
};

TEST_F(PciCoreTest, UserAccessorsRefuseMisalignedAndOutOfRangeOffsets) {
    // The edges are the point. At 0x08 the space has 256 bytes, so offset 252 with width 4 ends
    // exactly at the limit and 256 is already outside. At 0x00 the limit is 0x1000, which 0xFFC +
    // 4 and 0xFFE + 2 just reach. Offset -4 is a multiple of 4, so only the range check can refuse
    // it.
    const UserAccess cases[] = {
        {0x08, 0, 4, 0},        {0x08, 2, 4, -EINVAL},   {0x08, 1, 2, -EINVAL},
        {0x08, 255, 1, 0},      {0x08, 256, 1, -EINVAL}, {0x08, 252, 4, 0},
        {0x00, 0x100, 4, 0},    {0x00, 0xFFC, 4, 0},     {0x00, 0x1000, 1, -EINVAL},
        {0x00, -4, 4, -EINVAL}, {0x00, 0xFFE, 2, 0},     {0x00, 0xFFF, 1, 0},
    };
    for (const UserAccess &c : cases) {
        pci_dev *d = get(0, c.devfn);
        int ret = 0;
        if (c.width == 1) {
            u8 v = 0;
            ret = pci_user_read_config_byte(d, c.where, &v);
        } else if (c.width == 2) {
            u16 v = 0;
            ret = pci_user_read_config_word(d, c.where, &v);
        } else {
            u32 v = 0;
            ret = pci_user_read_config_dword(d, c.where, &v);
        }
        EXPECT_EQ(ret, c.ret) << c.devfn << " " << c.where << " " << c.width;
    }
    pci_dev *dma = get(0, 0x08);
    // A word at offset 3 is misaligned and refused. Offset 4 is the command register, and the peek
    // below shows the accepted write in the function itself.
    EXPECT_EQ(pci_user_write_config_word(dma, 3, 1), -EINVAL);
    EXPECT_EQ(pci_user_write_config_word(dma, 4, 0x0002), 0);
    EXPECT_EQ(pci.function(0, 1, 0).peek(4) & 0xFFFF, 0x0002u);
}

// Runs as the interrupt callback. It can return nothing, so it leaves the value in the variable
// that driver_data points to.
void read_in_irq(void *arg) {
    u32 v = 0;
    pci_read_config_dword(static_cast<pci_dev *>(arg), 0, &v);
    pci_write_config_word(static_cast<pci_dev *>(arg), PCI_COMMAND, 0);
    *static_cast<u32 *>(static_cast<pci_dev *>(arg)->dev.driver_data) = v;
}

TEST_F(PciCoreTest, ConfigAccessorsMayRunInHardInterruptContext) {
    pci_dev *dma = get(0, 0x08);
    u32 seen = 0;
    dma->dev.driver_data = &seen;
    hk::run_in_irq(read_in_irq, dma);
    // The pointer refers to a local variable, so it is cleared before that variable goes away.
    dma->dev.driver_data = nullptr;
    // The first dword holds the device ID in its upper half and the vendor ID in its lower half.
    EXPECT_EQ(seen, 0x5E0D7A1Cu);
}

TEST_F(PciCoreTest, EnableCountNestsAndBusMastering) {
    pci_dev *dma = get(0, 0x08);
    sim::PciFunction &f = pci.function(0, 1, 0);
    ASSERT_EQ(pci_enable_device(dma), 0);
    ASSERT_EQ(pci_enable_device(dma), 0);
    pci_set_master(dma);
    // 0x6 is memory decoding (0x2) together with bus mastering (0x4).
    EXPECT_EQ(f.peek(4) & 0x6, 0x6u);
    EXPECT_EQ(hk::pci::enable_count(0, 0x08), 2);
    pci_disable_device(dma);
    EXPECT_EQ(f.peek(4) & 0x6, 0x6u);  // still enabled once
    // The second disable brings the count from 1 to 0, and only then are both command bits
    // cleared.
    pci_disable_device(dma);
    EXPECT_EQ(f.peek(4) & 0x6, 0x0u);
    EXPECT_FALSE(pci_is_enabled(dma));
    hk::ScopedFault fault(hk::FaultSite::PciEnableDevice);
    EXPECT_EQ(pci_enable_device(dma), -EIO);
    EXPECT_EQ(hk::pci::enable_count(0, 0x08), 0);
}

// Log of driver callbacks in the order they ran. Tests share it, so each test that uses it clears
// it first.
std::vector<std::string> g_events;

// Logs before deciding, so a refused probe is recorded too. The matched row's driver_data shows
// which row bound the device, and 99 makes the probe fail.
int record_probe(pci_dev *dev, const pci_device_id *id) {
    g_events.push_back(std::string("probe ") + dev->dev.name + " " + std::to_string(id->driver_data));
    return id->driver_data == 99 ? -ENODEV : 0;
}

void record_remove(pci_dev *dev) {
    g_events.push_back(std::string("remove ") + dev->dev.name);
}

TEST_F(PciCoreTest, DriversBindByIdTableWithAnyIdWildcards) {
    g_events.clear();
    // The all-zero row ends the table. The DMA function matches the first row by its IDs, and the
    // root port matches the second by class, with a mask that compares all 24 bits.
    const pci_device_id ids[] = {
        {0x7a1c, 0x5e0d, PCI_ANY_ID, PCI_ANY_ID, 0, 0, 1},
        {PCI_ANY_ID, PCI_ANY_ID, PCI_ANY_ID, PCI_ANY_ID, 0x060400, 0xFFFFFF, 2},  // any bridge to PCI
        {0, 0, 0, 0, 0, 0, 0},
    };
    pci_driver drv{"test", ids, record_probe, record_remove};
    ASSERT_EQ(pci_register_driver(&drv), 0);
    EXPECT_STREQ(hk::pci::driver_name(0, 0x08), "test");
    EXPECT_STREQ(hk::pci::driver_name(0, 0x00), "test");
    pci_unregister_driver(&drv);
    EXPECT_EQ(hk::pci::driver_name(0, 0x08), nullptr);
    // Probes follow the order of the devices, not of the table: the root port comes first although
    // its row is second. Removal goes in the same order.
    EXPECT_EQ(g_events, (std::vector<std::string>{"probe 0000:00:00.0 2", "probe 0000:00:01.0 1",
                                                  "remove 0000:00:00.0", "remove 0000:00:01.0"}));

    g_events.clear();
    // Any device of the vendor matches, so both functions are probed and both refuse. Registration
    // still returns 0, because a failed probe is not a failed registration.
    const pci_device_id refused[] = {{0x7a1c, PCI_ANY_ID, PCI_ANY_ID, PCI_ANY_ID, 0, 0, 99},
                                     {0, 0, 0, 0, 0, 0, 0}};
    pci_driver bad{"bad", refused, record_probe, record_remove};
    ASSERT_EQ(pci_register_driver(&bad), 0);
    EXPECT_EQ(hk::pci::driver_name(0, 0x08), nullptr);  // a failed probe leaves it unbound
    pci_unregister_driver(&bad);
    EXPECT_EQ(g_events.size(), 2u);  // two probes, no remove

    // Armed last, so it affects only the registration below and none of those above.
    hk::ScopedFault fault(hk::FaultSite::PciRegisterDriver);
    EXPECT_EQ(pci_register_driver(&drv), -ENOMEM);
    EXPECT_EQ(hk::pci::driver_name(0, 0x08), nullptr);
}

// PCI_DEVICE names one vendor and device with any subsystem and no class: it binds the DMA function
// and leaves the root port beside it alone.
TEST_F(PciCoreTest, PciDeviceRowMatchesOneDeviceOfAnySubsystem) {
    g_events.clear();
    const pci_device_id ids[] = {
        {PCI_DEVICE(0x7a1c, 0x5e0d), .class_ = 0, .class_mask = 0, .driver_data = 3},
        {},
    };
    EXPECT_EQ(ids[0].vendor, 0x7a1cu);
    EXPECT_EQ(ids[0].device, 0x5e0du);
    EXPECT_EQ(ids[0].subvendor, PCI_ANY_ID);
    EXPECT_EQ(ids[0].subdevice, PCI_ANY_ID);
    EXPECT_EQ(ids[0].class_, 0u);
    EXPECT_EQ(ids[0].class_mask, 0u);
    pci_driver drv{"one", ids, record_probe, record_remove};
    ASSERT_EQ(pci_register_driver(&drv), 0);
    EXPECT_STREQ(hk::pci::driver_name(0, 0x08), "one");
    EXPECT_EQ(hk::pci::driver_name(0, 0x00), nullptr);
    pci_unregister_driver(&drv);
    EXPECT_EQ(g_events, (std::vector<std::string>{"probe 0000:00:01.0 3", "remove 0000:00:01.0"}));
}

}  // namespace
