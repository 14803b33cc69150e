// Test module: needs an export of hk_test_exporter.
#include <linux/module.h>

extern "C" int hk_test_answer(void);

static int __init importer_init(void) {
    printk(KERN_INFO "importer: answer %d\n", hk_test_answer());
    return 0;
}

module_init(importer_init);
