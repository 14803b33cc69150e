/* The compiled chip operation table of this chip type and the registration of a chip. */
#include <safemem.h>

#include "chip0_lane_ops.h"
#include "tavsd_registry.h"

TAVIX_API_REGISTER_S g_chip_serdes_api_ptr;

TAVIX_API_REGISTER_S *chip_serdes_api_ptr_get(void)
{
	TAVIX_API_REGISTER_S *api = &g_chip_serdes_api_ptr;

	/* Slots 7, 8, 42, 75, 77, 78, 80, 83, 89, 93 and 94 have no operation on this chip type. */
	api->p_chip_get_serdes_info = chip0_get_serdes_info;
	api->p_chip_get_serdes_info_all = chip0_get_serdes_info_all;
	api->p_chip_get_serdes_macro_use = chip0_get_serdes_macro_use;
	api->p_chip_serdes_core_pwr = chip0_serdes_core_pwr;
	api->p_chip_serdes_core_rst = chip0_serdes_core_rst;
	api->p_chip_serdes_lane_rst = chip0_serdes_lane_rst;
	api->p_chip_get_temperature = chip0_get_temperature;
	api->p_chip_serdes_get_phy_2_macro = chip0_serdes_get_phy_2_macro;
	api->p_chip_serdes_get_macro_2_first_phy =
		chip0_serdes_get_macro_2_first_phy;
	api->p_chip_serdes_get_macro_2_phy_and_num =
		chip0_serdes_get_macro_2_phy_and_num;
	api->p_chip_serdes_get_phy_2_ds = chip0_serdes_get_phy_2_ds;
	api->p_chip_serdes_get_ds_2_phy = chip0_serdes_get_ds_2_phy;
	api->p_chip_serdes_show_id_map = chip0_serdes_show_id_map;
	api->p_chip_serdes_show_fre_plan = chip0_serdes_show_fre_plan;
	api->p_chip_serdes_set_macro_powerup = chip0_serdes_set_macro_powerup;
	api->p_chip_serdes_macro_reset = chip0_serdes_macro_reset;
	api->p_chip_serdes_set_macro_powerdown =
		chip0_serdes_set_macro_powerdown;
	api->p_chip_serdes_set_ds_power = chip0_serdes_set_ds_power;
	api->p_chip_serdes_get_ds_power = chip0_serdes_get_ds_power;
	api->p_chip_serdes_set_tx_power = chip0_serdes_set_tx_power;
	api->p_chip_serdes_get_tx_power = chip0_serdes_get_tx_power;
	api->p_chip_serdes_set_rx_power = chip0_serdes_set_rx_power;
	api->p_chip_serdes_get_rx_power = chip0_serdes_get_rx_power;
	api->p_chip_serdes_set_mcu_reset = chip0_serdes_set_mcu_reset;
	api->p_chip_serdes_set_ds_api_reset = chip0_serdes_set_ds_api_reset;
	api->p_chip_serdes_set_tx_reset = chip0_serdes_set_tx_reset;
	api->p_chip_serdes_set_rx_reset = chip0_serdes_set_rx_reset;
	api->p_chip_serdes_get_spine_sel = chip0_serdes_get_spine_sel;
	api->p_chip_serdes_show_cs_cfg = chip0_serdes_show_cs_cfg;
	api->p_chip_serdes_show_tx_cfg = chip0_serdes_show_tx_cfg;
	api->p_chip_serdes_show_rx_cfg = chip0_serdes_show_rx_cfg;
	api->p_chip_serdes_show_ds_cfg = chip0_serdes_show_ds_cfg;
	api->p_chip_serdes_set_pn_change = chip0_serdes_set_pn_change;
	api->p_chip_serdes_set_pn_reg = chip0_serdes_set_pn_reg;
	api->p_chip_serdes_get_pn_change = chip0_serdes_get_pn_change;
	api->p_chip_serdes_dump_cs_reg = chip0_serdes_dump_cs_reg;
	api->p_chip_serdes_dump_ds_reg = chip0_serdes_dump_ds_reg;
	api->p_chip_serdes_dump_csds_reg = chip0_serdes_dump_csds_reg;
	api->p_chip_serdes_dump_ram_reg = chip0_serdes_dump_ram_reg;
	api->p_chip_serdes_dump_rom_reg = chip0_serdes_dump_rom_reg;
	api->p_chip_serdes_set_tx_prbs = chip0_serdes_set_tx_prbs;
	api->p_chip_serdes_get_tx_prbs = chip0_serdes_get_tx_prbs;
	api->p_chip_serdes_set_prbs_data = chip0_serdes_set_prbs_data;
	api->p_chip_serdes_set_rx_prbs = chip0_serdes_set_rx_prbs;
	api->p_chip_serdes_get_rx_prbs = chip0_serdes_get_rx_prbs;
	api->p_chip_serdes_get_prbs_status = chip0_serdes_get_prbs_status;
	api->p_chip_serdes_set_loopback = chip0_serdes_set_loopback;
	api->p_chip_serdes_get_loopback = chip0_serdes_get_loopback;
	api->p_chip_serdes_eye_scan_full = chip0_serdes_eye_scan_full;
	api->p_chip_serdes_eye_scan_full_data = chip0_serdes_eye_scan_full_data;
	api->p_chip_serdes_set_tx_fir = chip0_serdes_set_tx_fir;
	api->p_chip_serdes_set_tx_fir_reg = chip0_serdes_set_tx_fir_reg;
	api->p_chip_serdes_get_tx_swing = chip0_serdes_get_tx_swing;
	api->p_chip_serdes_set_tx_swing = chip0_serdes_set_tx_swing;
	api->p_chip_serdes_set_rx_para = chip0_serdes_set_rx_para;
	api->p_chip_serdes_get_rx_para = chip0_serdes_get_rx_para;
	api->p_chip_serdes_set_rx_tap = chip0_serdes_set_rx_tap;
	api->p_chip_serdes_get_rx_tap = chip0_serdes_get_rx_tap;
	api->p_chip_serdes_set_bitorder = chip0_serdes_set_bitorder;
	api->p_chip_serdes_get_bitorder = chip0_serdes_get_bitorder;
	api->p_chip_serdes_set_cdr_freeze = chip0_serdes_set_cdr_freeze;
	api->p_chip_serdes_get_data_rate = chip0_serdes_get_data_rate;
	api->p_chip_serdes_get_mclk = chip0_serdes_get_mclk;
	api->p_chip_serdes_get_alos_status = chip0_serdes_get_alos_status;
	api->p_chip_serdes_name_read = chip0_serdes_name_read;
	api->p_chip_serdes_name_write = chip0_serdes_name_write;
	api->p_chip_serdes_read_reg_by_addr = chip0_serdes_read_reg_by_addr;
	api->p_chip_serdes_write_reg_by_addr = chip0_serdes_write_reg_by_addr;
	api->p_chip_serdes_eye_scan_four_point =
		chip0_serdes_eye_scan_four_point;
	api->p_chip_serdes_get_tx_fir = chip0_serdes_get_tx_fir;
	api->p_chip_serdes_set_ctle_dfe_api = chip0_serdes_set_ctle_dfe_api;
	api->p_chip_serdes_set_adapt_api = chip0_serdes_set_adapt_api;
	api->p_chip_serdes_adapt_process = chip0_serdes_adapt_process;
	api->p_chip_serdes_get_ds_top_status = chip0_serdes_get_ds_top_status;
	api->p_chip_serdes_macro_reinit = chip0_serdes_macro_reinit;
	api->p_chip_serdes_macro_reinit_usemode =
		chip0_serdes_macro_reinit_use_mode;
	api->p_chip_serdes_par_init = chip0_serdes_par_init;
	api->p_chip_serdes_lane_reinit = chip0_serdes_lane_reinit;
	api->p_chip_serdes_eye_scan_full_print =
		chip0_serdes_eye_scan_full_print;
	api->p_chip_serdes_status_get = chip0_serdes_status_get;
	api->p_chip_serdes_get_adc = chip0_serdes_get_adc;
	api->p_chip_serdes_upgrade_fw = chip0_serdes_upgrade_fw;
	api->p_chip_serdes_set_ssc_ppm = chip0_serdes_set_ssc_ppm;
	api->p_chip_serdes_pcie_link_log = chip0_serdes_pcie_link_log;
	(void)memcpy_s(&g_tavix_api_func_ptr, sizeof(g_tavix_api_func_ptr), api,
		       sizeof(*api));
	return api;
}

u32 chip0_serdes_api_register(u32 chip_id)
{
	TAVIX_CHIP_DIFF_INFO_S **chip_diff_info_ptr = NULL;
	TAVIX_API_REGISTER_S *api;
	u32 ret;

	ret = tavsd_chip_diff_info_get(chip_id, &chip_diff_info_ptr);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_chip_diff_info_get(chip_id, &chip_diff_info_ptr)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (memset_s(*chip_diff_info_ptr, sizeof(**chip_diff_info_ptr), 0,
		     sizeof(**chip_diff_info_ptr)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 2;
	}
	api = chip_serdes_api_ptr_get();
	if (memcpy_s(&(*chip_diff_info_ptr)->chip_api_fun_ptr,
		     sizeof((*chip_diff_info_ptr)->chip_api_fun_ptr), api,
		     sizeof(*api)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 2;
	}
	return 0;
}
