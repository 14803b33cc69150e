/* Module entry of the fake serlane: nothing to set up. */
#include <linux/init.h>
#include <linux/module.h>

static int __init serlane_fake_init(void) {
    return 0;
}

static void __exit serlane_fake_exit(void) {}

module_init(serlane_fake_init);
module_exit(serlane_fake_exit);
MODULE_LICENSE("GPL");
