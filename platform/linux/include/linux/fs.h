/*
 * Declares the inode, open file and operations table through which character drivers serve file
 * calls, and the functions that reserve device numbers and open nodes from kernel code. An open
 * file reaches its driver through f_op and its node through f_inode.
 */
#ifndef _LINUX_FS_H
#define _LINUX_FS_H

#include <fcntl.h>
#include <linux/err.h>
#include <linux/kdev_t.h>
#include <linux/types.h>

struct module;
struct cdev;
struct vm_area_struct;
struct poll_table_struct;

struct inode {
    dev_t i_rdev;
    umode_t i_mode;
    uid_t i_uid;
    gid_t i_gid;
    struct cdev *i_cdev;
    void *i_private;
};

struct file {
    const struct file_operations *f_op;
    struct inode *f_inode;
    unsigned int f_flags;
    unsigned int f_mode;
    loff_t f_pos;
    /* A slot for per-open state, which an open handler can set and later calls on the same file
       can read back. */
    void *private_data;
};

/* Separate bits, unlike the O_ flags, where O_RDONLY is 0 and cannot be tested with a mask. */
#define FMODE_READ 0x1u
#define FMODE_WRITE 0x2u

static inline struct inode *file_inode(const struct file *f) {
    return f->f_inode;
}

/* Most handlers receive only the file and reach the node through file_inode; open and release get
   both. */
struct file_operations {
    struct module *owner;
    loff_t (*llseek)(struct file *, loff_t, int);
    ssize_t (*read)(struct file *, char __user *, size_t, loff_t *);
    ssize_t (*write)(struct file *, const char __user *, size_t, loff_t *);
    unsigned int (*poll)(struct file *, struct poll_table_struct *);
    long (*unlocked_ioctl)(struct file *, unsigned int, unsigned long);
    long (*compat_ioctl)(struct file *, unsigned int, unsigned long);
    int (*mmap)(struct file *, struct vm_area_struct *);
    int (*open)(struct inode *, struct file *);
    int (*flush)(struct file *, void *);
    int (*release)(struct inode *, struct file *);
};

#ifdef __cplusplus
extern "C" {
#endif
/* The region calls take no operations table, so handlers are attached separately through a cdev,
   while register_chrdev takes the table directly. */
int alloc_chrdev_region(dev_t *dev, unsigned int baseminor, unsigned int count, const char *name);
int register_chrdev_region(dev_t from, unsigned int count, const char *name);
void unregister_chrdev_region(dev_t from, unsigned int count);
int register_chrdev(unsigned int major, const char *name, const struct file_operations *fops);
void unregister_chrdev(unsigned int major, const char *name);
/* Kernel-side open of a device node; ERR_PTR(-ENOENT) when no such node. */
struct file *filp_open(const char *filename, int flags, umode_t mode);
int filp_close(struct file *filp, void *id);
loff_t no_llseek(struct file *file, loff_t offset, int whence);
int nonseekable_open(struct inode *inode, struct file *filp);
#ifdef __cplusplus
}
#endif

#endif
