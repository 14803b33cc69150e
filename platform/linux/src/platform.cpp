// The platform bus: devices and drivers matched by name, probed once both are registered.
#include <cstdio>
#include <cstring>
#include <vector>

#include "state.h"

#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/platform_device.h>

namespace {

// Registration order, as the bus keeps its lists.
std::vector<platform_device *> &devices() {
    // The vector is allocated once and never destroyed, so code that runs during process exit can
    // still use the list. Callers in this file hold state().mutex while they touch it.
    static auto *v = new std::vector<platform_device *>;
    return *v;
}

std::vector<platform_driver *> &drivers() {
    static auto *v = new std::vector<platform_driver *>;
    return *v;
}

// A null name on either side matches nothing; otherwise the whole names must be equal.
bool matches(const platform_device *pdev, const platform_driver *drv) {
    return pdev->name != nullptr && drv->driver.name != nullptr &&
           std::strcmp(pdev->name, drv->driver.name) == 0;
}

// Probes without the bus lock: probe and remove may register further devices.
void try_bind(platform_device *pdev, platform_driver *drv) {
    // A bound device is skipped, so of several matching drivers the first whose probe succeeds
    // keeps it.
    if (pdev->hk_driver != nullptr || !matches(pdev, drv)) {
        return;
    }
    // A driver without a probe function binds on the name alone.
    int ret = drv->probe != nullptr ? drv->probe(pdev) : 0;
    // hk_driver is set only after probe returns 0. A failed probe leaves the device unbound, open
    // to the next matching driver, and registration still returns 0.
    if (ret == 0) {
        pdev->hk_driver = drv;
    } else {
        printk(KERN_WARNING "%s: probe of %s failed with error %d\n", drv->driver.name, pdev->dev.name, ret);
    }
}

void unbind(platform_device *pdev) {
    platform_driver *drv = pdev->hk_driver;
    if (drv == nullptr) {
        return;
    }
    // remove runs while hk_driver still names the driver, and its result does not stop the
    // unbinding.
    if (drv->remove != nullptr) {
        (void)drv->remove(pdev);
    }
    pdev->hk_driver = nullptr;
}

// Drops the first entry equal to x and leaves the object itself alone; a pointer that is not
// listed changes nothing.
template <typename T>
void erase(std::vector<T *> &v, T *x) {
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it == x) {
            v.erase(it);
            return;
        }
    }
}

}  // namespace

using namespace hk::detail;

extern "C" {

int platform_device_register(struct platform_device *pdev) {
    if (consume_fault(hk::FaultSite::PlatformDeviceRegister)) {
        return -ENOMEM;
    }
    std::vector<platform_driver *> candidates;
    {
        std::lock_guard<std::recursive_mutex> g(state().mutex);
        if (pdev->hk_registered != 0) {
            return -EBUSY;
        }
        pdev->hk_registered = 1;
        pdev->hk_driver = nullptr;
        // A device named "uart" becomes "uart" with PLATFORM_DEVID_NONE and "uart.2" with id 2;
        // snprintf cuts a longer name to fit the field.
        if (pdev->id == PLATFORM_DEVID_NONE) {
            std::snprintf(pdev->dev.name, sizeof(pdev->dev.name), "%s", pdev->name);
        } else {
            std::snprintf(pdev->dev.name, sizeof(pdev->dev.name), "%s.%d", pdev->name, pdev->id);
        }
        devices().push_back(pdev);
        // The copy is made under the same lock as the insertion, so when a device and a driver
        // register at once, the later one sees the earlier. Looping over the copy also keeps the
        // iterators valid when a probe registers something and the live list grows.
        candidates = drivers();
    }
    for (platform_driver *drv : candidates) {
        try_bind(pdev, drv);
    }
    return 0;
}

void platform_device_unregister(struct platform_device *pdev) {
    if (pdev == nullptr || pdev->hk_registered == 0) {
        return;
    }
    // The driver's remove is called while the device is still listed and marked as registered.
    unbind(pdev);
    std::lock_guard<std::recursive_mutex> g(state().mutex);
    erase(devices(), pdev);
    pdev->hk_registered = 0;
}

int platform_driver_register(struct platform_driver *drv) {
    if (consume_fault(hk::FaultSite::PlatformDriverRegister)) {
        return -ENOMEM;
    }
    std::vector<platform_device *> candidates;
    {
        std::lock_guard<std::recursive_mutex> g(state().mutex);
        if (drv->hk_registered != 0) {
            return -EBUSY;
        }
        drv->hk_registered = 1;
        drivers().push_back(drv);
        candidates = devices();
    }
    for (platform_device *pdev : candidates) {
        try_bind(pdev, drv);
    }
    return 0;
}

void platform_driver_unregister(struct platform_driver *drv) {
    if (drv == nullptr || drv->hk_registered == 0) {
        return;
    }
    // Bound devices are collected first and unbound after the lock is released, since a remove
    // callback may change the device list during the walk.
    std::vector<platform_device *> bound;
    {
        std::lock_guard<std::recursive_mutex> g(state().mutex);
        for (platform_device *pdev : devices()) {
            if (pdev->hk_driver == drv) {
                bound.push_back(pdev);
            }
        }
    }
    for (platform_device *pdev : bound) {
        unbind(pdev);
    }
    std::lock_guard<std::recursive_mutex> g(state().mutex);
    erase(drivers(), drv);
    drv->hk_registered = 0;
}

}  // extern "C"
