// ksafemem: the bounds-checked functions as a kernel module, for the modules loaded after it.
#include <linux/module.h>

#include "safemem.h"

EXPORT_SYMBOL(memcpy_s);
EXPORT_SYMBOL(memset_s);
EXPORT_SYMBOL(strncpy_s);
EXPORT_SYMBOL(strcpy_s);
EXPORT_SYMBOL(sprintf_s);
EXPORT_SYMBOL(snprintf_s);
EXPORT_SYMBOL(vsnprintf_s);
EXPORT_SYMBOL(sscanf_s);

static int __init ksafemem_init(void) {
    return 0;
}

static void __exit ksafemem_exit(void) {}

module_init(ksafemem_init);
module_exit(ksafemem_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("bounds-checked memory and string functions");
