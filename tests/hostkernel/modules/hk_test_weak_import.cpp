// Test module: a weak import that nothing provides stays null, as in the kernel, and the module
// loads.
#include <linux/module.h>

extern "C" int hk_test_nowhere(void) __attribute__((weak));

static int __init weak_import_init(void) {
    printk(KERN_INFO "weak: %s\n", hk_test_nowhere != NULL ? "present" : "absent");
    return 0;
}

module_init(weak_import_init);
