#ifndef _LINUX_SYSFS_H
#define _LINUX_SYSFS_H

#include <linux/types.h>

struct kobject;

struct attribute {
    const char *name;
    umode_t mode;
};

struct sysfs_ops {
    ssize_t (*show)(struct kobject *kobj, struct attribute *attr, char *buf);
    ssize_t (*store)(struct kobject *kobj, struct attribute *attr, const char *buf, size_t count);
};

#define __ATTR(_name, _mode, _show, _store) \
    { .attr = {.name = #_name, .mode = (_mode)}, .show = (_show), .store = (_store) }

#ifdef __cplusplus
extern "C" {
#endif
/* A file of the object's directory: reading it calls the ktype's show with a zeroed PAGE_SIZE
 * buffer; writing calls store with a NUL-terminated copy of 1 to PAGE_SIZE bytes (an empty write
 * calls nothing and takes 0 bytes, a longer one fails with -E2BIG). -EEXIST when the directory
 * already has a file of that name. */
int sysfs_create_file(struct kobject *kobj, const struct attribute *attr);
void sysfs_remove_file(struct kobject *kobj, const struct attribute *attr);
#ifdef __cplusplus
}
#endif

#endif
