// A loaded module's directory /sys/module/<name>. At unload the module's own reference must be
// the last one: a kobject the module added below it and never put would outlive its code.
#include <string>

#include "state.h"

#include <linux/kobject.h>
#include <linux/module.h>

namespace {

struct kobj_type g_module_ktype = {nullptr, nullptr, nullptr};

}  // namespace

namespace hk::detail {

void module_sysfs_add(struct ::module *mod) {
    mod->mkobj.mod = mod;
    kobject_sysfs_attach(&mod->mkobj.kobj, std::string("/sys/module/") + mod->name, mod->name,
                         &g_module_ktype);
}

void module_sysfs_del(struct ::module *mod) {
    struct kobject *kobj = &mod->mkobj.kobj;
    int refs;
    {
        std::lock_guard<std::recursive_mutex> g(state().mutex);
        refs = kobj->hk_refs;
    }
    if (!kobject_sysfs_detach(kobj)) {
        return;
    }
    if (refs != 1) {
        die({std::string("kobject: '/sys/module/") + mod->name + "' still has " + std::to_string(refs - 1) +
             " reference(s) from below at module unload"});
    }
}

}  // namespace hk::detail
