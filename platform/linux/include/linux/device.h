#ifndef _LINUX_DEVICE_H
#define _LINUX_DEVICE_H

#include <linux/err.h>
#include <linux/kdev_t.h>
#include <linux/kernel.h>
#include <linux/kobject.h>
#include <linux/types.h>

struct module;
struct device;

/* A device class. C++ reserves the kernel's name "class", so the type is device_class. */
struct device_class {
    const char *name;
    struct module *owner;
    /* Names the node and may set its mode; the node is created owner root, mode 0600 otherwise. */
    char *(*devnode)(struct device *dev, umode_t *mode);
};

struct device {
    struct kobject kobj; /* the device's sysfs directory (PCI functions: /sys/bus/pci/devices/<name>) */
    struct device_class *class_;
    struct device *parent;
    dev_t devt;
    void *driver_data;
    char name[64];
};

/* A file of a device's directory: sysfs calls show and store with the device. */
struct device_attribute {
    struct attribute attr;
    ssize_t (*show)(struct device *dev, struct device_attribute *attr, char *buf);
    ssize_t (*store)(struct device *dev, struct device_attribute *attr, const char *buf, size_t count);
};

static inline struct device *kobj_to_dev(struct kobject *kobj) {
    return container_of(kobj, struct device, kobj);
}

#ifdef __cplusplus
extern "C" {
#endif
/* The sysfs operations of device directories: the attribute is a device_attribute. */
extern const struct sysfs_ops dev_sysfs_ops;
int device_create_file(struct device *dev, const struct device_attribute *attr);
void device_remove_file(struct device *dev, const struct device_attribute *attr);
struct device_class *class_create(struct module *owner, const char *name);
void class_destroy(struct device_class *cls);
struct device *device_create(struct device_class *cls, struct device *parent, dev_t devt, void *drvdata,
                             const char *fmt, ...) __attribute__((format(printf, 5, 6)));
void device_destroy(struct device_class *cls, dev_t devt);
/* Unbinds the driver bound to a PCI function's device (its remove runs and the driver data is
 * cleared); nothing when none is bound. */
void device_release_driver(struct device *dev);
static inline void *dev_get_drvdata(const struct device *dev) {
    return dev->driver_data;
}
static inline void dev_set_drvdata(struct device *dev, void *data) {
    dev->driver_data = data;
}
static inline const char *dev_name(const struct device *dev) {
    return dev->name;
}
#ifdef __cplusplus
}
#endif

#endif
