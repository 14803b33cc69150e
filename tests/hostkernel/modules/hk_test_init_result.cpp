// Test module: its init takes pages of the order given (none when it is negative), then returns the
// result given, so a test chooses why a load fails.
#include <linux/gfp.h>
#include <linux/module.h>

static int pages_order = -1;
module_param(pages_order, int, 0444);
MODULE_PARM_DESC(pages_order, "order of the pages init takes, or none");

static int result;
module_param(result, int, 0444);
MODULE_PARM_DESC(result, "what init returns");

static int __init init_result_init(void) {
    if (pages_order >= 0) {
        unsigned long pages = __get_free_pages(GFP_KERNEL, static_cast<unsigned int>(pages_order));
        if (pages == 0) {
            return -EIO;  // the module's own code, which a load that failed for host memory must not show
        }
        free_pages(pages, static_cast<unsigned int>(pages_order));
    }
    return result;
}

module_init(init_result_init);
