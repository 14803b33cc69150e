/* Registration of the 16G-class model in model-table entry 0: its field map and the operations it
 * implements; the other slots stay empty and the core answers them as missing. */
#include "tavsd_tq5r2.h"

// Fills one entry of the model table with a register map and function pointers, so that callers
// reach this model through the entry instead of by function name. It makes plain assignments only:
// no register is touched and nothing is returned. The signature of each function has to match its
// slot, and several slots carry a different name from the function behind them.
void tavsd_api_register_tq5r2(void)
{
	// The entry is filled in place through this pointer. Slots not assigned below are not cleared
	// here; they keep what they already held.
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func =
		tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ5BP_V200);

	// The map and its entry count describe one table and have to change together.
	tavix_cfg_func->module_reg_ptr = g_tavix_tq5r2_reg;
	tavix_cfg_func->reg_num = g_tavix_tq5r2_reg_num;

	tavix_cfg_func->tavsd_set_macro_powerup = tavsd_set_macro_powerup_tq5r2;
	tavix_cfg_func->tavsd_macro_reset = tavsd_macro_reset_tq5r2;
	tavix_cfg_func->tavsd_set_macro_powerdown =
		tavsd_set_macro_powerdown_tq5r2;
	tavix_cfg_func->tavsd_set_ds_power = tavsd_set_ds_power_tq5r2;
	tavix_cfg_func->tavsd_get_ds_power = tavsd_get_ds_power_tq5r2;
	tavix_cfg_func->tavsd_set_tx_power = tavsd_set_tx_power_tq5r2;
	tavix_cfg_func->tavsd_get_tx_power = tavsd_get_tx_power_tq5r2;
	tavix_cfg_func->tavsd_set_rx_power = tavsd_set_rx_power_tq5r2;
	tavix_cfg_func->tavsd_get_rx_power = tavsd_get_rx_power_tq5r2;
	tavix_cfg_func->tavsd_set_mcu_reset = tavsd_set_mcu_reset_tq5r2;
	// The adaptation code also calls this function directly to hold a lane in reset while its API
	// block is rewritten, so a change to it reaches further than this slot.
	tavix_cfg_func->tavsd_set_ds_api_reset = tavsd_set_ds_api_reset_tq5r2;
	tavix_cfg_func->tavsd_set_tx_reset = tavsd_set_tx_reset_tq5r2;
	tavix_cfg_func->tavsd_set_rx_reset = tavsd_set_rx_reset_tq5r2;
	tavix_cfg_func->tavsd_get_spine_sel = tavsd_get_ds_spine_sel_tq5r2;
	tavix_cfg_func->tavsd_get_alos_status = tavsd_get_alos_status_tq5r2;
	tavix_cfg_func->tavsd_dump_cs_reg = tavsd_dump_cs_reg_tq5r2;
	tavix_cfg_func->tavsd_dump_ds_reg = tavsd_dump_ds_reg_tq5r2;
	tavix_cfg_func->tavsd_dump_csds_reg = tavsd_dump_csds_reg_tq5r2;
	tavix_cfg_func->tavsd_dump_ram_reg = tavsd_dump_ram_reg_tq5r2;

	// This slot holds the check that goes with the eye scans registered further down.
	tavix_cfg_func->tavsd_eye_rx_power_reset_check =
		tavsd_eye_pre_check_tq5r2;
	tavix_cfg_func->tavsd_set_tx_fir = tavsd_set_tx_fir_tq5r2;
	tavix_cfg_func->tavsd_get_tx_fir = tavsd_get_tx_fir_tq5r2;
	tavix_cfg_func->tavsd_set_tx_swing = tavsd_set_tx_swing_tq5r2;
	tavix_cfg_func->tavsd_get_tx_swing = tavsd_get_tx_swing_tq5r2;
	tavix_cfg_func->tavsd_set_rx_para = tavsd_set_rx_para_tq5r2;
	tavix_cfg_func->tavsd_get_rx_para = tavsd_get_rx_para_tq5r2;
	tavix_cfg_func->tavsd_set_rx_tap = tavsd_set_rx_tap_tq5r2;
	tavix_cfg_func->tavsd_get_rx_tap = tavsd_get_rx_tap_tq5r2;
	tavix_cfg_func->tavsd_set_cdr_cfg = tavsd_set_cdr_cfg_tq5r2;
	tavix_cfg_func->tavsd_get_cdr_cfg = tavsd_get_cdr_cfg_tq5r2;
	tavix_cfg_func->tavsd_get_rx_impedance = tavsd_get_rx_impedance_tq5r2;
	tavix_cfg_func->tavsd_get_tx_impedance = tavsd_get_tx_impedance_tq5r2;
	// Reads only the first six words of the caller's configuration and forces the soft reset bit
	// on in the sixth until the block is complete.
	tavix_cfg_func->tavsd_set_adapt_api = tavsd_adapt_api_tq5r2;
	// The arguments are the DFE control and then the CTLE control, although CTLE is applied first.
	// Both are u32, so the compiler does not notice a swap.
	tavix_cfg_func->tavsd_set_ctle_dfe_api = tavsd_ctle_dfe_api_tq5r2;
	// One slot serves three actions, chosen by process_type in the argument: redo, state query and
	// firmware run.
	tavix_cfg_func->tavsd_adapt_process = tavsd_adapt_process_tq5r2;
	// Both tuning slots take microseconds, up to 50000 for coarse and 500000 for fine, and block
	// the caller while they sleep.
	tavix_cfg_func->tavsd_ctle_coarse_tune = tavsd_ctle_coarse_tune_tq5r2;
	tavix_cfg_func->tavsd_ctle_fine_tune = tavsd_ctle_fine_tune_tq5r2;
	tavix_cfg_func->tavsd_get_ds_top_status = tavsd_get_ds_top_status_tq5r2;

	tavix_cfg_func->tavsd_load_fw = tavsd_load_fw_tq5r2;
	tavix_cfg_func->tavsd_upgrade_fw = tavsd_upgrade_fw_tq5r2;
	tavix_cfg_func->tavsd_get_fw_version = tavsd_get_fw_version_tq5r2;
	tavix_cfg_func->tavsd_get_reinit_data = tavsd_get_reinit_data_tq5r2;
	// Reads the hardware and writes the saved state, not the other way round.
	tavix_cfg_func->tavsd_sync_from_hw = tavsd_sync_from_hw_tq5r2;
	// A powered-down PLL gives 3 and an unlocked one gives 4, so a nonzero return need not mean a
	// failed register access.
	tavix_cfg_func->tavsd_get_cs_clk_freq = tavsd_get_cs_clk_freq_tq5r2;
	tavix_cfg_func->tavsd_set_ssc_ppm = tavsd_set_ssc_ppm_tq5r2;
	tavix_cfg_func->tavsd_macro_step_init = tavsd_macro_step_init_tq5r2;
	tavix_cfg_func->tavsd_set_pn_change = tavsd_set_pn_change_tq5r2;
	tavix_cfg_func->tavsd_get_pn_change = tavsd_get_pn_change_tq5r2;
	tavix_cfg_func->tavsd_set_bitorder = tavsd_set_bitorder_tq5r2;
	tavix_cfg_func->tavsd_get_bitorder = tavsd_get_bitorder_tq5r2;
	tavix_cfg_func->tavsd_set_cdr_freeze = tavsd_set_cdr_freeze_en_tq5r2;
	tavix_cfg_func->tavsd_status_get = tavsd_status_get_tq5r2;
	tavix_cfg_func->tavsd_get_dpm_info = tavsd_get_dpm_info_tq5r2;
	// The three converter slots share one routine and change adc_freq in the caller's parameters.
	// Only the lane slot takes a lane number.
	tavix_cfg_func->tavsd_cs_get_adc = tavsd_cs_get_adc_data_tq5r2;
	tavix_cfg_func->tavsd_ds_get_adc = tavsd_ds_get_adc_data_tq5r2;
	tavix_cfg_func->tavsd_ss_get_adc = tavsd_ss_get_adc_data_tq5r2;
	tavix_cfg_func->tavsd_get_hvcc_lvcc = tavsd_get_hvcc_lvcc_tq5r2;
	tavix_cfg_func->tavsd_set_tx_prbs = tavsd_set_tx_prbs_tq5r2;
	tavix_cfg_func->tavsd_get_tx_prbs = tavsd_get_tx_prbs_tq5r2;
	tavix_cfg_func->tavsd_set_prbs_data = tavsd_set_prbs_data_tq5r2;
	tavix_cfg_func->tavsd_set_rx_prbs = tavsd_set_rx_prbs_tq5r2;
	tavix_cfg_func->tavsd_get_rx_prbs = tavsd_get_rx_prbs_tq5r2;
	tavix_cfg_func->tavsd_get_prbs_status = tavsd_get_prbs_status_tq5r2;
	tavix_cfg_func->tavsd_set_loopback = tavsd_set_loopback_tq5r2;
	tavix_cfg_func->tavsd_get_loopback = tavsd_get_loopback_tq5r2;
	// The four-point slot is served by the online scan; the full scan has separate slots for
	// running it and for its data.
	tavix_cfg_func->tavsd_eye_scan_four_point = tavsd_eye_online_scan_tq5r2;
	tavix_cfg_func->tavsd_eye_scan_full = tavsd_eye_scan_full_tq5r2;
	tavix_cfg_func->tavsd_eye_scan_full_data =
		tavsd_eye_scan_full_data_tq5r2;
	tavix_cfg_func->tavsd_get_key_register_info = tavsd_get_key_info_tq5r2;
	tavix_cfg_func->tavsd_show_cs_cfg = tavsd_get_clk_cfg_tq5r2;
	tavix_cfg_func->tavsd_show_tx_cfg = tavsd_get_tx_cfg_tq5r2;
	tavix_cfg_func->tavsd_show_rx_cfg = tavsd_get_rx_cfg_tq5r2;
	// The lane reset slot takes the whole reset process, unlike the single reset slots near the
	// top.
	tavix_cfg_func->tavsd_lane_reset = tavsd_ds_reset_process_tq5r2;
}
