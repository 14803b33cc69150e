// Test module: a value in its data, a counter of its init runs in its zeroed data, and a byte in a
// section named as the coverage counters' (where the fuzz build's instrumentation puts them), each
// read and changed through its exports.
#include <linux/module.h>

static int value = 5;
static int init_runs;
static unsigned char counted[1] __attribute__((section("__sancov_cntrs"), used));

extern "C" void hk_test_kept_set(int v);
extern "C" void hk_test_kept_set(int v) {
    value = v;
    ++counted[0];
}
EXPORT_SYMBOL(hk_test_kept_set);

// value, init runs and counted byte as three decimal digits.
extern "C" int hk_test_kept_state(void);
extern "C" int hk_test_kept_state(void) {
    return value * 100 + init_runs * 10 + counted[0];
}
EXPORT_SYMBOL(hk_test_kept_state);

static int __init kept_init(void) {
    ++init_runs;
    return 0;
}

module_init(kept_init);
