/* The compiled chip operation table of this chip type and the registration of a chip. */
#include <safemem.h>

#include "chip0_lane_ops.h"
#include "tavsd_registry.h"

/* chip0's operation per slot, in the slots' order; a slot not named here has no operation on this
 * chip type and stays NULL. */
static const TAVIX_API_REGISTER_S chip0_serdes_api = {
	.p_chip_get_serdes_info = chip0_get_serdes_info,
	.p_chip_get_serdes_info_all = chip0_get_serdes_info_all,
	.p_chip_get_serdes_macro_use = chip0_get_serdes_macro_use,
	.p_chip_serdes_core_pwr = chip0_serdes_core_pwr,
	.p_chip_serdes_core_rst = chip0_serdes_core_rst,
	.p_chip_serdes_lane_rst = chip0_serdes_lane_rst,
	.p_chip_get_temperature = chip0_get_temperature,
	.p_chip_serdes_get_phy_2_macro = chip0_serdes_get_phy_2_macro,
	.p_chip_serdes_get_macro_2_first_phy =
		chip0_serdes_get_macro_2_first_phy,
	.p_chip_serdes_get_macro_2_phy_and_num =
		chip0_serdes_get_macro_2_phy_and_num,
	.p_chip_serdes_get_phy_2_ds = chip0_serdes_get_phy_2_ds,
	.p_chip_serdes_get_ds_2_phy = chip0_serdes_get_ds_2_phy,
	.p_chip_serdes_show_id_map = chip0_serdes_show_id_map,
	.p_chip_serdes_show_fre_plan = chip0_serdes_show_fre_plan,
	.p_chip_serdes_set_macro_powerup = chip0_serdes_set_macro_powerup,
	.p_chip_serdes_macro_reset = chip0_serdes_macro_reset,
	.p_chip_serdes_set_macro_powerdown = chip0_serdes_set_macro_powerdown,
	.p_chip_serdes_set_ds_power = chip0_serdes_set_ds_power,
	.p_chip_serdes_get_ds_power = chip0_serdes_get_ds_power,
	.p_chip_serdes_set_tx_power = chip0_serdes_set_tx_power,
	.p_chip_serdes_get_tx_power = chip0_serdes_get_tx_power,
	.p_chip_serdes_set_rx_power = chip0_serdes_set_rx_power,
	.p_chip_serdes_get_rx_power = chip0_serdes_get_rx_power,
	.p_chip_serdes_set_mcu_reset = chip0_serdes_set_mcu_reset,
	.p_chip_serdes_set_ds_api_reset = chip0_serdes_set_ds_api_reset,
	.p_chip_serdes_set_tx_reset = chip0_serdes_set_tx_reset,
	.p_chip_serdes_set_rx_reset = chip0_serdes_set_rx_reset,
	.p_chip_serdes_get_spine_sel = chip0_serdes_get_spine_sel,
	.p_chip_serdes_show_cs_cfg = chip0_serdes_show_cs_cfg,
	.p_chip_serdes_show_tx_cfg = chip0_serdes_show_tx_cfg,
	.p_chip_serdes_show_rx_cfg = chip0_serdes_show_rx_cfg,
	.p_chip_serdes_show_ds_cfg = chip0_serdes_show_ds_cfg,
	.p_chip_serdes_set_pn_change = chip0_serdes_set_pn_change,
	.p_chip_serdes_set_pn_reg = chip0_serdes_set_pn_reg,
	.p_chip_serdes_get_pn_change = chip0_serdes_get_pn_change,
	.p_chip_serdes_dump_cs_reg = chip0_serdes_dump_cs_reg,
	.p_chip_serdes_dump_ds_reg = chip0_serdes_dump_ds_reg,
	.p_chip_serdes_dump_csds_reg = chip0_serdes_dump_csds_reg,
	.p_chip_serdes_dump_ram_reg = chip0_serdes_dump_ram_reg,
	.p_chip_serdes_dump_rom_reg = chip0_serdes_dump_rom_reg,
	.p_chip_serdes_set_tx_prbs = chip0_serdes_set_tx_prbs,
	.p_chip_serdes_get_tx_prbs = chip0_serdes_get_tx_prbs,
	.p_chip_serdes_set_prbs_data = chip0_serdes_set_prbs_data,
	.p_chip_serdes_set_rx_prbs = chip0_serdes_set_rx_prbs,
	.p_chip_serdes_get_rx_prbs = chip0_serdes_get_rx_prbs,
	.p_chip_serdes_get_prbs_status = chip0_serdes_get_prbs_status,
	.p_chip_serdes_set_loopback = chip0_serdes_set_loopback,
	.p_chip_serdes_get_loopback = chip0_serdes_get_loopback,
	.p_chip_serdes_eye_scan_full = chip0_serdes_eye_scan_full,
	.p_chip_serdes_eye_scan_full_data = chip0_serdes_eye_scan_full_data,
	.p_chip_serdes_set_tx_fir = chip0_serdes_set_tx_fir,
	.p_chip_serdes_set_tx_fir_reg = chip0_serdes_set_tx_fir_reg,
	.p_chip_serdes_get_tx_swing = chip0_serdes_get_tx_swing,
	.p_chip_serdes_set_tx_swing = chip0_serdes_set_tx_swing,
	.p_chip_serdes_set_rx_para = chip0_serdes_set_rx_para,
	.p_chip_serdes_get_rx_para = chip0_serdes_get_rx_para,
	.p_chip_serdes_set_rx_tap = chip0_serdes_set_rx_tap,
	.p_chip_serdes_get_rx_tap = chip0_serdes_get_rx_tap,
	.p_chip_serdes_set_bitorder = chip0_serdes_set_bitorder,
	.p_chip_serdes_get_bitorder = chip0_serdes_get_bitorder,
	.p_chip_serdes_set_cdr_freeze = chip0_serdes_set_cdr_freeze,
	.p_chip_serdes_get_data_rate = chip0_serdes_get_data_rate,
	.p_chip_serdes_get_mclk = chip0_serdes_get_mclk,
	.p_chip_serdes_get_alos_status = chip0_serdes_get_alos_status,
	.p_chip_serdes_name_read = chip0_serdes_name_read,
	.p_chip_serdes_name_write = chip0_serdes_name_write,
	.p_chip_serdes_read_reg_by_addr = chip0_serdes_read_reg_by_addr,
	.p_chip_serdes_write_reg_by_addr = chip0_serdes_write_reg_by_addr,
	.p_chip_serdes_eye_scan_four_point = chip0_serdes_eye_scan_four_point,
	.p_chip_serdes_get_tx_fir = chip0_serdes_get_tx_fir,
	.p_chip_serdes_set_ctle_dfe_api = chip0_serdes_set_ctle_dfe_api,
	.p_chip_serdes_set_adapt_api = chip0_serdes_set_adapt_api,
	.p_chip_serdes_adapt_process = chip0_serdes_adapt_process,
	.p_chip_serdes_get_ds_top_status = chip0_serdes_get_ds_top_status,
	.p_chip_serdes_macro_reinit = chip0_serdes_macro_reinit,
	.p_chip_serdes_macro_reinit_usemode =
		chip0_serdes_macro_reinit_use_mode,
	.p_chip_serdes_par_init = chip0_serdes_par_init,
	.p_chip_serdes_lane_reinit = chip0_serdes_lane_reinit,
	.p_chip_serdes_eye_scan_full_print = chip0_serdes_eye_scan_full_print,
	.p_chip_serdes_status_get = chip0_serdes_status_get,
	.p_chip_serdes_get_adc = chip0_serdes_get_adc,
	.p_chip_serdes_upgrade_fw = chip0_serdes_upgrade_fw,
	.p_chip_serdes_set_ssc_ppm = chip0_serdes_set_ssc_ppm,
	.p_chip_serdes_pcie_link_log = chip0_serdes_pcie_link_log,
};

// Does two things in one call: it refreshes the global g_tavix_api_func_ptr from the constant
// table and returns the address of the constant table itself. Code that reads the global therefore
// works on a copy that the next call overwrites, while the caller of this function gets the
// original. The status of the copy is dropped, so the return value says nothing about the global.
const TAVIX_API_REGISTER_S *chip_serdes_api_ptr_get(void)
{
	(void)memcpy_s(&g_tavix_api_func_ptr, sizeof(g_tavix_api_func_ptr),
		       &chip0_serdes_api, sizeof(chip0_serdes_api));
	// The table has static storage, so the pointer stays good for as long as the module is loaded,
	// and the const type keeps a caller from changing a slot for all users.
	return &chip0_serdes_api;
}

// Registers one chip: finds the chip's record, clears it, then copies the operation table into it.
// Returns the lookup's own status if that fails, 2 if the clear or the copy fails, and 0 on
// success. Calling it again for the same chip starts the record afresh.
u32 chip0_serdes_api_register(u32 chip_id)
{
	// The lookup hands back the address of the pointer to the record, not the record, which is why
	// the lines below dereference it twice.
	TAVIX_CHIP_DIFF_INFO_S **chip_diff_info_ptr = NULL;
	const TAVIX_API_REGISTER_S *api;
	u32 ret;

	ret = chip0_diff_info_get(__func__, __LINE__, chip_id,
				  &chip_diff_info_ptr, 1);
	// A failed lookup ends here, before the still possibly NULL pointer is dereferenced.
	if (ret != 0) {
		return ret;
	}
	// Clears the whole record, not just the operation table, so anything that stores further data
	// for this chip has to run after the registration. The size is taken from the record type;
	// with one star less it would be the size of a pointer, and most of the record would keep its
	// old contents.
	if (memset_s(*chip_diff_info_ptr, sizeof(**chip_diff_info_ptr), 0,
		     sizeof(**chip_diff_info_ptr)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 2;
	}
	// Taken from the getter and not from the static table directly, so that registering a chip
	// also brings the global copy up to date.
	api = chip_serdes_api_ptr_get();
	// The chip gets its own copy by value, so a later change to the slots of one record does not
	// reach another chip's record or the constant table. Slots that are NULL in the table arrive
	// as NULL, so code that calls through the record has to test a slot first.
	if (memcpy_s(&(*chip_diff_info_ptr)->chip_api_fun_ptr,
		     sizeof((*chip_diff_info_ptr)->chip_api_fun_ptr), api,
		     sizeof(*api)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		// Same status as for a failed clear; the two cases differ in the line number of the logged
		// message. The record has lost its earlier contents by now.
		return 2;
	}
	return 0;
}
