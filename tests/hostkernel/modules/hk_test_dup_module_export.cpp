// Test module: exports a name that hk_test_exporter exports too.
#include <linux/module.h>

extern "C" int hk_test_answer(void);
extern "C" int hk_test_answer(void) {
    return 1;
}
EXPORT_SYMBOL(hk_test_answer);

static int __init dup_module_export_init(void) {
    return 0;
}

module_init(dup_module_export_init);
