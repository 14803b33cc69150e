// Test module: imports two functions that nothing provides; the loader must name both.
#include <linux/module.h>

extern "C" int hk_test_nowhere_first(void);
extern "C" int hk_test_nowhere_second(void);

static int __init unknown_imports_init(void) {
    return hk_test_nowhere_first() + hk_test_nowhere_second();
}

module_init(unknown_imports_init);
