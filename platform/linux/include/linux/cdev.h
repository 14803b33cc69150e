/*
 * Declares the character device object, which ties a file_operations table to a range of count
 * device numbers starting at dev, and its setup and removal calls.
 */
#ifndef _LINUX_CDEV_H
#define _LINUX_CDEV_H

#include <linux/fs.h>
#include <linux/types.h>

struct cdev {
    struct module *owner;
    const struct file_operations *ops;
    dev_t dev;
    unsigned int count;
    int added;
};

#ifdef __cplusplus
extern "C" {
#endif
void cdev_init(struct cdev *cdev, const struct file_operations *fops);
struct cdev *cdev_alloc(void);
int cdev_add(struct cdev *cdev, dev_t dev, unsigned int count);
void cdev_del(struct cdev *cdev);
#ifdef __cplusplus
}
#endif

#endif
