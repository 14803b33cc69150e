// Test module: a character device whose entry points, init or exit leave a lock held when `leave`
// names them ("open", "release", "read", "write", "ioctl", "mmap", "init", "exit": the spinlock;
// "exit_mutex": the mutex), and whose exit gives back what it never held when `unheld` names it
// ("region", "device", "cdev", "class"; "region_count": its own region with another count;
// "device_class": its own device through another class). Its ioctl takes the mutex (1) and releases
// it (2), as a driver that holds a sleeping lock across calls on purpose.
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/spinlock.h>
#include <linux/string.h>

static char *leave = const_cast<char *>("");
module_param(leave, charp, 0444);
static char *unheld = const_cast<char *>("");
module_param(unheld, charp, 0444);

static DEFINE_SPINLOCK(leak_lock);
static DEFINE_MUTEX(leak_mutex);

static dev_t devno;
static struct cdev locks_cdev;
static struct device_class *locks_class;
static struct device_class *other_class;

static void hk_leave_locked(const char *where) {
    if (strcmp(leave, where) == 0) {
        spin_lock(&leak_lock);
    }
}

static int hk_locks_open(struct inode *inode, struct file *f) {
    (void)inode;
    (void)f;
    hk_leave_locked("open");
    return 0;
}

static int hk_locks_release(struct inode *inode, struct file *f) {
    (void)inode;
    (void)f;
    hk_leave_locked("release");
    return 0;
}

static ssize_t hk_locks_read(struct file *f, char __user *buf, size_t len, loff_t *pos) {
    (void)f;
    (void)buf;
    (void)pos;
    hk_leave_locked("read");
    return static_cast<ssize_t>(len);
}

static ssize_t hk_locks_write(struct file *f, const char __user *buf, size_t len, loff_t *pos) {
    (void)f;
    (void)buf;
    (void)pos;
    hk_leave_locked("write");
    return static_cast<ssize_t>(len);
}

static long hk_locks_ioctl(struct file *f, unsigned int cmd, unsigned long arg) {
    (void)f;
    (void)arg;
    if (cmd == 1) {
        mutex_lock(&leak_mutex);
    } else if (cmd == 2) {
        mutex_unlock(&leak_mutex);
    }
    hk_leave_locked("ioctl");
    return 0;
}

static int hk_locks_mmap(struct file *f, struct vm_area_struct *vma) {
    (void)f;
    (void)vma;
    hk_leave_locked("mmap");
    return -ENODEV;
}

static const struct file_operations hk_locks_fops = {
    .owner = THIS_MODULE,
    .read = hk_locks_read,
    .write = hk_locks_write,
    .unlocked_ioctl = hk_locks_ioctl,
    .mmap = hk_locks_mmap,
    .open = hk_locks_open,
    .release = hk_locks_release,
};

static int __init hk_locks_init(void) {
    int ret = alloc_chrdev_region(&devno, 0, 1, "hk_locks");
    if (ret != 0) {
        return ret;
    }
    cdev_init(&locks_cdev, &hk_locks_fops);
    ret = cdev_add(&locks_cdev, devno, 1);
    if (ret != 0) {
        goto err_region;
    }
    locks_class = class_create(THIS_MODULE, "hk_locks_class");
    if (IS_ERR(locks_class)) {
        ret = static_cast<int>(PTR_ERR(locks_class));
        goto err_cdev;
    }
    if (IS_ERR(device_create(locks_class, NULL, devno, NULL, "hk_locks"))) {
        ret = -ENOMEM;
        goto err_class;
    }
    if (strcmp(unheld, "device_class") == 0) {
        other_class = class_create(THIS_MODULE, "hk_locks_other");
        if (IS_ERR(other_class)) {
            ret = static_cast<int>(PTR_ERR(other_class));
            goto err_device;
        }
    }
    hk_leave_locked("init");
    return 0;

err_device:
    device_destroy(locks_class, devno);
err_class:
    class_destroy(locks_class);
err_cdev:
    cdev_del(&locks_cdev);
err_region:
    unregister_chrdev_region(devno, 1);
    return ret;
}

static void __exit hk_locks_exit(void) {
    if (strcmp(unheld, "device_class") == 0) {
        device_destroy(other_class, devno);
        class_destroy(other_class);
    }
    device_destroy(locks_class, devno);
    if (strcmp(unheld, "device") == 0) {
        device_destroy(locks_class, devno + 1);
    }
    class_destroy(locks_class);
    if (strcmp(unheld, "class") == 0) {
        class_destroy(locks_class);
    }
    cdev_del(&locks_cdev);
    if (strcmp(unheld, "cdev") == 0) {
        cdev_del(&locks_cdev);
    }
    if (strcmp(unheld, "region_count") == 0) {
        unregister_chrdev_region(devno, 2);
    }
    unregister_chrdev_region(devno, 1);
    if (strcmp(unheld, "region") == 0) {
        unregister_chrdev_region(devno + 1, 1);
    }
    hk_leave_locked("exit");
    if (strcmp(leave, "exit_mutex") == 0) {
        mutex_lock(&leak_mutex);
    }
}

module_init(hk_locks_init);
module_exit(hk_locks_exit);
