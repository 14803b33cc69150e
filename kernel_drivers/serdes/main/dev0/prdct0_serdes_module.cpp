/* Module load and exit of serlane. */
#include <linux/init.h>
#include <linux/module.h>
#include <linux/moduleparam.h>

#include "chip0_serdes.h"
#include "prdct0_serdes_module.h"
#include "serdestool_dev.h"

// Loading registers the tool device, reads the chip version, picks clock-select values from it,
// sets up the base addresses and then initialises each chip. Unloading undoes the chips, the
// addresses and the device in the opposite order. The load's error labels follow that same order,
// so a late failure falls through the clean-up of the earlier stages.
unsigned int chipn = 1;
module_param(chipn, uint, 0644);
MODULE_PARM_DESC(chipn, ".e.g. 1:1P; 2:2P; 3:3P; 4:4P");

/* Clock-select value (configuration register 0x2A08) of macros 0 to 3 by chip version. */
static const u32 g_clk_sel_default_es[CHIP0_TQ7_MACRO_NUM] = { 1, 1, 0, 0 };
static const u32 g_clk_sel_default_cs[CHIP0_TQ7_MACRO_NUM] = { 0, 0, 1, 1 };

static void prdct0_serdes_chips_uninit(void)
{
	u32 chip_id;

	for (chip_id = 0; chip_id < chipn; chip_id++) {
		(void)chip0_serdes_software_uninit(chip_id);
	}
}

/* Removal of the tool device, reported as module exit's own also when a failed load undoes its
 * registration. */
static void prdct0_serdes_tool_dev_remove(void)
{
	unregister_tool_dev("prdct0_serdes_module_exit", __LINE__);
}

static const char *prdct0_serdes_ver_text(CHIP_VER_E chip_ver_e)
{
	// The CS bit is tested first, so a value with CHIP_VER_LITE but without CHIP_VER_CS still
	// reads as ES.
	if (((u32)chip_ver_e & CHIP_VER_CS) == 0) {
		return "ES\n";
	}
	return (((u32)chip_ver_e & CHIP_VER_LITE) != 0) ? "VTA1 Lite\n" :
							  "CS\n";
}

static int __init prdct0_serdes_module_init(void)
{
	CHIP_VER_E chip_ver_e = CHIP_VER_END;
	const u32 *clk_sel;
	u32 ver_ret;
	u32 status = 0;
	u32 chip_id;
	u32 macro_id;
	int tool_ret;

	tool_ret = register_tool_dev();
	if (chipn > CHIP0_CHIP_NUM) {
		goto err_tool;
	}
	ver_ret = chip0_serdes_get_chip_ver(&chip_ver_e);
	if (chipn > 0) {
		// One choice serves all chips: macro 2, for example, gets 1 when the CS bit is set and 0
		// when it is not.
		clk_sel = (((u32)chip_ver_e & CHIP_VER_CS) != 0) ?
				  g_clk_sel_default_cs :
				  g_clk_sel_default_es;
		for (macro_id = 0; macro_id < CHIP0_TQ7_MACRO_NUM; macro_id++) {
			g_chip0_serdes_reuse_cfg[macro_id].clk_cfg[0].value =
				clk_sel[macro_id];
		}
	}
	osal_printf("chipn=%uP, chip_ver=%s\n", chipn,
		    prdct0_serdes_ver_text(chip_ver_e));
	if (tool_ret != 0 || ver_ret != 0) {
		goto err_tool;
	}
	if (chip0_serdes_base_addr_init(chip_ver_e) != 0) {
		goto err_windows;
	}
	// Results are ORed together, so a failing chip does not stop the loop; a nonzero total then
	// uninitialises all chipn chips, not just those that succeeded.
	for (chip_id = 0; chip_id < chipn; chip_id++) {
		status |= chip0_serdes_software_init(chip_id, 0, NULL, 0);
		status |= chip0_serdes_get_init_value(
			chip_id, 0, CHIP0_SERDES_ALL_LANE_NUM,
			g_tavix_serdes_init_value[chip_id]);
	}
	if (status != 0) {
		goto err_chips;
	}
	return 0;

err_chips:
	prdct0_serdes_chips_uninit();
err_windows:
	chip0_serdes_base_addr_free();
err_tool:
	prdct0_serdes_tool_dev_remove();
	return -1;
}

static void __exit prdct0_serdes_module_exit(void)
{
	prdct0_serdes_chips_uninit();
	chip0_serdes_base_addr_free();
	prdct0_serdes_tool_dev_remove();
}

module_init(prdct0_serdes_module_init);
module_exit(prdct0_serdes_module_exit);

MODULE_LICENSE("GPL");
MODULE_AUTHOR("serlane");
MODULE_DESCRIPTION("SerDes lane driver");
