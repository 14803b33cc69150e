// Test module: exports a function and a counter of its init runs; keeps one symbol unexported.
#include <linux/module.h>
#include <linux/slab.h>

// Added to 2 at each call of hk_test_answer: the default answers 42, answer_base=5 answers 7.
static unsigned int answer_base = 40;
module_param(answer_base, uint, 0644);
MODULE_PARM_DESC(answer_base, "value the answer starts from");

// Starts at zero in a fresh mapping, so a count above 1 after a reload means old data survived.
static int init_runs;

extern "C" int hk_test_answer(void);
extern "C" int hk_test_answer(void) {
    return static_cast<int>(answer_base) + 2;
}
EXPORT_SYMBOL(hk_test_answer);

extern "C" int hk_test_init_runs(void);
extern "C" int hk_test_init_runs(void) {
    return init_runs;
}
EXPORT_SYMBOL(hk_test_init_runs);

// Has external linkage but no EXPORT_SYMBOL, so a module importing it must fail to load.
extern "C" int hk_test_hidden(void);
extern "C" int hk_test_hidden(void) {
    return 7;
}

static int __init exporter_init(void) {
    ++init_runs;
    printk(KERN_INFO "exporter: init %d\n", init_runs);
    return 0;
}

static void __exit exporter_exit(void) {
    printk("exporter: exit\n");
}

module_init(exporter_init);
module_exit(exporter_exit);
