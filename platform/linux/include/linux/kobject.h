#ifndef _LINUX_KOBJECT_H
#define _LINUX_KOBJECT_H

#include <linux/sysfs.h>
#include <linux/types.h>

struct kobject;
struct kset;

struct kobj_type {
    void (*release)(struct kobject *kobj);
    const struct sysfs_ops *sysfs_ops;
    struct attribute **default_attrs; /* null-terminated; created with the directory */
};

struct kobject {
    const char *name;
    struct kobject *parent;
    struct kobj_type *ktype;
    struct kset *kset; /* set before kobject_init_and_add: a parentless object goes below the set */
    int hk_refs;
    int hk_in_sysfs;
    char hk_path[128]; /* the directory under /sys */
    int hk_dynamic;    /* from kobject_create_and_add: freed at the last put */
};

/* A set of kobjects: its own directory, the parent of its members. */
struct kset {
    struct kobject kobj;
};

struct kobj_attribute {
    struct attribute attr;
    ssize_t (*show)(struct kobject *kobj, struct kobj_attribute *attr, char *buf);
    ssize_t (*store)(struct kobject *kobj, struct kobj_attribute *attr, const char *buf, size_t count);
};

#ifdef __cplusplus
extern "C" {
#endif
extern const struct sysfs_ops kobj_sysfs_ops;
/* Directory /sys/<name> (or below the parent's, or the kset's when kobj->kset is set and parent null);
 * a '/' in the name becomes '!', an empty name gives -EINVAL, with the ktype's default attributes; the
 * child holds a reference on its parent until it leaves sysfs. -EEXIST when the directory exists; on
 * failure the caller still drops its reference with kobject_put. */
int kobject_init_and_add(struct kobject *kobj, struct kobj_type *ktype, struct kobject *parent,
                         const char *fmt, ...) __attribute__((format(printf, 4, 5)));
struct kobject *kobject_create_and_add(const char *name, struct kobject *parent);
struct kobject *kobject_get(struct kobject *kobj);
/* Drops a reference; the last one removes the directory and calls the ktype's release. */
void kobject_put(struct kobject *kobj);
void kobject_del(struct kobject *kobj);
#ifdef __cplusplus
}
#endif

#endif
