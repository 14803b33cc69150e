// Test module: asks for a reference on itself while live and again once its exit has started.
#include <linux/module.h>

static int __init going_init(void) {
    bool got = try_module_get(THIS_MODULE);
    printk(KERN_INFO "going: get in init %d\n", got);
    if (got) {
        module_put(THIS_MODULE);
    }
    return 0;
}

static void __exit going_exit(void) {
    bool got = try_module_get(THIS_MODULE);
    printk(KERN_INFO "going: get in exit %d\n", got);
    if (got) {
        module_put(THIS_MODULE);
    }
}

module_init(going_init);
module_exit(going_exit);
