#ifndef _LINUX_UIO_DRIVER_H
#define _LINUX_UIO_DRIVER_H

#include <linux/device.h>
#include <linux/fs.h>
#include <linux/interrupt.h>
#include <linux/mm.h>
#include <linux/types.h>

#define MAX_UIO_MAPS 5

#define UIO_MEM_NONE 0
#define UIO_MEM_PHYS 1
#define UIO_MEM_LOGICAL 2
#define UIO_MEM_VIRTUAL 3

#define UIO_IRQ_CUSTOM -1
#define UIO_IRQ_NONE 0

struct uio_device;

struct uio_mem {
    const char *name;
    phys_addr_t addr; /* physical address, or the kernel address for logical and virtual maps */
    unsigned long offs;
    resource_size_t size;
    int memtype;
    void __iomem *internal_addr;
};

struct uio_info {
    struct uio_device *uio_dev;
    const char *name;
    const char *version;
    struct uio_mem mem[MAX_UIO_MAPS];
    long irq;
    unsigned long irq_flags;
    void *priv;
    irqreturn_t (*handler)(int irq, struct uio_info *dev_info);
    int (*mmap)(struct uio_info *info, struct vm_area_struct *vma);
    int (*open)(struct uio_info *info, struct inode *inode);
    int (*release)(struct uio_info *info, struct inode *inode);
    int (*irqcontrol)(struct uio_info *info, s32 irq_on);
};

#ifdef __cplusplus
extern "C" {
#endif
/* Creates /dev/uioN (owner root, mode 0600) and /sys/class/uio/uioN (name, version, maps). */
int uio_register_device(struct device *parent, struct uio_info *info);
void uio_unregister_device(struct uio_info *info);
/* Counts an event and wakes readers; callable from hard-interrupt context. */
void uio_event_notify(struct uio_info *info);
#ifdef __cplusplus
}
#endif

#endif
