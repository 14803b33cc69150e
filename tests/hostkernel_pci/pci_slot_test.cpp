// PCI slots in /sys/bus/pci/slots: creation with a reference for each creator of the same slot,
// -EEXIST for a name another slot has, the last put removing the directory; names as one path
// component; a write of nothing never reaching a store. The pcieport stand-in creating slot "5"
// on the hot-plug root port's bus and destroying it at remove, and binding PCI-to-PCI bridges of
// programming interface 0 only.
#include <gtest/gtest.h>

#include <string>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/hotplug_root_port.h"
#include "sim/pci_topology.h"

#include <linux/err.h>
#include <linux/kobject.h>
#include <linux/list.h>
#include <linux/pci.h>

namespace {

class PciSlotTest : public ::testing::Test {
  protected:
    PciSlotTest()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          hotplug(soc.bus(), sim::kArmEcamBase, pci.function(0, 0, 0)),
          kernel(soc.bus(), PLATFORM_MODULE_DIR) {
        // Enumeration needs the configuration window that pci provides, and the lookup after it
        // finds only functions already enumerated.
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
        port = pci_get_domain_bus_and_slot(0, 0, 0);
    }
    ~PciSlotTest() override { pci_dev_put(port); }

    // Turns a failed read into text such as "error -2", so one string comparison covers either the
    // contents or the failure.
    std::string read(const std::string &path) {
        std::string out;
        long ret = proc.read_file(path, &out);
        return ret < 0 ? "error " + std::to_string(ret) : out;
    }

    sim::ArmSoc soc;
    sim::PciTopology pci;
    // Declared after pci because it is built on that topology's function 0:0.0.
    sim::HotplugRootPort hotplug;
    hk::Kernel kernel;
    hk::UserProcess proc;
    pci_dev *port = nullptr;
};

TEST_F(PciSlotTest, ASlotIsADirectoryListedOnItsBusUntilTheLastPut) {
    pci_slot *slot = pci_create_slot(port->subordinate, 0, "5", nullptr);
    ASSERT_FALSE(IS_ERR(slot));
    // Domain, bus and device number, with no function part, because a slot stands for all
    // functions of one device.
    EXPECT_EQ(read("/sys/bus/pci/slots/5/address"), "0000:01:00\n");
    EXPECT_EQ(list_first_entry(&port->subordinate->slots, pci_slot, list), slot);
    EXPECT_STREQ(pci_slot_name(slot), "5");
    // The same slot again: one more reference, no second directory.
    EXPECT_EQ(pci_create_slot(port->subordinate, 0, "5", nullptr), slot);
    EXPECT_EQ(hk::pci::slot_refs("5"), 2);
    pci_destroy_slot(slot);
    EXPECT_EQ(read("/sys/bus/pci/slots/5/address"), "0000:01:00\n");
    pci_destroy_slot(slot);
    // slot_refs gives -1 for a name without a slot, so a vanished slot cannot be mistaken for one
    // with a count.
    EXPECT_EQ(hk::pci::slot_refs("5"), -1);
    EXPECT_EQ(read("/sys/bus/pci/slots/5/address"), "error " + std::to_string(-ENOENT));
    EXPECT_TRUE(list_empty(&port->subordinate->slots));
}

TEST_F(PciSlotTest, ATakenNameIsRefusedAndFailuresLeaveNothing) {
    pci_slot *slot = pci_create_slot(port->subordinate, 0, "5", nullptr);
    ASSERT_FALSE(IS_ERR(slot));
    // Device number 1 makes this a different slot, so the shared name is a conflict. With device
    // number 0 the call would only have added a reference.
    EXPECT_EQ(PTR_ERR(pci_create_slot(port->subordinate, 1, "5", nullptr)), -EEXIST);
    // Each site makes creation fail at a different step, so the undoing of each stage is covered.
    for (hk::FaultSite site :
         {hk::FaultSite::Kmalloc, hk::FaultSite::KobjectAdd, hk::FaultSite::SysfsCreateFile}) {
        // Armed anew in each round and released at its end, so only one site is failing at a time.
        hk::ScopedFault fault(site);
        EXPECT_TRUE(IS_ERR(pci_create_slot(port->subordinate, 2, "6", nullptr))) << site;
        EXPECT_EQ(hk::pci::slot_refs("6"), -1) << site;
    }
    EXPECT_EQ(list_first_entry(&port->subordinate->slots, pci_slot, list), slot);
    // The first entry's next pointer leads back to the list head, so slot "5" is the only entry
    // and no failed creation stayed linked.
    EXPECT_EQ(slot->list.next, &port->subordinate->slots);
    pci_destroy_slot(slot);
}

TEST_F(PciSlotTest, NamesAreOnePathComponent) {
    pci_slot *slot = pci_create_slot(port->subordinate, 0, "../x", nullptr);
    ASSERT_FALSE(IS_ERR(slot));
    // The slash in the name is replaced with an exclamation mark, so "../x" becomes the single
    // directory "..!x" and cannot lead out of the slots directory.
    EXPECT_EQ(read("/sys/bus/pci/slots/..!x/address"), "0000:01:00\n");
    pci_destroy_slot(slot);
    EXPECT_EQ(PTR_ERR(pci_create_slot(port->subordinate, 0, "", nullptr)), -EINVAL);
}

// Counts the calls that reach the store. The counter is static because a sysfs store is a plain
// function with no object behind it.
struct CountingStore {
    static int calls;
    static ssize_t store(kobject *, kobj_attribute *, const char *, size_t count) {
        ++calls;
        return static_cast<ssize_t>(count);
    }
};
int CountingStore::calls = 0;

TEST_F(PciSlotTest, AnEmptyWriteNeverReachesTheStore) {
    kobject *dir = kobject_create_and_add("hk_empty_store", nullptr);
    ASSERT_NE(dir, nullptr);
    static kobj_attribute attr = __ATTR(f, 0200, nullptr, CountingStore::store);
    ASSERT_EQ(sysfs_create_file(dir, &attr.attr), 0);
    // The result alone would prove nothing, as the store would also return 0 for a count of 0. The
    // counter below settles it.
    EXPECT_EQ(proc.write_file("/sys/hk_empty_store/f", ""), 0);
    EXPECT_EQ(CountingStore::calls, 0);
    EXPECT_EQ(proc.write_file("/sys/hk_empty_store/f", "x"), 1);
    EXPECT_EQ(CountingStore::calls, 1);
    // Drops the only reference the test holds on the directory.
    kobject_put(dir);
}

TEST_F(PciSlotTest, PcieportCreatesSlot5AtProbeAndDestroysItAtRemove) {
    ASSERT_EQ(kernel.insmod("pcieport"), 0);
    EXPECT_STREQ(hk::pci::driver_name(0, 0), "pcieport");
    EXPECT_EQ(hk::pci::driver_name(0, 8), nullptr);  // the DMA function is no port
    EXPECT_EQ(hk::pci::slot_refs("5"), 1);
    EXPECT_EQ(read("/sys/bus/pci/slots/5/address"), "0000:01:00\n");
    // Unbinds the port while the module stays loaded, which ties the slot's removal to the
    // driver's remove step and not to unloading.
    device_release_driver(&port->dev);
    EXPECT_EQ(hk::pci::slot_refs("5"), -1);
    EXPECT_EQ(kernel.rmmod("pcieport"), 0);
}

TEST_F(PciSlotTest, UnloadingPcieportDestroysItsSlots) {
    ASSERT_EQ(kernel.insmod("pcieport"), 0);
    ASSERT_EQ(hk::pci::slot_refs("5"), 1);
    // The port is still bound here, so unloading itself has to unbind it and release the slot.
    EXPECT_EQ(kernel.rmmod("pcieport"), 0);
    EXPECT_EQ(hk::pci::slot_refs("5"), -1);
}

// pcieport matches the whole class code: a PCI-to-PCI bridge with programming interface 0. A
// bridge of interface 1 and an "other" bridge stay without a driver.
TEST(PcieportClassTest, BindsOnlyPciToPciBridgesOfInterfaceZero) {
    sim::ArmSoc soc(sim::ChipVersion::Cs, 1);
    // A copy of the standard topology to which the loop adds two bridges. The list must be
    // complete before PciTopology is built from it and enumeration runs.
    std::vector<sim::PciFunctionDesc> functions = sim::arm_server_pci();
    // 0x060401 differs from a plain PCI-to-PCI bridge only in the last byte, the programming
    // interface; 0x068000 differs in the middle byte, the subclass.
    for (const auto &[device, class_code] :
         {std::pair<unsigned, std::uint32_t>{2, 0x060401}, std::pair<unsigned, std::uint32_t>{3, 0x068000}}) {
        functions.push_back({.name = "bridge-" + std::to_string(device),
                             .bus = 0,
                             .device = device,
                             .function = 0,
                             .vendor = sim::kSocVendor,
                             .device_id = 0x5e99,
                             .class_code = class_code,
                             .bridge = std::nullopt,
                             .caps = {},
                             .ext_caps = {}});
    }
    sim::PciTopology pci(soc.bus(), sim::kArmEcamBase, functions);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
    ASSERT_EQ(kernel.insmod("pcieport"), 0);
    EXPECT_STREQ(hk::pci::driver_name(0, 0x00), "pcieport");
    // Device 2 is devfn 2 * 8 = 0x10 and device 3 is 3 * 8 = 0x18, the two added bridges.
    EXPECT_EQ(hk::pci::driver_name(0, 0x10), nullptr);
    EXPECT_EQ(hk::pci::driver_name(0, 0x18), nullptr);
    EXPECT_EQ(kernel.rmmod("pcieport"), 0);
}

}  // namespace
