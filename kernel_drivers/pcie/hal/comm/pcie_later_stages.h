/* Load and unload steps whose work belongs to the sysfs directory; the entry calls them by name. */
#ifndef PCIE_LATER_STAGES_H
#define PCIE_LATER_STAGES_H

#ifdef __cplusplus
extern "C" {
#endif
int pcie_rc_add_sysfs(void);
void pcie_rc_del_sysfs(void);
#ifdef __cplusplus
}
#endif

#endif
