/* The lane operations: one row each, for the exported function, the chip's operation and its slot.
 *
 * CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, chip0_spec)
 *   op: chip_<op> is the API function, chip0_<op> chip0's operation.
 *   slot: the member of TAVIX_API_REGISTER_S the API function calls with args.
 *   exported: 1 when chip_<op> is a kernel symbol of the module.
 *   params, args: the parameter list and the same names as arguments, both in parentheses.
 *   chip0: NONE (the slot stays empty on chip0), OWN (chip0_<op> is written by hand), or one of
 *          the generated kinds below, chip0_<op> then being generated from chip0_spec.
 *   chip0_spec: () unless generated; else, by kind:
 *     LANE  (checks, resolve_step, member, slot_step, (slot_args)): the argument checks in order
 *           (CHIP0_ARG_NULL(arg, status), CHIP0_ARG_BELOW(arg, end, status), CHIP0_ARG_EVEN(arg,
 *           status), or none), the step of a failed lane lookup, the class slot called with
 *           slot_args (chip_info is the resolved lane) and the step of its failure.
 *     BUSY  as LANE, the class slot being called under the macro's busy words.
 *     TEXT  (checks, resolve_step, member, slot_step, (slot_args), sink_step): as LANE for a text
 *           result; once the slot succeeded, a missing out_str or str_offset gives sink_step.
 *     DUMP  (checks, resolve_step, member, empty_step, ds, sink_step): a register dump of the
 *           lane's register copy ds into the text; the slot gives no status, an empty slot gives
 *           empty_step unreported and a missing out_str or str_offset sink_step.
 *     SAVED (checks, resolve_step, save_type, save_field, saved, save_step, member, slot_step,
 *           (slot_args)): as LANE, *saved being first recorded as the save_field of a record of
 *           save_type (at save_step) so that a lane re-initialisation restores it.
 *     ADDR  (checks, resolve_step, call, (call_args), call_step): one register-layer call on the
 *           lane, resolved without its class.
 *     NAME  (call, (call_args), call_step): one register-layer call on the field field_name of the
 *           register copy cs_or_ds_id of macro macro_id (chip_info_all): a missing name gives 1, a
 *           macro beyond the chip 2.
 *
 * The includer defines CHIP_SERDES_LANE_OP; this file has no include guard on purpose. */

/* Chip topology, lane ids, clocks and status. */
CHIP_SERDES_LANE_OP(get_serdes_info_all, p_chip_get_serdes_info_all, 0,
		    (u32 chip_id, u32 phy_sds_id, void *chip_info,
		     void **tavix_cfg_func),
		    (chip_id, phy_sds_id, chip_info, tavix_cfg_func), OWN, ())
CHIP_SERDES_LANE_OP(get_serdes_macro_use, p_chip_get_serdes_macro_use, 0,
		    (void **macro_use_info, u32 chip_id, u32 macro_id),
		    (macro_use_info, chip_id, macro_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_core_pwr, p_chip_serdes_core_pwr, 0,
		    (u32 chip_id, u32 macro_id, u32 pwr_flag),
		    (chip_id, macro_id, pwr_flag), OWN, ())
CHIP_SERDES_LANE_OP(serdes_core_rst, p_chip_serdes_core_rst, 0,
		    (u32 chip_id, u32 macro_id, u32 rst_flag),
		    (chip_id, macro_id, rst_flag), OWN, ())
CHIP_SERDES_LANE_OP(serdes_lane_rst, p_chip_serdes_lane_rst, 0,
		    (u32 chip_id, u32 phy_sds_id, u32 rst_flag),
		    (chip_id, phy_sds_id, rst_flag), OWN, ())
CHIP_SERDES_LANE_OP(get_temperature, p_chip_get_temperature, 0,
		    (u32 chip_id, int32 *temperature), (chip_id, temperature),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_phy_2_macro, p_chip_serdes_get_phy_2_macro, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 *macro_id),
		    (chip_id, phy_sds_id, macro_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_macro_2_first_phy,
		    p_chip_serdes_get_macro_2_first_phy, 1,
		    (u32 chip_id, u32 macro_id, u32 *phy_sds_id),
		    (chip_id, macro_id, phy_sds_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_macro_2_phy_and_num,
		    p_chip_serdes_get_macro_2_phy_and_num, 1,
		    (u32 chip_id, u32 macro_id, u32 *phy_sds_id, u32 *ds_num),
		    (chip_id, macro_id, phy_sds_id, ds_num), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_phy_2_ds, p_chip_serdes_get_phy_2_ds, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 *macro_id, u32 *ds_id),
		    (chip_id, phy_sds_id, macro_id, ds_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_ds_2_phy, p_chip_serdes_get_ds_2_phy, 1,
		    (u32 chip_id, u32 macro_id, u32 ds_id, u32 *phy_sds_id),
		    (chip_id, macro_id, ds_id, phy_sds_id), OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_id_map, p_chip_serdes_show_id_map, 1,
		    (u32 chip_id, char *out_str, u32 str_len, u32 *str_offset),
		    (chip_id, out_str, str_len, str_offset), OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_fre_plan, p_chip_serdes_show_fre_plan, 1,
		    (u32 chip_id, u32 plan_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, plan_id, out_str, str_len, str_offset), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_mclk, p_chip_serdes_get_mclk, 1,
		    (u32 chip_id, u32 macro_id, u32 cs_id, u32 *mclk_khz,
		     u32 *mclk32b_khz),
		    (chip_id, macro_id, cs_id, mclk_khz, mclk32b_khz), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_data_rate, p_chip_serdes_get_data_rate, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 *data_rate_khz),
		    (chip_id, phy_sds_id, data_rate_khz), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_spine_sel, p_chip_serdes_get_spine_sel, 0,
		    (u32 chip_id, u32 phy_sds_id, u32 *spine_sel),
		    (chip_id, phy_sds_id, spine_sel), LANE,
		    (CHIP0_ARG_NULL(spine_sel, 1), 2, tavsd_get_spine_sel, 3,
		     (&chip_info, chip_info.ds_id, spine_sel)))
CHIP_SERDES_LANE_OP(serdes_get_ds_top_status, p_chip_serdes_get_ds_top_status,
		    1,
		    (u32 chip_id, u32 phy_sds_id, TAVIX_DS_TOP_FSM_E *status),
		    (chip_id, phy_sds_id, status), BUSY,
		    (CHIP0_ARG_NULL(status, 1), 2, tavsd_get_ds_top_status, 4,
		     (&chip_info, chip_info.ds_id, status)))

/* Macro and lane power, resets, re-initialisation and firmware. */
CHIP_SERDES_LANE_OP(serdes_set_macro_powerup, p_chip_serdes_set_macro_powerup,
		    1, (u32 chip_id, u32 phy_sds_id), (chip_id, phy_sds_id),
		    LANE, (, 1, tavsd_set_macro_powerup, 2, (&chip_info)))
CHIP_SERDES_LANE_OP(serdes_macro_reset, p_chip_serdes_macro_reset, 1,
		    (u32 chip_id, u32 phy_sds_id), (chip_id, phy_sds_id), LANE,
		    (, 1, tavsd_macro_reset, 2, (&chip_info)))
CHIP_SERDES_LANE_OP(serdes_set_macro_powerdown,
		    p_chip_serdes_set_macro_powerdown, 1,
		    (u32 chip_id, u32 phy_sds_id), (chip_id, phy_sds_id), LANE,
		    (, 1, tavsd_set_macro_powerdown, 2, (&chip_info)))
CHIP_SERDES_LANE_OP(serdes_set_ds_power, p_chip_serdes_set_ds_power, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_POWER_TYPE_E power_type),
		    (chip_id, phy_sds_id, power_type), BUSY,
		    (CHIP0_ARG_BELOW(power_type, SERDES_POWER_END, 1), 2,
		     tavsd_set_ds_power, 3,
		     (&chip_info, chip_info.ds_id, power_type)))
CHIP_SERDES_LANE_OP(serdes_get_ds_power, p_chip_serdes_get_ds_power, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_POWER_TYPE_E *power_type),
		    (chip_id, phy_sds_id, power_type), LANE,
		    (CHIP0_ARG_NULL(power_type, 1), 1, tavsd_get_ds_power, 3,
		     (&chip_info, chip_info.ds_id, power_type)))
CHIP_SERDES_LANE_OP(serdes_set_tx_power, p_chip_serdes_set_tx_power, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_POWER_TYPE_E power_type),
		    (chip_id, phy_sds_id, power_type), LANE,
		    (CHIP0_ARG_BELOW(power_type, SERDES_POWER_END, 1), 2,
		     tavsd_set_tx_power, 3,
		     (&chip_info, chip_info.ds_id, power_type)))
CHIP_SERDES_LANE_OP(serdes_get_tx_power, p_chip_serdes_get_tx_power, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_POWER_TYPE_E *power_type),
		    (chip_id, phy_sds_id, power_type), LANE,
		    (CHIP0_ARG_NULL(power_type, 1), 1, tavsd_get_tx_power, 3,
		     (&chip_info, chip_info.ds_id, power_type)))
CHIP_SERDES_LANE_OP(serdes_set_rx_power, p_chip_serdes_set_rx_power, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_POWER_TYPE_E power_type),
		    (chip_id, phy_sds_id, power_type), LANE,
		    (CHIP0_ARG_BELOW(power_type, SERDES_POWER_END, 1), 1,
		     tavsd_set_rx_power, 3,
		     (&chip_info, chip_info.ds_id, power_type)))
CHIP_SERDES_LANE_OP(serdes_get_rx_power, p_chip_serdes_get_rx_power, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_POWER_TYPE_E *power_type),
		    (chip_id, phy_sds_id, power_type), LANE,
		    (CHIP0_ARG_NULL(power_type, 1), 2, tavsd_get_rx_power, 3,
		     (&chip_info, chip_info.ds_id, power_type)))
CHIP_SERDES_LANE_OP(serdes_set_mcu_reset, p_chip_serdes_set_mcu_reset, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_RESET_TYPE_E reset_type),
		    (chip_id, phy_sds_id, reset_type), LANE,
		    (CHIP0_ARG_BELOW(reset_type, SERDES_RESET_END, 1), 1,
		     tavsd_set_mcu_reset, 3, (&chip_info, reset_type)))
CHIP_SERDES_LANE_OP(serdes_set_ds_api_reset, p_chip_serdes_set_ds_api_reset, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_RESET_TYPE_E ctle_reset),
		    (chip_id, phy_sds_id, ctle_reset), LANE,
		    (CHIP0_ARG_BELOW(ctle_reset, SERDES_RESET_END, 1), 2,
		     tavsd_set_ds_api_reset, 3,
		     (&chip_info, chip_info.ds_id, ctle_reset)))
CHIP_SERDES_LANE_OP(serdes_set_tx_reset, p_chip_serdes_set_tx_reset, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_RESET_TYPE_E reset_type),
		    (chip_id, phy_sds_id, reset_type), LANE,
		    (CHIP0_ARG_BELOW(reset_type, SERDES_RESET_END, 1), 2,
		     tavsd_set_tx_reset, 3,
		     (&chip_info, chip_info.ds_id, reset_type)))
CHIP_SERDES_LANE_OP(serdes_set_rx_reset, p_chip_serdes_set_rx_reset, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_RESET_TYPE_E reset_type),
		    (chip_id, phy_sds_id, reset_type), LANE,
		    (CHIP0_ARG_BELOW(reset_type, SERDES_RESET_END, 1), 2,
		     tavsd_set_rx_reset, 3,
		     (&chip_info, chip_info.ds_id, reset_type)))
CHIP_SERDES_LANE_OP(serdes_macro_reinit, p_chip_serdes_macro_reinit, 1,
		    (u32 chip_id, u32 macro_id,
		     TAVIX_API_SERDES_INIT_S *serdes_use_info),
		    (chip_id, macro_id, serdes_use_info), OWN, ())
CHIP_SERDES_LANE_OP(serdes_macro_reinit_use_mode,
		    p_chip_serdes_macro_reinit_usemode, 0,
		    (u32 chip_id, u32 macro_id,
		     TAVIX_API_SERDES_INIT_S *serdes_use_info, u64 mode_param),
		    (chip_id, macro_id, serdes_use_info, mode_param), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_init_value, p_chip_serdes_get_init_value, 0,
		    (u32 chip_id, u32 start_lane, u32 lane_num,
		     TAVIX_API_SERDES_INIT_S *serdes_init_value),
		    (chip_id, start_lane, lane_num, serdes_init_value), NONE,
		    ())
CHIP_SERDES_LANE_OP(serdes_par_init, p_chip_serdes_par_init, 1,
		    (u32 chip_id, u32 lane_num,
		     TAVIX_API_SERDES_INIT_S *serdes_use_info),
		    (chip_id, lane_num, serdes_use_info), OWN, ())
CHIP_SERDES_LANE_OP(serdes_lane_reinit, p_chip_serdes_lane_reinit, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     TAVIX_CS_CALIB_VER_E cs_calib_ver),
		    (chip_id, phy_sds_id, cs_calib_ver), OWN, ())
CHIP_SERDES_LANE_OP(serdes_upgrade_fw, p_chip_serdes_upgrade_fw, 0,
		    (u32 chip_id, u32 macro_id, u32 fw_type, u8 **buff,
		     u32 *buff_len),
		    (chip_id, macro_id, fw_type, buff, buff_len), OWN, ())
CHIP_SERDES_LANE_OP(serdes_set_ssc_ppm, p_chip_serdes_set_ssc_ppm, 1,
		    (u32 chip_id, u32 macro_id, char *str_param),
		    (chip_id, macro_id, str_param), OWN, ())

/* Lane parameters (polarity, TX FIR and swing, RX CTLE and taps, adaptation, ADC). */
CHIP_SERDES_LANE_OP(serdes_set_pn_change, p_chip_serdes_set_pn_change, 1,
		    (u32 chip_id, u32 phy_sds_id, SERDES_DIRECTION_E direction,
		     u32 ctl_en),
		    (chip_id, phy_sds_id, direction, ctl_en), OWN, ())
CHIP_SERDES_LANE_OP(serdes_set_pn_reg, p_chip_serdes_set_pn_reg, 0,
		    (u32 chip_id, u32 phy_sds_id, SERDES_DIRECTION_E direction,
		     u32 ctl_en),
		    (chip_id, phy_sds_id, direction, ctl_en), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_pn_change, p_chip_serdes_get_pn_change, 1,
		    (u32 chip_id, u32 phy_sds_id, SERDES_DIRECTION_E direction,
		     u32 *ctl_en),
		    (chip_id, phy_sds_id, direction, ctl_en), LANE,
		    (CHIP0_ARG_NULL(ctl_en, 1)
			     CHIP0_ARG_BELOW(direction, SERDES_DIRECTION_END,
					     2),
		     3, tavsd_get_pn_change, 4,
		     (&chip_info, chip_info.ds_id, direction, ctl_en)))
CHIP_SERDES_LANE_OP(serdes_set_tx_fir, p_chip_serdes_set_tx_fir, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     const TAVIX_TX_FIR_PARA_S *ds_pre_post),
		    (chip_id, phy_sds_id, ds_pre_post), SAVED,
		    (CHIP0_ARG_NULL(ds_pre_post, 1), 2,
		     TAVIX_SAVE_TYPE_DS_TX_PARA, tx_fir, ds_pre_post, 3,
		     tavsd_set_tx_fir, 4,
		     (&chip_info, chip_info.ds_id,
		      TAVIX_SERDES_FIR_MODE_FS_BASE_ON_64, ds_pre_post)))
CHIP_SERDES_LANE_OP(serdes_set_tx_fir_reg, p_chip_serdes_set_tx_fir_reg, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     const TAVIX_TX_FIR_PARA_S *ds_pre_post),
		    (chip_id, phy_sds_id, ds_pre_post), LANE,
		    (CHIP0_ARG_NULL(ds_pre_post, 1), 2, tavsd_set_tx_fir, 3,
		     (&chip_info, chip_info.ds_id,
		      TAVIX_SERDES_FIR_MODE_FS_BASE_ON_64, ds_pre_post)))
CHIP_SERDES_LANE_OP(serdes_get_tx_fir, p_chip_serdes_get_tx_fir, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     TAVIX_TX_FIR_PARA_S *ds_pre_post),
		    (chip_id, phy_sds_id, ds_pre_post), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_tx_swing, p_chip_serdes_get_tx_swing, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 *amp_ctl),
		    (chip_id, phy_sds_id, amp_ctl), LANE,
		    (CHIP0_ARG_NULL(amp_ctl, 1), 2, tavsd_get_tx_swing, 2,
		     (&chip_info, chip_info.ds_id, amp_ctl)))
CHIP_SERDES_LANE_OP(serdes_set_tx_swing, p_chip_serdes_set_tx_swing, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 amp_ctl),
		    (chip_id, phy_sds_id, amp_ctl), LANE,
		    (, 2, tavsd_set_tx_swing, 2,
		     (&chip_info, chip_info.ds_id, amp_ctl)))
CHIP_SERDES_LANE_OP(serdes_set_rx_para, p_chip_serdes_set_rx_para, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg),
		    (chip_id, phy_sds_id, ctle_cfg), SAVED,
		    (CHIP0_ARG_NULL(ctle_cfg, 1), 2, TAVIX_SAVE_TYPE_DS_RX_PARA,
		     ctle_data, ctle_cfg, 4, tavsd_set_rx_para, 3,
		     (&chip_info, chip_info.ds_id, ctle_cfg)))
CHIP_SERDES_LANE_OP(serdes_get_rx_para, p_chip_serdes_get_rx_para, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg),
		    (chip_id, phy_sds_id, ctle_cfg), LANE,
		    (CHIP0_ARG_NULL(ctle_cfg, 1), 2, tavsd_get_rx_para, 3,
		     (&chip_info, chip_info.ds_id, ctle_cfg)))
CHIP_SERDES_LANE_OP(serdes_set_rx_tap, p_chip_serdes_set_rx_tap, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     TAVIX_SERDES_RX_TAP_S *tap_cfg),
		    (chip_id, phy_sds_id, tap_cfg), LANE,
		    (CHIP0_ARG_NULL(tap_cfg, 1), 2, tavsd_set_rx_tap, 3,
		     (&chip_info, chip_info.ds_id, tap_cfg)))
CHIP_SERDES_LANE_OP(serdes_get_rx_tap, p_chip_serdes_get_rx_tap, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     TAVIX_SERDES_RX_TAP_S *tap_cfg),
		    (chip_id, phy_sds_id, tap_cfg), LANE,
		    (CHIP0_ARG_NULL(tap_cfg, 1), 2, tavsd_get_rx_tap, 3,
		     (&chip_info, chip_info.ds_id, tap_cfg)))
CHIP_SERDES_LANE_OP(serdes_set_bitorder, p_chip_serdes_set_bitorder, 1,
		    (u32 chip_id, u32 phy_sds_id, SERDES_DIRECTION_E direction,
		     SERDES_BITORDER_E bitordes),
		    (chip_id, phy_sds_id, direction, bitordes), LANE,
		    (CHIP0_ARG_BELOW(direction, SERDES_DIRECTION_END, 1)
			     CHIP0_ARG_BELOW(bitordes, SERDES_BITORDER_END, 2),
		     3, tavsd_set_bitorder, 4,
		     (&chip_info, chip_info.ds_id, direction, bitordes)))
CHIP_SERDES_LANE_OP(serdes_get_bitorder, p_chip_serdes_get_bitorder, 1,
		    (u32 chip_id, u32 phy_sds_id, SERDES_DIRECTION_E direction,
		     SERDES_BITORDER_E *bitordes),
		    (chip_id, phy_sds_id, direction, bitordes), LANE,
		    (CHIP0_ARG_NULL(bitordes, 1)
			     CHIP0_ARG_BELOW(direction, SERDES_DIRECTION_END,
					     2),
		     3, tavsd_get_bitorder, 4,
		     (&chip_info, chip_info.ds_id, direction, bitordes)))
CHIP_SERDES_LANE_OP(serdes_set_cdr_freeze, p_chip_serdes_set_cdr_freeze, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 ctl_en),
		    (chip_id, phy_sds_id, ctl_en), LANE,
		    (, 1, tavsd_set_cdr_freeze, 2,
		     (&chip_info, chip_info.ds_id, ctl_en)))
CHIP_SERDES_LANE_OP(serdes_set_ctle_dfe_api, p_chip_serdes_set_ctle_dfe_api, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 dfe_serdes_ctrl,
		     u32 ctle_serdes_ctrl),
		    (chip_id, phy_sds_id, dfe_serdes_ctrl, ctle_serdes_ctrl),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_set_adapt_api, p_chip_serdes_set_adapt_api, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_ADAPT_API_CFG_S *adapt_cfg),
		    (chip_id, phy_sds_id, adapt_cfg), BUSY,
		    (CHIP0_ARG_NULL(adapt_cfg, 1), 2, tavsd_set_adapt_api, 3,
		     (&chip_info, chip_info.ds_id, adapt_cfg)))
CHIP_SERDES_LANE_OP(serdes_adapt_process, p_chip_serdes_adapt_process, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_ADAPT_PROTECT_S *adapt_protect_info),
		    (chip_id, phy_sds_id, adapt_protect_info), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_adc, p_chip_serdes_get_adc, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     TAVIX_ADC_PARA_S *pst_adc_para, u16 *p_mos_df_code),
		    (chip_id, phy_sds_id, pst_adc_para, p_mos_df_code), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_alos_status, p_chip_serdes_get_alos_status, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 *alos_flag),
		    (chip_id, phy_sds_id, alos_flag), LANE,
		    (CHIP0_ARG_NULL(alos_flag, 1), 2, tavsd_get_alos_status, 3,
		     (&chip_info, chip_info.ds_id, alos_flag)))

/* Configuration prints, register dumps, PRBS, loopback, eye scans and register access. */
CHIP_SERDES_LANE_OP(serdes_show_cs_cfg, p_chip_serdes_show_cs_cfg, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 cs_id, char *out_str,
		     u32 str_len, u32 *str_offset),
		    (chip_id, phy_sds_id, cs_id, out_str, str_len, str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_show_tx_cfg, p_chip_serdes_show_tx_cfg, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), OWN,
		    ())
CHIP_SERDES_LANE_OP(
	serdes_show_rx_cfg, p_chip_serdes_show_rx_cfg, 1,
	(u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
	 u32 *str_offset),
	(chip_id, phy_sds_id, out_str, str_len, str_offset), TEXT,
	(, 2, tavsd_show_rx_cfg, 2,
	 (&chip_info, chip_info.ds_id, out_str, str_len, str_offset), 3))
CHIP_SERDES_LANE_OP(serdes_show_ds_cfg, p_chip_serdes_show_ds_cfg, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_dump_cs_reg, p_chip_serdes_dump_cs_reg, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 cs_id, char *out_str,
		     u32 str_len, u32 *str_offset),
		    (chip_id, phy_sds_id, cs_id, out_str, str_len, str_offset),
		    DUMP, (, 1, tavsd_dump_cs_reg, 2, ((void)cs_id, 0), 3))
CHIP_SERDES_LANE_OP(serdes_dump_ds_reg, p_chip_serdes_dump_ds_reg, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), DUMP,
		    (, 2, tavsd_dump_ds_reg, 3, chip_info.ds_id, 4))
CHIP_SERDES_LANE_OP(serdes_dump_csds_reg, p_chip_serdes_dump_csds_reg, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), DUMP,
		    (, 2, tavsd_dump_csds_reg, 3, chip_info.ds_id, 4))
CHIP_SERDES_LANE_OP(serdes_dump_ram_reg, p_chip_serdes_dump_ram_reg, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), TEXT,
		    (, 2, tavsd_dump_ram_reg, 3,
		     (&chip_info, out_str, str_len, str_offset), 1))
CHIP_SERDES_LANE_OP(serdes_dump_rom_reg, p_chip_serdes_dump_rom_reg, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), TEXT,
		    (, 2, tavsd_dump_rom_reg, 3,
		     (&chip_info, out_str, str_len, str_offset), 1))
CHIP_SERDES_LANE_OP(serdes_dump_adapt_log, p_chip_serdes_dump_adapt_log, 0,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), NONE,
		    ())
CHIP_SERDES_LANE_OP(serdes_set_tx_prbs, p_chip_serdes_set_tx_prbs, 1,
		    (u32 chip_id, u32 phy_sds_id, SERDES_PRBS_TYPE_E prbs_type),
		    (chip_id, phy_sds_id, prbs_type), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_tx_prbs, p_chip_serdes_get_tx_prbs, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_PRBS_TYPE_E *prbs_type),
		    (chip_id, phy_sds_id, prbs_type), LANE,
		    (CHIP0_ARG_NULL(prbs_type, 1), 2, tavsd_get_tx_prbs, 3,
		     (&chip_info, chip_info.ds_id, prbs_type)))
CHIP_SERDES_LANE_OP(serdes_set_prbs_data, p_chip_serdes_set_prbs_data, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     const TAVIX_PRBS_CUSTOM_DATA_S *custom_data),
		    (chip_id, phy_sds_id, custom_data), LANE,
		    (CHIP0_ARG_NULL(custom_data, 1), 2, tavsd_set_prbs_data, 3,
		     (&chip_info, chip_info.ds_id, custom_data)))
CHIP_SERDES_LANE_OP(serdes_set_rx_prbs, p_chip_serdes_set_rx_prbs, 1,
		    (u32 chip_id, u32 phy_sds_id, SERDES_PRBS_TYPE_E prbs_type),
		    (chip_id, phy_sds_id, prbs_type), BUSY,
		    (, 1, tavsd_set_rx_prbs, 2,
		     (&chip_info, chip_info.ds_id, prbs_type)))
CHIP_SERDES_LANE_OP(serdes_get_rx_prbs, p_chip_serdes_get_rx_prbs, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_PRBS_TYPE_E *prbs_type),
		    (chip_id, phy_sds_id, prbs_type), LANE,
		    (CHIP0_ARG_NULL(prbs_type, 1), 2, tavsd_get_rx_prbs, 3,
		     (&chip_info, chip_info.ds_id, prbs_type)))
CHIP_SERDES_LANE_OP(serdes_get_prbs_status, p_chip_serdes_get_prbs_status, 1,
		    (u32 chip_id, u32 phy_sds_id, SERDES_PRBS_STATUS_S *status),
		    (chip_id, phy_sds_id, status), LANE,
		    (CHIP0_ARG_NULL(status, 1), 2, tavsd_get_prbs_status, 3,
		     (&chip_info, chip_info.ds_id, status)))
CHIP_SERDES_LANE_OP(serdes_set_loopback, p_chip_serdes_set_loopback, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_LOOPBACK_TYPE_E loopback_type),
		    (chip_id, phy_sds_id, loopback_type), OWN, ())
CHIP_SERDES_LANE_OP(serdes_get_loopback, p_chip_serdes_get_loopback, 1,
		    (u32 chip_id, u32 phy_sds_id,
		     SERDES_LOOPBACK_TYPE_E *loopback_type),
		    (chip_id, phy_sds_id, loopback_type), LANE,
		    (CHIP0_ARG_NULL(loopback_type, 1), 2, tavsd_get_loopback, 3,
		     (&chip_info, chip_info.ds_id, loopback_type)))
CHIP_SERDES_LANE_OP(serdes_eye_scan_full, p_chip_serdes_eye_scan_full, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_eye_scan_full_data, p_chip_serdes_eye_scan_full_data,
		    1,
		    (u32 chip_id, u32 phy_sds_id,
		     TAVIX_FULL_EYE_POINT_S *eye_data, u32 buf_len,
		     u32 *valid_len),
		    (chip_id, phy_sds_id, eye_data, buf_len, valid_len), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_eye_scan_full_print,
		    p_chip_serdes_eye_scan_full_print, 1,
		    (u32 chip_id, u32 phy_sds_id, char *out_str, u32 str_len,
		     u32 *str_offset),
		    (chip_id, phy_sds_id, out_str, str_len, str_offset), OWN,
		    ())
CHIP_SERDES_LANE_OP(serdes_eye_scan_four_point,
		    p_chip_serdes_eye_scan_four_point, 1,
		    (u32 chip_id, u32 phy_sds_id, TAVIX_EYE_RESULT_S *rslt),
		    (chip_id, phy_sds_id, rslt), OWN, ())
CHIP_SERDES_LANE_OP(serdes_pcie_link_log, p_chip_serdes_pcie_link_log, 1,
		    (u32 chip_id, u32 start_sds_id, u32 lane_num, char *out_str,
		     u32 str_len, u32 *str_offset),
		    (chip_id, start_sds_id, lane_num, out_str, str_len,
		     str_offset),
		    OWN, ())
CHIP_SERDES_LANE_OP(serdes_name_read, p_chip_serdes_name_read, 1,
		    (u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
		     const char *field_name, u32 *reg_value),
		    (chip_id, macro_id, cs_or_ds_id, field_name, reg_value),
		    NAME,
		    (tavsd_name_read,
		     (&chip_info_all, cs_or_ds_id, field_name, reg_value), 3))
CHIP_SERDES_LANE_OP(serdes_name_write, p_chip_serdes_name_write, 1,
		    (u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
		     const char *field_name, u32 reg_value),
		    (chip_id, macro_id, cs_or_ds_id, field_name, reg_value),
		    NAME,
		    (tavsd_name_write,
		     (&chip_info_all, cs_or_ds_id, field_name, reg_value), 3))
CHIP_SERDES_LANE_OP(serdes_read_reg_by_addr, p_chip_serdes_read_reg_by_addr, 1,
		    (u32 chip_id, u32 phy_sds_id, u32 reg_addr, u32 *reg_value),
		    (chip_id, phy_sds_id, reg_addr, reg_value), ADDR,
		    (CHIP0_ARG_EVEN(reg_addr, 1) CHIP0_ARG_NULL(reg_value, 1),
		     2, tavsd_read_reg_by_addr,
		     (&chip_info, reg_addr, reg_value), 3))
CHIP_SERDES_LANE_OP(serdes_write_reg_by_addr, p_chip_serdes_write_reg_by_addr,
		    1,
		    (u32 chip_id, u32 phy_sds_id, u32 reg_addr, u32 reg_value),
		    (chip_id, phy_sds_id, reg_addr, reg_value), ADDR,
		    (CHIP0_ARG_EVEN(reg_addr, 1), 2, tavsd_write_reg_by_addr,
		     (&chip_info, reg_addr, reg_value), 3))
