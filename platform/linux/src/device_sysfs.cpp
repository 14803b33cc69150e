// Device directories in sysfs: PCI functions get /sys/bus/pci/devices/<name>, whose files are
// device attributes called with the device.
#include <string>

#include "state.h"

#include <linux/device.h>
#include <linux/errno.h>
#include <linux/kobject.h>

namespace {

ssize_t dev_attr_show(struct kobject *kobj, struct attribute *attr, char *buf) {
    auto *da = container_of(attr, struct device_attribute, attr);
    return da->show != nullptr ? da->show(kobj_to_dev(kobj), da, buf) : -EIO;
}

ssize_t dev_attr_store(struct kobject *kobj, struct attribute *attr, const char *buf, size_t count) {
    auto *da = container_of(attr, struct device_attribute, attr);
    return da->store != nullptr ? da->store(kobj_to_dev(kobj), da, buf, count) : -EIO;
}

// The device's lifetime is its bus's business: nothing to free at the last put.
struct kobj_type g_device_ktype = {nullptr, &dev_sysfs_ops, nullptr};

}  // namespace

extern "C" {

const struct sysfs_ops dev_sysfs_ops = {dev_attr_show, dev_attr_store};

int device_create_file(struct device *dev, const struct device_attribute *attr) {
    return dev != nullptr && attr != nullptr ? sysfs_create_file(&dev->kobj, &attr->attr) : -EINVAL;
}

void device_remove_file(struct device *dev, const struct device_attribute *attr) {
    if (dev != nullptr && attr != nullptr) {
        sysfs_remove_file(&dev->kobj, &attr->attr);
    }
}

}  // extern "C"

namespace hk::detail {

void device_sysfs_add(struct device *dev, const std::string &dir) {
    kobject_sysfs_attach(&dev->kobj, dir, dev->name, &g_device_ktype);
}

void device_sysfs_del(struct device *dev) {
    (void)kobject_sysfs_detach(&dev->kobj);
}

}  // namespace hk::detail
