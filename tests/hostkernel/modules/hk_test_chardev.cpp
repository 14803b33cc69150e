// Test module: one character device whose ioctl copies a user buffer in, reverses it and copies it
// back, reporting the copy's short count (1), waits interruptibly at a gate (2), opens it (3),
// allocates a block of arg bytes that it keeps until its exit (4, up to four blocks) or crashes
// reading the address it is given (5);
// the init fails when told to, and the node takes the mode given (else the default). With
// late_gate the gate is set up only after the node exists, too late for a user who opens it at once.
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/semaphore.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

struct hk_test_req {
    unsigned long buf;  // user address
    unsigned int len;
    unsigned int not_copied;
};

static int fail_init;
module_param(fail_init, int, 0444);
static int node_mode;
module_param(node_mode, int, 0444);
static int late_gate;
module_param(late_gate, int, 0444);

static struct semaphore gate;

static dev_t devno;
static struct cdev hk_cdev;
static struct device_class *hk_class;

static void *kept_blocks[4];
static unsigned kept_count;

static long hk_test_ioctl(struct file *f, unsigned int cmd, unsigned long arg) {
    (void)f;
    if (cmd == 4) {
        if (kept_count == 4) {
            return -ENOSPC;
        }
        kept_blocks[kept_count] = kmalloc(arg, GFP_KERNEL);
        if (kept_blocks[kept_count] == NULL) {
            return -ENOMEM;
        }
        ++kept_count;
        return 0;
    }
    if (cmd == 2) {
        return down_interruptible(&gate);
    }
    if (cmd == 3) {
        up(&gate);
        return 0;
    }
    if (cmd == 5) {
        // A driver's bug: arg taken for a kernel pointer (a null structure's member, say), and read.
        return *reinterpret_cast<const volatile long *>(arg);
    }
    struct hk_test_req req;
    if (copy_from_user(&req, (void __user *)arg, sizeof(req)) != 0) {
        return -EFAULT;
    }
    if (cmd != 1 || req.len > 4096) {
        return -EINVAL;
    }
    unsigned char *k = static_cast<unsigned char *>(kmalloc(req.len, GFP_KERNEL));
    if (k == NULL) {
        return -ENOMEM;
    }
    req.not_copied = static_cast<unsigned int>(copy_from_user(k, (void __user *)req.buf, req.len));
    for (unsigned int i = 0; i < req.len / 2; ++i) {
        unsigned char t = k[i];
        k[i] = k[req.len - 1 - i];
        k[req.len - 1 - i] = t;
    }
    long ret = 0;
    if (put_user(req.not_copied, &((struct hk_test_req __user *)arg)->not_copied) != 0 ||
        copy_to_user((void __user *)req.buf, k, req.len) != 0) {
        ret = -EFAULT;
    }
    kfree(k);
    return ret;
}

static const struct file_operations hk_fops = {
    .owner = THIS_MODULE,
    .unlocked_ioctl = hk_test_ioctl,
};

static char *hk_devnode(struct device *dev, umode_t *mode) {
    (void)dev;
    *mode = static_cast<umode_t>(node_mode);
    return NULL;
}

static int __init chardev_init(void) {
    if (late_gate == 0) {
        sema_init(&gate, 0);
    }
    int ret = alloc_chrdev_region(&devno, 0, 1, "hk_test");
    if (ret != 0) {
        return ret;
    }
    cdev_init(&hk_cdev, &hk_fops);
    ret = cdev_add(&hk_cdev, devno, 1);
    if (ret != 0) {
        goto err_region;
    }
    hk_class = class_create(THIS_MODULE, "hk_test_class");
    if (IS_ERR(hk_class)) {
        ret = static_cast<int>(PTR_ERR(hk_class));
        goto err_cdev;
    }
    if (node_mode != 0) {
        hk_class->devnode = hk_devnode;
    }
    if (IS_ERR(device_create(hk_class, NULL, devno, NULL, "hk_test"))) {
        ret = -ENOMEM;
        goto err_class;
    }
    if (late_gate != 0) {
        sema_init(&gate, 0);
    }
    if (fail_init != 0) {
        ret = -EIO;
        goto err_device;
    }
    return 0;

err_device:
    device_destroy(hk_class, devno);
err_class:
    class_destroy(hk_class);
err_cdev:
    cdev_del(&hk_cdev);
err_region:
    unregister_chrdev_region(devno, 1);
    return ret;
}

static void __exit chardev_exit(void) {
    while (kept_count > 0) {
        kfree(kept_blocks[--kept_count]);
    }
    device_destroy(hk_class, devno);
    class_destroy(hk_class);
    cdev_del(&hk_cdev);
    unregister_chrdev_region(devno, 1);
}

module_init(chardev_init);
module_exit(chardev_exit);
