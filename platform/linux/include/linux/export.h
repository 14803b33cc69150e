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

/* Module code is built with hidden visibility: only exported names are visible to modules loaded
 * later, so importing anything else fails at load as it would with insmod. */
#define EXPORT_SYMBOL(sym)                                                      \
    extern __typeof__(sym) sym __attribute__((visibility("default")));         \
    static void __attribute__((constructor)) __hk_export_##sym(void)           \
    {                                                                           \
        hk_module_export(#sym, (void *)&sym);                                   \
    }
#define EXPORT_SYMBOL_GPL(sym) EXPORT_SYMBOL(sym)

#endif
