#ifndef _LINUX_EXPORT_H
#define _LINUX_EXPORT_H

#ifdef __cplusplus
extern "C" {
#endif
/* Records a symbol a module exports (for kallsyms and the module's export list). */
void hk_module_export(const char *name, void *addr);
#ifdef __cplusplus
}
#endif

/* The marker names the symbol for the module's link step, which makes exactly the exported names
 * visible to modules loaded later (importing anything else fails at load, as with insmod). Exported
 * functions have C linkage so their names are the plain ones. Written as a declaration,
 * EXPORT_SYMBOL(sym); with its semicolon, as in the kernel. */
#define EXPORT_SYMBOL(sym)                                             \
    static const char __hk_ksym_##sym[] __attribute__((used)) = #sym;  \
    static void __attribute__((constructor)) __hk_export_##sym(void) { \
        hk_module_export(__hk_ksym_##sym, (void *)&sym);               \
    }                                                                  \
    static_assert(true, #sym " exported")
#define EXPORT_SYMBOL_GPL(sym) EXPORT_SYMBOL(sym)

#endif
