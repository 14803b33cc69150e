#ifndef _LINUX_PLATFORM_DEVICE_H
#define _LINUX_PLATFORM_DEVICE_H

#include <linux/device.h>
#include <linux/types.h>

#define PLATFORM_DEVID_NONE (-1)

struct platform_device;

struct device_driver {
    const char *name;
    struct module *owner;
};

struct platform_device {
    const char *name;
    int id;
    struct device dev;
    /* Host kernel bookkeeping: registered, and the driver bound to it (null when unbound). */
    int hk_registered;
    struct platform_driver *hk_driver;
};

struct platform_driver {
    int (*probe)(struct platform_device *);
    int (*remove)(struct platform_device *);
    struct device_driver driver;
    int hk_registered;
};

#ifdef __cplusplus
extern "C" {
#endif
/* Registering either side binds a matching pair (same name): the driver's probe runs once both
 * exist. A failed probe leaves the device unbound and the driver registered. Unregistering either
 * side of a bound pair runs the driver's remove. */
int platform_device_register(struct platform_device *pdev);
void platform_device_unregister(struct platform_device *pdev);
int platform_driver_register(struct platform_driver *drv);
void platform_driver_unregister(struct platform_driver *drv);
#ifdef __cplusplus
}
#endif

static inline void *platform_get_drvdata(const struct platform_device *pdev) {
    return dev_get_drvdata(&pdev->dev);
}
static inline void platform_set_drvdata(struct platform_device *pdev, void *data) {
    dev_set_drvdata(&pdev->dev, data);
}

#endif
