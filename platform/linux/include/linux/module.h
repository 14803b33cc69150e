#ifndef _LINUX_MODULE_H
#define _LINUX_MODULE_H

#include <linux/export.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/kobject.h>
#include <linux/moduleparam.h>
#include <linux/types.h>

#define MODULE_NAME_LEN 56

struct module;

/* The module's sysfs directory /sys/module/<name>: kobjects added below it hold a reference on it. */
struct module_kobject {
    struct kobject kobj;
    struct module *mod;
};

struct module {
    char name[MODULE_NAME_LEN];
    struct module_kobject mkobj;
};

/* Each module has its own record; the loader fills its name. */
extern struct module __this_module;
#define THIS_MODULE (&__this_module)

#define MODULE_LICENSE(x)
#define MODULE_AUTHOR(x)
#define MODULE_DESCRIPTION(x)
#define MODULE_VERSION(x)
#define MODULE_ALIAS(x)
#define MODULE_DEVICE_TABLE(type, name)
#define MODULE_SOFTDEP(x)

/* The loader finds the entry points by these names, in the module's own scope. */
extern "C" int init_module(void);
extern "C" void cleanup_module(void);
extern "C" struct module *hk_this_module(void);

#define module_init(fn)                              \
    struct module __this_module;                     \
    extern "C" int init_module(void) {               \
        return fn();                                 \
    }                                                \
    extern "C" struct module *hk_this_module(void) { \
        return &__this_module;                       \
    }
#define module_exit(fn)                    \
    extern "C" void cleanup_module(void) { \
        fn();                              \
    }

#define symbol_get(x) ((decltype(&x))(__symbol_get(#x)))
#define symbol_put(x) __symbol_put(#x)

#ifdef __cplusplus
extern "C" {
#endif
/* A reference keeps a module from being unloaded (rmmod fails with -EBUSY meanwhile). Opening a
 * device file takes one on its file operations' owner until the file is released. */
bool try_module_get(struct module *m);
void module_put(struct module *m);
/* A module's export by name with a reference on its module (null when no loaded module exports
 * it); __symbol_put drops the reference. */
void *__symbol_get(const char *name);
void __symbol_put(const char *name);
#ifdef __cplusplus
}
#endif

#endif
