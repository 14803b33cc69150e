// Test module: runs the OS layer's block-wise user copy in a user process's ioctl, where user
// addresses mean something. Request: source and result addresses, sizes; the status comes back in
// the request and the destination buffer is copied out whole.
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

#include "osal.h"

struct serlane_probe_req {
    u64 src;  // user address copied from
    u64 dst;  // user address the kernel buffer is copied out to
    u32 dst_size;
    u32 total;
    u32 bsize;
    u32 result;
};

static dev_t devno;
static struct cdev probe_cdev;
static struct device_class *probe_class;

static long serlane_probe_ioctl(struct file *f, unsigned int cmd, unsigned long arg) {
    struct serlane_probe_req req;
    long ret = 0;
    u8 *k;

    (void)f;
    if (cmd != 1 || copy_from_user(&req, (void __user *)arg, sizeof(req)) != 0 || req.dst_size > 65536) {
        return -EINVAL;
    }
    k = static_cast<u8 *>(kmalloc(req.dst_size, GFP_KERNEL));
    if (k == NULL) {
        return -ENOMEM;
    }
    for (u32 i = 0; i < req.dst_size; ++i) {
        k[i] = 0xEE;
    }
    req.result = osal_cp_from_usr(k, req.dst_size, (const void __user *)req.src, req.total, req.bsize);
    if (copy_to_user((void __user *)arg, &req, sizeof(req)) != 0 ||
        copy_to_user((void __user *)req.dst, k, req.dst_size) != 0) {
        ret = -EFAULT;
    }
    kfree(k);
    return ret;
}

static const struct file_operations probe_fops = {
    .owner = THIS_MODULE,
    .unlocked_ioctl = serlane_probe_ioctl,
};

static int __init serlane_probe_init(void) {
    int ret = alloc_chrdev_region(&devno, 0, 1, "serlane_probe");
    if (ret != 0) {
        return ret;
    }
    cdev_init(&probe_cdev, &probe_fops);
    ret = cdev_add(&probe_cdev, devno, 1);
    if (ret != 0) {
        goto err_region;
    }
    probe_class = class_create(THIS_MODULE, "serlane_probe_class");
    if (IS_ERR(probe_class)) {
        ret = static_cast<int>(PTR_ERR(probe_class));
        goto err_cdev;
    }
    if (IS_ERR(device_create(probe_class, NULL, devno, NULL, "serlane_probe"))) {
        ret = -ENOMEM;
        goto err_class;
    }
    return 0;

err_class:
    class_destroy(probe_class);
err_cdev:
    cdev_del(&probe_cdev);
err_region:
    unregister_chrdev_region(devno, 1);
    return ret;
}

static void __exit serlane_probe_exit(void) {
    device_destroy(probe_class, devno);
    class_destroy(probe_class);
    cdev_del(&probe_cdev);
    unregister_chrdev_region(devno, 1);
}

module_init(serlane_probe_init);
module_exit(serlane_probe_exit);
MODULE_LICENSE("GPL");
