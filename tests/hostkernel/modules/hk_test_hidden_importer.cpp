// Test module: imports a symbol that hk_test_exporter defines but does not export.
#include <linux/module.h>

extern "C" int hk_test_hidden(void);

static int __init hidden_importer_init(void) {
    return hk_test_hidden() == 7 ? 0 : -EINVAL;
}

module_init(hidden_importer_init);
