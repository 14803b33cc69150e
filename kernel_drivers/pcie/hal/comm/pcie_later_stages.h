/* Load and unload steps whose work belongs to the configuration capture, the RAS thread and the
 * sysfs directory; the entry calls them by name. */
#ifndef PCIE_LATER_STAGES_H
#define PCIE_LATER_STAGES_H

#ifdef __cplusplus
extern "C" {
#endif
int pcie_get_bios_config(void);
void pcie_ras_int_unmask_thread_exit(void);
int pcie_rc_add_sysfs(void);
void pcie_rc_del_sysfs(void);
#ifdef __cplusplus
}
#endif

#endif
