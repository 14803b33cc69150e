/* Module entry and exit of pcxbase, and its first load stage. */
#include <linux/errno.h>
#include <linux/init.h>
#include <linux/module.h>
#include <linux/moduleparam.h>

#include "pcie_later_stages.h"
#include "pcie_link_config.h"
#include "pcie_port_record.h"
#include "pcie_reg_base.h"
#include "pcie_user_channel.h"
#include "zorv_log.h"

// Brings the driver up in two parts. The register windows, port locks, UIO memory and record
// pointers are required, and a failure there undoes the earlier steps and fails the load. Netlink
// and sysfs come after them and are optional: their failure is logged and the module stays loaded.
#define PCIE_DRIVER_VERSION "22.12.1"

// Bounds the port ids accepted by the diagnostics; mode 0444 makes it readable but not writable
// through sysfs after loading.
unsigned int env_chips = 1;
module_param(env_chips, uint, 0444);
MODULE_PARM_DESC(env_chips, "max chips number, default: 1");
EXPORT_SYMBOL(env_chips);

unsigned int ras_int_usr = 0;
module_param(ras_int_usr, uint, 0444);
MODULE_PARM_DESC(
	ras_int_usr,
	"ras_int_usr=0 ras int to kernel, ras_int_usr=1 ras int to user, default: 0");
EXPORT_SYMBOL(ras_int_usr);

static int main_init_stage1(void)
{
	u8 *start = NULL;
	int ret;

	ret = pcie_apb_probe();
	if (ret != 0) {
		return ret;
	}
	(void)pcie_port_lock_init();
	ret = uio_kpart_init();
	if (ret != 0) {
		PCIE_ERR("uio init failed! ret = %d\n", ret);
		goto err_windows;
	}
	PCIE_INFO("uio init success!\n");
	// The probe reports through its own flag, so a successful uio_kpart_init alone does not prove
	// that the device was set up.
	if (pcie_get_uio_probe_flag() != 0) {
		PCIE_ERR("pcie_uio_probe failed! ret = %d\n",
			 pcie_get_uio_probe_flag());
		ret = -1;
		goto err_uio;
	}
	if (pcie_uio_mem_start_addr(&start) != 0) {
		ret = -EINVAL;
		PCIE_ERR("pcie_rc_ltssm_addr_init failed! ret = %d\n", ret);
		goto err_uio;
	}
	pcie_rc_ltssm_addr_set(start);
	return 0;

// The labels undo in reverse order: a failure after the UIO start falls through both, a failed
// start removes only the windows.
err_uio:
	uio_kpart_exit();
err_windows:
	pcie_apb_remove();
	return ret;
}

static int __init reg_main_init(void)
{
	int ret;

	PCIE_INFO("insmod success\n");
	PCIE_INFO("PLUVEN version,%s chips: %u\n", PCIE_DRIVER_VERSION,
		  env_chips);
	PCIE_INFO("CS:\n");
	// The unsigned subtraction checks both ends at once: 0 wraps to 0xFFFFFFFF and fails, 1 to 4
	// pass, and 5 gives 4 > 3 and fails.
	if (env_chips - 1 > MAX_CHIPS - 1) {
		PCIE_ERR("env_chips val: %u > MAX_CHIPS:%u", env_chips,
			 MAX_CHIPS);
		return -EINVAL;
	}
	ret = main_init_stage1();
	if (ret != 0) {
		PCIE_ERR("main_init_stage1 failed! ret = %d\n", ret);
		return ret;
	}
	ret = pcie_netlink_init();
	if (ret != 0) {
		PCIE_ERR("netlink_init failed! ret = %d\n", ret);
	} else {
		PCIE_INFO("netlink_init success!\n");
	}
	(void)pcie_get_bios_config();
	if (pcie_rc_add_sysfs() != 0) {
		PCIE_ERR("pcie_rc_add_sysfs failed!\n");
	} else {
		PCIE_INFO("pcie_rc_add_sysfs success!\n");
	}
	return 0;
}

/* The thread and the sysfs files read registers, so both go before the windows. */
static void __exit reg_main_exit(void)
{
	PCIE_INFO("rmmod success\n");
	(void)pcie_ras_int_unmask_stop_init();
	pcie_rc_del_sysfs();
	pcie_apb_remove();
	uio_kpart_exit();
	pcie_rc_ltssm_addr_clear();
	pcie_netlink_exit();
}

module_init(reg_main_init);
module_exit(reg_main_exit);
MODULE_LICENSE("GPL");
