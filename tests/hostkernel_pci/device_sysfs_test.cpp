// Device directories of PCI functions: files created on /sys/bus/pci/devices/<name> are called
// with their device, and they go with the function when it leaves the system.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

#include <linux/device.h>
#include <linux/errno.h>
#include <linux/pci.h>

namespace {

// Written by store_text and read by the test. It is a global because the store callback receives
// no pointer to the fixture.
std::string g_stored;

// The length snprintf returns becomes the result of the read. For device 1, function 0, devfn is 1
// * 8 + 0 = 8, printed as "08".
ssize_t show_name(struct device *dev, struct device_attribute *attr, char *buf) {
    struct pci_dev *pdev = to_pci_dev(dev);
    return std::snprintf(buf, 4096, "%s %s %02x\n", dev_name(dev), attr->attr.name, pdev->devfn);
}

ssize_t store_text(struct device *dev, struct device_attribute *attr, const char *buf, size_t count) {
    (void)dev;
    (void)attr;
    // The length comes from count, so the text need not end in a null byte. Returning count
    // reports the whole write as consumed.
    g_stored.assign(buf, count);
    return static_cast<ssize_t>(count);
}

struct device_attribute g_rw = {{"probe_rw", 0640}, show_name, store_text};

class DeviceSysfsTest : public ::testing::Test {
  protected:
    DeviceSysfsTest()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          kernel(soc.bus(), PLATFORM_MODULE_DIR) {
        // Runs in the constructor body, once the members exist, because it scans the configuration
        // window that pci has placed on the bus.
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
    }
    sim::ArmSoc soc;
    sim::PciTopology pci;
    hk::Kernel kernel;
    hk::UserProcess root;
    hk::UserProcess user{1000, 1000};
};

TEST_F(DeviceSysfsTest, AFileOfAFunctionReachesItsDevice) {
    struct pci_dev *dma = pci_get_domain_bus_and_slot(0, 0, PCI_DEVFN(1, 0));
    ASSERT_NE(dma, nullptr);
    ASSERT_EQ(device_create_file(&dma->dev, &g_rw), 0);
    EXPECT_EQ(device_create_file(&dma->dev, &g_rw), -EEXIST);
    const std::string path = "/sys/bus/pci/devices/0000:00:01.0/probe_rw";
    std::string text;
    // 12 characters of device name, a space, 8 of attribute name, a space, 2 hex digits and a
    // newline make 25.
    EXPECT_EQ(root.read_file(path, &text), 25);
    EXPECT_EQ(text, "0000:00:01.0 probe_rw 08\n");
    EXPECT_EQ(user.read_file(path, &text), -EACCES);  // 0640, owner root
    EXPECT_EQ(root.write_file(path, "abc"), 3);
    EXPECT_EQ(g_stored, "abc");

    device_remove_file(&dma->dev, &g_rw);
    EXPECT_EQ(root.read_file(path, &text), -ENOENT);
    // Stays armed to the end of the test. The file was removed above, so the error comes from the
    // fault and not from a duplicate name.
    hk::ScopedFault fault(hk::FaultSite::SysfsCreateFile);
    EXPECT_EQ(device_create_file(&dma->dev, &g_rw), -ENOMEM);
    EXPECT_EQ(root.read_file(path, &text), -ENOENT);
    pci_dev_put(dma);
}

TEST_F(DeviceSysfsTest, RemovingTheFunctionTakesItsDirectory) {
    // The reference from this lookup keeps dma usable after the function has left the system,
    // which the device_remove_file call below depends on. It is therefore dropped last.
    struct pci_dev *dma = pci_get_domain_bus_and_slot(0, 0, PCI_DEVFN(1, 0));
    ASSERT_NE(dma, nullptr);
    ASSERT_EQ(device_create_file(&dma->dev, &g_rw), 0);
    // Removing a PCI device has to happen under the rescan/remove lock, which keeps other scans
    // and removals out.
    pci_lock_rescan_remove();
    pci_stop_and_remove_bus_device(dma);
    pci_unlock_rescan_remove();
    std::string text;
    EXPECT_EQ(root.read_file("/sys/bus/pci/devices/0000:00:01.0/probe_rw", &text), -ENOENT);
    device_remove_file(&dma->dev, &g_rw);  // harmless once the directory is gone
    pci_dev_put(dma);
}

}  // namespace
