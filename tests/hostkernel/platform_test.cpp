// The platform bus: probe once both halves exist, a failed probe, remove on either unregister, and
// the registration faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/errno.h>
#include <linux/platform_device.h>

namespace {

// Probe and remove write to one list, so a comparison checks their order and number as well as the
// device names.
std::vector<std::string> g_driver_calls;
int g_probe_result = 0;

// Logs before it returns the chosen result, so a probe that fails still leaves its entry.
int record_probe(struct platform_device *pdev) {
    g_driver_calls.push_back(std::string("probe ") + pdev->dev.name);
    return g_probe_result;
}

int record_remove(struct platform_device *pdev) {
    g_driver_calls.push_back(std::string("remove ") + pdev->dev.name);
    return 0;
}

class PlatformBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_driver_calls.clear();
        g_probe_result = 0;
    }

    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    static platform_driver driver(const char *name) {
        platform_driver d{};
        d.probe = record_probe;
        d.remove = record_remove;
        d.driver.name = name;
        return d;
    }
    static platform_device device(const char *name) {
        platform_device d{};
        d.name = name;
        // Without an id the device is named just "dummy_master"; an id of 3 makes it
        // "dummy_master.3", while the driver is still matched on the bare name.
        d.id = PLATFORM_DEVID_NONE;
        return d;
    }
    // dev and drv share a name and so can bind; other matches no device here. All three are
    // declared after the kernel and are destroyed before it, so a test must unregister what it
    // registered before it ends.
    platform_device dev = device("dummy_master");
    platform_driver drv = driver("dummy_master");
    platform_driver other = driver("other");
};

TEST_F(PlatformBusTest, ProbeRunsOnceBothExistInEitherOrderAndRemoveOnUnbind) {
    ASSERT_EQ(platform_device_register(&dev), 0);
    ASSERT_EQ(platform_driver_register(&other), 0);
    // A device and a driver are both registered by now, but their names differ, so no probe may
    // have run.
    EXPECT_TRUE(g_driver_calls.empty());
    ASSERT_EQ(platform_driver_register(&drv), 0);
    EXPECT_EQ(g_driver_calls, std::vector<std::string>{"probe dummy_master"});
    // Removing the device unbinds it and calls remove. The driver's own unregistration afterwards
    // has nothing bound, so the list gains no second remove.
    platform_device_unregister(&dev);
    platform_driver_unregister(&drv);
    platform_driver_unregister(&other);
    EXPECT_EQ(g_driver_calls, (std::vector<std::string>{"probe dummy_master", "remove dummy_master"}));

    // Driver first, then device; unregistering the driver removes the bound device.
    g_driver_calls.clear();
    // The id is changed while the device is unregistered, because the full name is made from it at
    // registration.
    dev.id = 3;
    ASSERT_EQ(platform_driver_register(&drv), 0);
    ASSERT_EQ(platform_device_register(&dev), 0);
    platform_driver_unregister(&drv);
    platform_device_unregister(&dev);
    EXPECT_EQ(g_driver_calls, (std::vector<std::string>{"probe dummy_master.3", "remove dummy_master.3"}));
}

TEST_F(PlatformBusTest, FailedProbeLeavesDriverRegisteredAndDeviceUnbound) {
    g_probe_result = -ENOMEM;
    ASSERT_EQ(platform_device_register(&dev), 0);
    // The probe's -ENOMEM does not come back from the registration: a driver that fails on one
    // device stays on the bus.
    EXPECT_EQ(platform_driver_register(&drv), 0);
    EXPECT_EQ(drv.hk_registered, 1);
    EXPECT_EQ(dev.hk_driver, nullptr);
    // Nothing bound, so nothing to remove.
    platform_device_unregister(&dev);
    platform_driver_unregister(&drv);
    // The list holds the one failed probe and no remove, since a device whose probe failed was
    // never bound.
    EXPECT_EQ(g_driver_calls, std::vector<std::string>{"probe dummy_master"});
}

TEST_F(PlatformBusTest, RegistrationFaultsFailWithoutRegistering) {
    hk::ScopedFault failed_device(hk::FaultSite::PlatformDeviceRegister);
    EXPECT_EQ(platform_device_register(&dev), -ENOMEM);
    EXPECT_EQ(dev.hk_registered, 0);
    hk::ScopedFault failed_driver(hk::FaultSite::PlatformDriverRegister);
    // The names match, but neither half got onto the bus, so the call list must stay empty.
    EXPECT_EQ(platform_driver_register(&drv), -ENOMEM);
    EXPECT_EQ(drv.hk_registered, 0);
    EXPECT_TRUE(g_driver_calls.empty());
}

}  // namespace
