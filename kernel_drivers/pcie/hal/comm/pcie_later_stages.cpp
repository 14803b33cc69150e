/* Nothing is captured and no thread runs yet: the steps succeed without work, so the load and
 * unload order stays the final one. */
#include "pcie_later_stages.h"

int pcie_get_bios_config(void)
{
    return 0;
}

void pcie_ras_int_unmask_thread_exit(void)
{
}
