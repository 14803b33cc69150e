// kobjects as sysfs directories, and their attribute files.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "state.h"

#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/kernel.h>
#include <linux/kobject.h>
#include <linux/slab.h>

namespace {

// Gives a kobject a directory in sysfs and turns its attributes into files there. A read or write
// of a file goes through the callbacks made in sysfs_create_file to the sysfs_ops of the kobject's
// type, and with kobj_sysfs_ops on to the attribute's own show or store. hk_refs counts the
// holders and hk_in_sysfs tells whether the directory is there; the last kobject_put takes the
// directory away and then runs the type's release. The state's recursive mutex guards the counts
// and the set of directories.
std::string file_path(const struct kobject *kobj, const struct attribute *attr) {
    return std::string(kobj->hk_path) + "/" + attr->name;
}

ssize_t kobj_attr_show(struct kobject *kobj, struct attribute *attr, char *buf) {
    // The cast takes the attribute's address for that of the kobj_attribute around it, which holds
    // only while the attribute is its first member.
    auto *ka = reinterpret_cast<struct kobj_attribute *>(attr);
    return ka->show != nullptr ? ka->show(kobj, ka, buf) : -EIO;
}

ssize_t kobj_attr_store(struct kobject *kobj, struct attribute *attr, const char *buf, size_t count) {
    auto *ka = reinterpret_cast<struct kobj_attribute *>(attr);
    return ka->store != nullptr ? ka->store(kobj, ka, buf, count) : -EIO;
}

void dynamic_release(struct kobject *kobj) {
    kfree(kobj->name);
    kfree(kobj);
}

struct kobj_type g_dynamic_ktype = {dynamic_release, &kobj_sysfs_ops, nullptr};

}  // namespace

using namespace hk::detail;

extern "C" {

const struct sysfs_ops kobj_sysfs_ops = {kobj_attr_show, kobj_attr_store};

int sysfs_create_file(struct kobject *kobj, const struct attribute *attr) {
    // The file's path is built from hk_path, which is meaningful only while the kobject is in
    // sysfs.
    if (kobj == nullptr || attr == nullptr || kobj->hk_in_sysfs == 0) {
        return -EINVAL;
    }
    if (consume_fault(hk::FaultSite::SysfsCreateFile)) {
        return -ENOMEM;
    }
    auto *a = const_cast<struct attribute *>(attr);
    SysfsFile f{attr->mode, nullptr, nullptr};
    // Both callbacks keep bare pointers, so the kobject and the attribute must live until the file
    // is removed. The type's operations are looked up at each access, whereas the mode was copied
    // once above.
    f.show = [kobj, a](char *page) -> long {
        const struct sysfs_ops *ops = kobj->ktype != nullptr ? kobj->ktype->sysfs_ops : nullptr;
        if (ops == nullptr || ops->show == nullptr) {
            return -EIO;
        }
        return ops->show(kobj, a, page);
    };
    f.store = [kobj, a](const char *buf, std::size_t len) -> long {
        const struct sysfs_ops *ops = kobj->ktype != nullptr ? kobj->ktype->sysfs_ops : nullptr;
        if (ops == nullptr || ops->store == nullptr) {
            return -EIO;
        }
        return ops->store(kobj, a, buf, len);
    };
    return sysfs_add(file_path(kobj, attr), std::move(f));
}

void sysfs_remove_file(struct kobject *kobj, const struct attribute *attr) {
    if (kobj != nullptr && attr != nullptr) {
        sysfs_remove(file_path(kobj, attr));
    }
}

int kobject_init_and_add(struct kobject *kobj, struct kobj_type *ktype, struct kobject *parent,
                         const char *fmt, ...) {
    char name[64];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(name, sizeof(name), fmt, ap);
    va_end(ap);
    // Type and count are set before the first error return, so after a failed add the caller can
    // drop its reference with kobject_put and have the release run.
    kobj->ktype = ktype;
    if (parent == nullptr && kobj->kset != nullptr) {
        parent = &kobj->kset->kobj;
    }
    kobj->parent = parent;
    kobj->hk_refs = 1;
    // Stays 0 until the directory is recorded, so a put after an early failure does not drop a
    // parent reference that was never taken.
    kobj->hk_in_sysfs = 0;
    if (name[0] == '\0') {
        return -EINVAL;
    }
    // A name is one path component, as the kernel makes it.
    for (char *c = name; *c != '\0'; ++c) {
        if (*c == '/') {
            *c = '!';
        }
    }
    if (consume_fault(hk::FaultSite::KobjectAdd)) {
        return -ENOMEM;
    }
    // With a parent at /sys/x, the name a/b gives /sys/x/a!b; without a parent it gives /sys/a!b.
    std::string path = (parent != nullptr ? std::string(parent->hk_path) : std::string("/sys")) + "/" + name;
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // The lock is held from this check to the insert below, so two threads cannot both claim one
    // path.
    if (sysfs_dir_exists(path) || s.sysfs.count(path) != 0 || s.kobject_dirs.count(path) != 0) {
        return -EEXIST;
    }
    std::snprintf(kobj->hk_path, sizeof(kobj->hk_path), "%s", path.c_str());
    // A dynamic kobject has its own copy of the name, which dynamic_release frees. Any other
    // points into its hk_path, just past the last slash, and has nothing to free.
    if (kobj->hk_dynamic == 0) {
        kobj->name = std::strrchr(kobj->hk_path, '/') + 1;
    }
    s.kobject_dirs.insert(path);
    kobj->hk_in_sysfs = 1;
    // A child holds its parent until it leaves sysfs.
    kobject_get(parent);
    if (ktype != nullptr && ktype->default_attrs != nullptr) {
        for (struct attribute **a = ktype->default_attrs; *a != nullptr; ++a) {
            int ret = sysfs_create_file(kobj, *a);
            if (ret != 0) {
                // Takes back the directory and the hold on the parent. The caller's own reference
                // remains and is still the caller's to put.
                kobject_del(kobj);
                return ret;
            }
        }
    }
    return 0;
}

struct kobject *kobject_create_and_add(const char *name, struct kobject *parent) {
    auto *kobj = static_cast<struct kobject *>(kzalloc(sizeof(struct kobject), GFP_KERNEL));
    if (kobj == nullptr) {
        return nullptr;
    }
    kobj->hk_dynamic = 1;
    kobj->name = kstrdup(name, GFP_KERNEL);
    if (kobj->name == nullptr || kobject_init_and_add(kobj, &g_dynamic_ktype, parent, "%s", name) != 0) {
        kobject_put(kobj);
        return nullptr;
    }
    return kobj;
}

struct kobject *kobject_get(struct kobject *kobj) {
    if (kobj != nullptr) {
        std::lock_guard<std::recursive_mutex> g(state().mutex);
        ++kobj->hk_refs;
    }
    return kobj;
}

void kobject_del(struct kobject *kobj) {
    // The detach succeeds once per time in sysfs, so the parent is put once even if kobject_del is
    // followed by the last kobject_put.
    if (kobj != nullptr && kobject_sysfs_detach(kobj)) {
        kobject_put(kobj->parent);
    }
}

void kobject_put(struct kobject *kobj) {
    if (kobj == nullptr) {
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> g(state().mutex);
        if (--kobj->hk_refs > 0) {
            return;
        }
    }
    // Must come before the release, which may free the kobject whose path and parent are read
    // here.
    kobject_del(kobj);
    if (kobj->ktype != nullptr && kobj->ktype->release != nullptr) {
        kobj->ktype->release(kobj);
    }
}

}  // extern "C"

namespace hk::detail {

// Places a kobject in a directory the caller has already chosen, without checking that the path is
// free, taking a parent or creating default attributes. The name is kept as a pointer, so its
// string must last as long as the kobject uses it. The counterpart is kobject_sysfs_detach, which
// leaves references alone.
void kobject_sysfs_attach(struct kobject *kobj, const std::string &dir, const char *name,
                          struct kobj_type *ktype) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::snprintf(kobj->hk_path, sizeof(kobj->hk_path), "%s", dir.c_str());
    kobj->name = name;
    kobj->ktype = ktype;
    kobj->hk_refs = 1;
    kobj->hk_in_sysfs = 1;
    s.kobject_dirs.insert(dir);
}

bool kobject_sysfs_detach(struct kobject *kobj) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (kobj->hk_in_sysfs == 0) {
        return false;
    }
    sysfs_remove_dir(kobj->hk_path);
    s.kobject_dirs.erase(kobj->hk_path);
    kobj->hk_in_sysfs = 0;
    return true;
}

}  // namespace hk::detail
