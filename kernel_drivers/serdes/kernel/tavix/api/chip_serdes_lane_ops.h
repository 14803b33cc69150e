/* The lane operations: one row each, for the exported function, the chip's operation and its slot.
 *
 * CHIP_SERDES_LANE_OP(op, slot, EXPORTED | INTERNAL, PROTO(params...), ARGS(args...), kind, (spec))
 *   chip_<op>(params) calls the member slot of TAVIX_API_REGISTER_S with args; EXPORTED makes it a
 *   kernel symbol of the module. chip0_<op> is chip0's operation in that slot, by kind: NONE (the
 *   slot stays empty on chip0), OWN (written by hand; spec is ()) or LANE, generated from
 *   (CHECKS(check...), RESOLVE(step), SLOT(member, step), LANE_ARGS(args...) | MACRO_ARGS(args...)):
 *   the argument checks in order, each NOT_NULL(arg, ELSE(status)) or BELOW(arg, end, ELSE(status)),
 *   then the lane looked up (a failure gives RESOLVE's step), then the class slot member called with
 *   the lane's context and register copy and LANE_ARGS, or the macro's context and MACRO_ARGS (a
 *   failing or empty slot gives SLOT's step).
 *
 * Each includer defines CHIP_SERDES_LANE_OP to emit one thing per row, said beside its #include:
 *   chip_serdes_api.h         the prototype of chip_<op>
 *   chip_serdes_api_lane.cpp  chip_<op> itself, and its EXPORT_SYMBOL
 *   chip0_lane_ops.h          the prototype of chip0_<op> (but NONE rows)
 *   chip0_lane_ops_list.cpp   chip0_<op> of each LANE row
 * A field reaches an includer through its label (chip_serdes_lane_fields.h): a field under another
 * label than its place wants names no macro and fails to compile. This file has no include guard
 * on purpose. */
#include "chip_serdes_lane_fields.h"

/* Chip topology, lane ids, clocks and status. */
CHIP_SERDES_LANE_OP(get_serdes_info_all, p_chip_get_serdes_info_all, INTERNAL,
		    PROTO(u32 chip_id, u32 phy_sds_id, void *chip_info,
			  void **tavix_cfg_func),
		    ARGS(chip_id, phy_sds_id, chip_info, tavix_cfg_func), OWN,
		    ())
CHIP_SERDES_LANE_OP(get_serdes_macro_use, p_chip_get_serdes_macro_use, INTERNAL,
		    PROTO(void **macro_use_info, u32 chip_id, u32 macro_id),
		    ARGS(macro_use_info, chip_id, macro_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_core_pwr, p_chip_serdes_core_pwr, INTERNAL,
		    PROTO(u32 chip_id, u32 macro_id, u32 pwr_flag),
		    ARGS(chip_id, macro_id, pwr_flag), OWN, ())
CHIP_SERDES_LANE_OP(serdes_core_rst, p_chip_serdes_core_rst, INTERNAL,
		    PROTO(u32 chip_id, u32 macro_id, u32 rst_flag),
		    ARGS(chip_id, macro_id, rst_flag), OWN, ())
CHIP_SERDES_LANE_OP(serdes_lane_rst, p_chip_serdes_lane_rst, INTERNAL,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 rst_flag),
		    ARGS(chip_id, phy_sds_id, rst_flag), OWN, ())
CHIP_SERDES_LANE_OP(get_temperature, p_chip_get_temperature, INTERNAL,
		    PROTO(u32 chip_id, int32 *temperature),
		    ARGS(chip_id, temperature), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_phy_2_macro, p_chip_serdes_get_phy_2_macro,
		    EXPORTED, PROTO(u32 chip_id, u32 phy_sds_id, u32 *macro_id),
		    ARGS(chip_id, phy_sds_id, macro_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_macro_2_first_phy,
		    p_chip_serdes_get_macro_2_first_phy, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id, u32 *phy_sds_id),
		    ARGS(chip_id, macro_id, phy_sds_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_macro_2_phy_and_num,
		    p_chip_serdes_get_macro_2_phy_and_num, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id, u32 *phy_sds_id,
			  u32 *ds_num),
		    ARGS(chip_id, macro_id, phy_sds_id, ds_num), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_phy_2_ds, p_chip_serdes_get_phy_2_ds, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 *macro_id,
			  u32 *ds_id),
		    ARGS(chip_id, phy_sds_id, macro_id, ds_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_ds_2_phy, p_chip_serdes_get_ds_2_phy, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id, u32 ds_id,
			  u32 *phy_sds_id),
		    ARGS(chip_id, macro_id, ds_id, phy_sds_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_id_map, p_chip_serdes_show_id_map, EXPORTED,
		    PROTO(u32 chip_id, char *out_str, u32 str_len,
			  u32 *str_offset),
		    ARGS(chip_id, out_str, str_len, str_offset), OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_fre_plan, p_chip_serdes_show_fre_plan, EXPORTED,
		    PROTO(u32 chip_id, u32 plan_id, char *out_str, u32 str_len,
			  u32 *str_offset),
		    ARGS(chip_id, plan_id, out_str, str_len, str_offset), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_get_mclk, p_chip_serdes_get_mclk, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id, u32 cs_id, u32 *mclk_khz,
			  u32 *mclk32b_khz),
		    ARGS(chip_id, macro_id, cs_id, mclk_khz, mclk32b_khz), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_get_data_rate, p_chip_serdes_get_data_rate, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 *data_rate_khz),
		    ARGS(chip_id, phy_sds_id, data_rate_khz), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_spine_sel, p_chip_serdes_get_spine_sel, INTERNAL,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 *spine_sel),
		    ARGS(chip_id, phy_sds_id, spine_sel), LANE,
		    (CHECKS(NOT_NULL(spine_sel, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_spine_sel, 3), LANE_ARGS(spine_sel)))
CHIP_SERDES_LANE_OP(serdes_get_ds_top_status, p_chip_serdes_get_ds_top_status,
		    EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_DS_TOP_FSM_E *status),
		    ARGS(chip_id, phy_sds_id, status), OWN, ())

/* Macro and lane power, resets, re-initialisation and firmware. */
CHIP_SERDES_LANE_OP(serdes_set_macro_powerup, p_chip_serdes_set_macro_powerup,
		    EXPORTED, PROTO(u32 chip_id, u32 phy_sds_id),
		    ARGS(chip_id, phy_sds_id), LANE,
		    (CHECKS(), RESOLVE(1), SLOT(tavsd_set_macro_powerup, 2),
		     MACRO_ARGS()))
CHIP_SERDES_LANE_OP(serdes_macro_reset, p_chip_serdes_macro_reset, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id),
		    ARGS(chip_id, phy_sds_id), LANE,
		    (CHECKS(), RESOLVE(1), SLOT(tavsd_macro_reset, 2),
		     MACRO_ARGS()))
CHIP_SERDES_LANE_OP(serdes_set_macro_powerdown,
		    p_chip_serdes_set_macro_powerdown, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id),
		    ARGS(chip_id, phy_sds_id), LANE,
		    (CHECKS(), RESOLVE(1), SLOT(tavsd_set_macro_powerdown, 2),
		     MACRO_ARGS()))
CHIP_SERDES_LANE_OP(serdes_set_ds_power, p_chip_serdes_set_ds_power, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_POWER_TYPE_E power_type),
		    ARGS(chip_id, phy_sds_id, power_type), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_ds_power, p_chip_serdes_get_ds_power, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_POWER_TYPE_E *power_type),
		    ARGS(chip_id, phy_sds_id, power_type), LANE,
		    (CHECKS(NOT_NULL(power_type, ELSE(1))), RESOLVE(1),
		     SLOT(tavsd_get_ds_power, 3), LANE_ARGS(power_type)))
CHIP_SERDES_LANE_OP(serdes_set_tx_power, p_chip_serdes_set_tx_power, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_POWER_TYPE_E power_type),
		    ARGS(chip_id, phy_sds_id, power_type), LANE,
		    (CHECKS(BELOW(power_type, SERDES_POWER_END, ELSE(1))),
		     RESOLVE(2), SLOT(tavsd_set_tx_power, 3),
		     LANE_ARGS(power_type)))
CHIP_SERDES_LANE_OP(serdes_get_tx_power, p_chip_serdes_get_tx_power, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_POWER_TYPE_E *power_type),
		    ARGS(chip_id, phy_sds_id, power_type), LANE,
		    (CHECKS(NOT_NULL(power_type, ELSE(1))), RESOLVE(1),
		     SLOT(tavsd_get_tx_power, 3), LANE_ARGS(power_type)))
CHIP_SERDES_LANE_OP(serdes_set_rx_power, p_chip_serdes_set_rx_power, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_POWER_TYPE_E power_type),
		    ARGS(chip_id, phy_sds_id, power_type), LANE,
		    (CHECKS(BELOW(power_type, SERDES_POWER_END, ELSE(1))),
		     RESOLVE(1), SLOT(tavsd_set_rx_power, 3),
		     LANE_ARGS(power_type)))
CHIP_SERDES_LANE_OP(serdes_get_rx_power, p_chip_serdes_get_rx_power, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_POWER_TYPE_E *power_type),
		    ARGS(chip_id, phy_sds_id, power_type), LANE,
		    (CHECKS(NOT_NULL(power_type, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_rx_power, 3), LANE_ARGS(power_type)))
CHIP_SERDES_LANE_OP(serdes_set_mcu_reset, p_chip_serdes_set_mcu_reset, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_RESET_TYPE_E reset_type),
		    ARGS(chip_id, phy_sds_id, reset_type), LANE,
		    (CHECKS(BELOW(reset_type, SERDES_RESET_END, ELSE(1))),
		     RESOLVE(1), SLOT(tavsd_set_mcu_reset, 3),
		     MACRO_ARGS(reset_type)))
CHIP_SERDES_LANE_OP(
	serdes_set_ds_api_reset, p_chip_serdes_set_ds_api_reset, EXPORTED,
	PROTO(u32 chip_id, u32 phy_sds_id, SERDES_RESET_TYPE_E ctle_reset),
	ARGS(chip_id, phy_sds_id, ctle_reset), LANE,
	(CHECKS(BELOW(ctle_reset, SERDES_RESET_END, ELSE(1))), RESOLVE(2),
	 SLOT(tavsd_set_ds_api_reset, 3), LANE_ARGS(ctle_reset)))
CHIP_SERDES_LANE_OP(serdes_set_tx_reset, p_chip_serdes_set_tx_reset, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_RESET_TYPE_E reset_type),
		    ARGS(chip_id, phy_sds_id, reset_type), LANE,
		    (CHECKS(BELOW(reset_type, SERDES_RESET_END, ELSE(1))),
		     RESOLVE(2), SLOT(tavsd_set_tx_reset, 3),
		     LANE_ARGS(reset_type)))
CHIP_SERDES_LANE_OP(serdes_set_rx_reset, p_chip_serdes_set_rx_reset, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_RESET_TYPE_E reset_type),
		    ARGS(chip_id, phy_sds_id, reset_type), LANE,
		    (CHECKS(BELOW(reset_type, SERDES_RESET_END, ELSE(1))),
		     RESOLVE(2), SLOT(tavsd_set_rx_reset, 3),
		     LANE_ARGS(reset_type)))
CHIP_SERDES_LANE_OP(serdes_macro_reinit, p_chip_serdes_macro_reinit, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id,
			  TAVIX_API_SERDES_INIT_S *serdes_use_info),
		    ARGS(chip_id, macro_id, serdes_use_info), OWN, ())
CHIP_SERDES_LANE_OP(serdes_macro_reinit_use_mode,
		    p_chip_serdes_macro_reinit_usemode, INTERNAL,
		    PROTO(u32 chip_id, u32 macro_id,
			  TAVIX_API_SERDES_INIT_S *serdes_use_info,
			  u64 mode_param),
		    ARGS(chip_id, macro_id, serdes_use_info, mode_param), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_get_init_value, p_chip_serdes_get_init_value,
		    INTERNAL,
		    PROTO(u32 chip_id, u32 start_lane, u32 lane_num,
			  TAVIX_API_SERDES_INIT_S *serdes_init_value),
		    ARGS(chip_id, start_lane, lane_num, serdes_init_value),
		    NONE, ())
CHIP_SERDES_LANE_OP(serdes_par_init, p_chip_serdes_par_init, EXPORTED,
		    PROTO(u32 chip_id, u32 lane_num,
			  TAVIX_API_SERDES_INIT_S *serdes_use_info),
		    ARGS(chip_id, lane_num, serdes_use_info), OWN, ())
CHIP_SERDES_LANE_OP(serdes_lane_reinit, p_chip_serdes_lane_reinit, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_CS_CALIB_VER_E cs_calib_ver),
		    ARGS(chip_id, phy_sds_id, cs_calib_ver), OWN, ())
CHIP_SERDES_LANE_OP(serdes_upgrade_fw, p_chip_serdes_upgrade_fw, INTERNAL,
		    PROTO(u32 chip_id, u32 macro_id, u32 fw_type, u8 **buff,
			  u32 *buff_len),
		    ARGS(chip_id, macro_id, fw_type, buff, buff_len), OWN, ())
CHIP_SERDES_LANE_OP(serdes_set_ssc_ppm, p_chip_serdes_set_ssc_ppm, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id, char *str_param),
		    ARGS(chip_id, macro_id, str_param), OWN, ())

/* Lane parameters (polarity, TX FIR and swing, RX CTLE and taps, adaptation, ADC). */
CHIP_SERDES_LANE_OP(serdes_set_pn_change, p_chip_serdes_set_pn_change, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_DIRECTION_E direction, u32 ctl_en),
		    ARGS(chip_id, phy_sds_id, direction, ctl_en), OWN, ())
CHIP_SERDES_LANE_OP(serdes_set_pn_reg, p_chip_serdes_set_pn_reg, INTERNAL,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_DIRECTION_E direction, u32 ctl_en),
		    ARGS(chip_id, phy_sds_id, direction, ctl_en), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_pn_change, p_chip_serdes_get_pn_change, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_DIRECTION_E direction, u32 *ctl_en),
		    ARGS(chip_id, phy_sds_id, direction, ctl_en), LANE,
		    (CHECKS(NOT_NULL(ctl_en, ELSE(1)),
			    BELOW(direction, SERDES_DIRECTION_END, ELSE(2))),
		     RESOLVE(3), SLOT(tavsd_get_pn_change, 4),
		     LANE_ARGS(direction, ctl_en)))
CHIP_SERDES_LANE_OP(serdes_set_tx_fir, p_chip_serdes_set_tx_fir, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  const TAVIX_TX_FIR_PARA_S *ds_pre_post),
		    ARGS(chip_id, phy_sds_id, ds_pre_post), OWN, ())
CHIP_SERDES_LANE_OP(serdes_set_tx_fir_reg, p_chip_serdes_set_tx_fir_reg,
		    EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  const TAVIX_TX_FIR_PARA_S *ds_pre_post),
		    ARGS(chip_id, phy_sds_id, ds_pre_post), LANE,
		    (CHECKS(NOT_NULL(ds_pre_post, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_set_tx_fir, 3),
		     LANE_ARGS(TAVIX_SERDES_FIR_MODE_FS_BASE_ON_64,
			       ds_pre_post)))
CHIP_SERDES_LANE_OP(serdes_get_tx_fir, p_chip_serdes_get_tx_fir, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_TX_FIR_PARA_S *ds_pre_post),
		    ARGS(chip_id, phy_sds_id, ds_pre_post), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_tx_swing, p_chip_serdes_get_tx_swing, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 *amp_ctl),
		    ARGS(chip_id, phy_sds_id, amp_ctl), LANE,
		    (CHECKS(NOT_NULL(amp_ctl, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_tx_swing, 2), LANE_ARGS(amp_ctl)))
CHIP_SERDES_LANE_OP(serdes_set_tx_swing, p_chip_serdes_set_tx_swing, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 amp_ctl),
		    ARGS(chip_id, phy_sds_id, amp_ctl), LANE,
		    (CHECKS(), RESOLVE(2), SLOT(tavsd_set_tx_swing, 2),
		     LANE_ARGS(amp_ctl)))
CHIP_SERDES_LANE_OP(serdes_set_rx_para, p_chip_serdes_set_rx_para, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg),
		    ARGS(chip_id, phy_sds_id, ctle_cfg), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_rx_para, p_chip_serdes_get_rx_para, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg),
		    ARGS(chip_id, phy_sds_id, ctle_cfg), LANE,
		    (CHECKS(NOT_NULL(ctle_cfg, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_rx_para, 3), LANE_ARGS(ctle_cfg)))
CHIP_SERDES_LANE_OP(serdes_set_rx_tap, p_chip_serdes_set_rx_tap, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_SERDES_RX_TAP_S *tap_cfg),
		    ARGS(chip_id, phy_sds_id, tap_cfg), LANE,
		    (CHECKS(NOT_NULL(tap_cfg, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_set_rx_tap, 3), LANE_ARGS(tap_cfg)))
CHIP_SERDES_LANE_OP(serdes_get_rx_tap, p_chip_serdes_get_rx_tap, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_SERDES_RX_TAP_S *tap_cfg),
		    ARGS(chip_id, phy_sds_id, tap_cfg), LANE,
		    (CHECKS(NOT_NULL(tap_cfg, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_rx_tap, 3), LANE_ARGS(tap_cfg)))
CHIP_SERDES_LANE_OP(serdes_set_bitorder, p_chip_serdes_set_bitorder, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_DIRECTION_E direction,
			  SERDES_BITORDER_E bitordes),
		    ARGS(chip_id, phy_sds_id, direction, bitordes), LANE,
		    (CHECKS(BELOW(direction, SERDES_DIRECTION_END, ELSE(1)),
			    BELOW(bitordes, SERDES_BITORDER_END, ELSE(2))),
		     RESOLVE(3), SLOT(tavsd_set_bitorder, 4),
		     LANE_ARGS(direction, bitordes)))
CHIP_SERDES_LANE_OP(serdes_get_bitorder, p_chip_serdes_get_bitorder, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_DIRECTION_E direction,
			  SERDES_BITORDER_E *bitordes),
		    ARGS(chip_id, phy_sds_id, direction, bitordes), LANE,
		    (CHECKS(NOT_NULL(bitordes, ELSE(1)),
			    BELOW(direction, SERDES_DIRECTION_END, ELSE(2))),
		     RESOLVE(3), SLOT(tavsd_get_bitorder, 4),
		     LANE_ARGS(direction, bitordes)))
CHIP_SERDES_LANE_OP(serdes_set_cdr_freeze, p_chip_serdes_set_cdr_freeze,
		    EXPORTED, PROTO(u32 chip_id, u32 phy_sds_id, u32 ctl_en),
		    ARGS(chip_id, phy_sds_id, ctl_en), LANE,
		    (CHECKS(), RESOLVE(1), SLOT(tavsd_set_cdr_freeze, 2),
		     LANE_ARGS(ctl_en)))
CHIP_SERDES_LANE_OP(
	serdes_set_ctle_dfe_api, p_chip_serdes_set_ctle_dfe_api, EXPORTED,
	PROTO(u32 chip_id, u32 phy_sds_id, u32 dfe_serdes_ctrl,
	      u32 ctle_serdes_ctrl),
	ARGS(chip_id, phy_sds_id, dfe_serdes_ctrl, ctle_serdes_ctrl), OWN, ())
CHIP_SERDES_LANE_OP(serdes_set_adapt_api, p_chip_serdes_set_adapt_api, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_ADAPT_API_CFG_S *adapt_cfg),
		    ARGS(chip_id, phy_sds_id, adapt_cfg), OWN, ())
CHIP_SERDES_LANE_OP(serdes_adapt_process, p_chip_serdes_adapt_process, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_ADAPT_PROTECT_S *adapt_protect_info),
		    ARGS(chip_id, phy_sds_id, adapt_protect_info), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_adc, p_chip_serdes_get_adc, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_ADC_PARA_S *pst_adc_para, u16 *p_mos_df_code),
		    ARGS(chip_id, phy_sds_id, pst_adc_para, p_mos_df_code), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_get_alos_status, p_chip_serdes_get_alos_status,
		    EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 *alos_flag),
		    ARGS(chip_id, phy_sds_id, alos_flag), LANE,
		    (CHECKS(NOT_NULL(alos_flag, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_alos_status, 3), LANE_ARGS(alos_flag)))

/* Configuration prints, register dumps, PRBS, loopback, eye scans and register access. */
CHIP_SERDES_LANE_OP(serdes_show_cs_cfg, p_chip_serdes_show_cs_cfg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 cs_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, cs_id, out_str, str_len,
			 str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_tx_cfg, p_chip_serdes_show_tx_cfg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_rx_cfg, p_chip_serdes_show_rx_cfg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_ds_cfg, p_chip_serdes_show_ds_cfg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_dump_cs_reg, p_chip_serdes_dump_cs_reg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 cs_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, cs_id, out_str, str_len,
			 str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_dump_ds_reg, p_chip_serdes_dump_ds_reg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_dump_csds_reg, p_chip_serdes_dump_csds_reg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_dump_ram_reg, p_chip_serdes_dump_ram_reg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_dump_rom_reg, p_chip_serdes_dump_rom_reg, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_dump_adapt_log, p_chip_serdes_dump_adapt_log,
		    INTERNAL,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    NONE, ())
CHIP_SERDES_LANE_OP(serdes_set_tx_prbs, p_chip_serdes_set_tx_prbs, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_PRBS_TYPE_E prbs_type),
		    ARGS(chip_id, phy_sds_id, prbs_type), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_tx_prbs, p_chip_serdes_get_tx_prbs, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_PRBS_TYPE_E *prbs_type),
		    ARGS(chip_id, phy_sds_id, prbs_type), LANE,
		    (CHECKS(NOT_NULL(prbs_type, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_tx_prbs, 3), LANE_ARGS(prbs_type)))
CHIP_SERDES_LANE_OP(serdes_set_prbs_data, p_chip_serdes_set_prbs_data, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  const TAVIX_PRBS_CUSTOM_DATA_S *custom_data),
		    ARGS(chip_id, phy_sds_id, custom_data), LANE,
		    (CHECKS(NOT_NULL(custom_data, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_set_prbs_data, 3), LANE_ARGS(custom_data)))
CHIP_SERDES_LANE_OP(serdes_set_rx_prbs, p_chip_serdes_set_rx_prbs, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_PRBS_TYPE_E prbs_type),
		    ARGS(chip_id, phy_sds_id, prbs_type), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_rx_prbs, p_chip_serdes_get_rx_prbs, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_PRBS_TYPE_E *prbs_type),
		    ARGS(chip_id, phy_sds_id, prbs_type), LANE,
		    (CHECKS(NOT_NULL(prbs_type, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_rx_prbs, 3), LANE_ARGS(prbs_type)))
CHIP_SERDES_LANE_OP(serdes_get_prbs_status, p_chip_serdes_get_prbs_status,
		    EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_PRBS_STATUS_S *status),
		    ARGS(chip_id, phy_sds_id, status), LANE,
		    (CHECKS(NOT_NULL(status, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_prbs_status, 3), LANE_ARGS(status)))
CHIP_SERDES_LANE_OP(serdes_set_loopback, p_chip_serdes_set_loopback, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_LOOPBACK_TYPE_E loopback_type),
		    ARGS(chip_id, phy_sds_id, loopback_type), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_loopback, p_chip_serdes_get_loopback, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  SERDES_LOOPBACK_TYPE_E *loopback_type),
		    ARGS(chip_id, phy_sds_id, loopback_type), LANE,
		    (CHECKS(NOT_NULL(loopback_type, ELSE(1))), RESOLVE(2),
		     SLOT(tavsd_get_loopback, 3), LANE_ARGS(loopback_type)))
CHIP_SERDES_LANE_OP(serdes_eye_scan_full, p_chip_serdes_eye_scan_full, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_eye_scan_full_data, p_chip_serdes_eye_scan_full_data,
		    EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_FULL_EYE_POINT_S *eye_data, u32 buf_len,
			  u32 *valid_len),
		    ARGS(chip_id, phy_sds_id, eye_data, buf_len, valid_len),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_eye_scan_full_print,
		    p_chip_serdes_eye_scan_full_print, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, char *out_str,
			  u32 str_len, u32 *str_offset),
		    ARGS(chip_id, phy_sds_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_eye_scan_four_point,
		    p_chip_serdes_eye_scan_four_point, EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id,
			  TAVIX_EYE_RESULT_S *rslt),
		    ARGS(chip_id, phy_sds_id, rslt), OWN, ())
CHIP_SERDES_LANE_OP(serdes_pcie_link_log, p_chip_serdes_pcie_link_log, EXPORTED,
		    PROTO(u32 chip_id, u32 start_sds_id, u32 lane_num,
			  char *out_str, u32 str_len, u32 *str_offset),
		    ARGS(chip_id, start_sds_id, lane_num, out_str, str_len,
			 str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_name_read, p_chip_serdes_name_read, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			  const char *field_name, u32 *reg_value),
		    ARGS(chip_id, macro_id, cs_or_ds_id, field_name, reg_value),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_name_write, p_chip_serdes_name_write, EXPORTED,
		    PROTO(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			  const char *field_name, u32 reg_value),
		    ARGS(chip_id, macro_id, cs_or_ds_id, field_name, reg_value),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_read_reg_by_addr, p_chip_serdes_read_reg_by_addr,
		    EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
			  u32 *reg_value),
		    ARGS(chip_id, phy_sds_id, reg_addr, reg_value), OWN, ())
CHIP_SERDES_LANE_OP(serdes_write_reg_by_addr, p_chip_serdes_write_reg_by_addr,
		    EXPORTED,
		    PROTO(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
			  u32 reg_value),
		    ARGS(chip_id, phy_sds_id, reg_addr, reg_value), OWN, ())
