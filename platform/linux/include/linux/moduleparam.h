/*
 * Registers module parameters without a call from the module's init function: each macro defines a
 * constructor that hands the name and the variable's address, or the description, to the host
 * kernel at load.
 */
#ifndef _LINUX_MODULEPARAM_H
#define _LINUX_MODULEPARAM_H

#include <linux/types.h>

enum hk_param_type {
    HK_PARAM_byte,
    HK_PARAM_short,
    HK_PARAM_ushort,
    HK_PARAM_int,
    HK_PARAM_uint,
    HK_PARAM_long,
    HK_PARAM_ulong,
    HK_PARAM_bool,
    HK_PARAM_invbool,
    HK_PARAM_charp,
};

#ifdef __cplusplus
extern "C" {
#endif
void hk_module_param(const char *name, void *value, enum hk_param_type type, umode_t perm);
void hk_module_param_desc(const char *name, const char *desc);
#ifdef __cplusplus
}
#endif

/* The type word is pasted onto HK_PARAM_, so an unlisted type fails to compile, but the void
   pointer cast hides a mismatch with the variable's real type. */
#define module_param_named(name, value, type, perm)                        \
    static void __attribute__((constructor)) __hk_param_##name(void) {     \
        hk_module_param(#name, (void *)&(value), HK_PARAM_##type, (perm)); \
    }
#define module_param(name, type, perm) module_param_named(name, name, type, perm)
#define MODULE_PARM_DESC(name, desc)                                      \
    static void __attribute__((constructor)) __hk_parmdesc_##name(void) { \
        hk_module_param_desc(#name, desc);                                \
    }

#endif
