/* Nothing is captured, no thread runs and no sysfs directory exists yet: the steps succeed
 * without work, so the load and unload order stays the final one. */
#include "pcie_later_stages.h"

int pcie_get_bios_config(void)
{
    return 0;
}

void pcie_ras_int_unmask_thread_exit(void)
{
}

int pcie_rc_add_sysfs(void)
{
    return 0;
}

void pcie_rc_del_sysfs(void)
{
}
