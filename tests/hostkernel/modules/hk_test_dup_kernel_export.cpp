// Test module: exports its own strim, a name the kernel exports.
#include <linux/module.h>
#include <linux/string.h>

extern "C" char *strim(char *s) {
    return s;
}
EXPORT_SYMBOL(strim);

static int __init dup_kernel_export_init(void) {
    return 0;
}

module_init(dup_kernel_export_init);
