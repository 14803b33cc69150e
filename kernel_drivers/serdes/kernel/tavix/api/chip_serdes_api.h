/* The lane API of serlane: each function finds the chip's registered operation table and calls one
 * slot with its arguments unchanged. The functions marked exported in their sources are visible to
 * modules loaded after this one. */
#ifndef CHIP_SERDES_API_H
#define CHIP_SERDES_API_H

#include "tavsd_chip_api.h"

/* Results of this layer itself; any other value is the slot's own status. */
#define CHIP_SERDES_API_BAD_CHIP 1U /* chip id 8 or more */
#define CHIP_SERDES_API_NO_CHIP 0x4001U /* no registered table for the chip */
#define CHIP_SERDES_API_NO_FUNC 0x4000U /* the slot is empty */
#define CHIP_SERDES_API_NO_RECORD \
	0x20U /* chip_serdes_status_get without its records */

#ifdef __cplusplus
extern "C" {
#endif

/* Chip topology, lane ids, clocks and status. */
void *chip_get_serdes_info(u32 chip_id);
u32 chip_get_serdes_info_all(u32 chip_id, u32 phy_sds_id, void *chip_info,
			     void **tavix_cfg_func);
u32 chip_get_serdes_macro_use(void **macro_use_info, u32 chip_id, u32 macro_id);
u32 chip_serdes_core_pwr(u32 chip_id, u32 macro_id, u32 pwr_flag);
u32 chip_serdes_core_rst(u32 chip_id, u32 macro_id, u32 rst_flag);
u32 chip_serdes_lane_rst(u32 chip_id, u32 phy_sds_id, u32 rst_flag);
u32 chip_get_temperature(u32 chip_id, int32 *temperature);
u32 chip_serdes_get_phy_2_macro(u32 chip_id, u32 phy_sds_id, u32 *macro_id);
u32 chip_serdes_get_macro_2_first_phy(u32 chip_id, u32 macro_id,
				      u32 *phy_sds_id);
u32 chip_serdes_get_macro_2_phy_and_num(u32 chip_id, u32 macro_id,
					u32 *phy_sds_id, u32 *ds_num);
u32 chip_serdes_get_phy_2_ds(u32 chip_id, u32 phy_sds_id, u32 *macro_id,
			     u32 *ds_id);
u32 chip_serdes_get_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id,
			     u32 *phy_sds_id);
u32 chip_serdes_show_id_map(u32 chip_id, char *out_str, u32 str_len,
			    u32 *str_offset);
u32 chip_serdes_show_fre_plan(u32 chip_id, u32 plan_id, char *out_str,
			      u32 str_len, u32 *str_offset);
u32 chip_serdes_get_mclk(u32 chip_id, u32 macro_id, u32 cs_id, u32 *mclk_khz,
			 u32 *mclk32b_khz);
u32 chip_serdes_get_data_rate(u32 chip_id, u32 phy_sds_id, u32 *data_rate_khz);
u32 chip_serdes_get_spine_sel(u32 chip_id, u32 phy_sds_id, u32 *spine_sel);
u32 chip_serdes_status_get(TAVIX_KEY_STATUS_S *pst_key,
			   TAVIX_DATA_STATUS_S *pst_data);
u32 chip_serdes_get_ds_top_status(u32 chip_id, u32 phy_sds_id,
				  TAVIX_DS_TOP_FSM_E *status);
/* Macro and lane power, resets, re-initialisation and firmware. */
u32 chip_serdes_set_macro_powerup(u32 chip_id, u32 phy_sds_id);
u32 chip_serdes_macro_reset(u32 chip_id, u32 phy_sds_id);
u32 chip_serdes_set_macro_powerdown(u32 chip_id, u32 phy_sds_id);
u32 chip_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E power_type);
u32 chip_serdes_set_lane_power(u32 chip_id, u32 macro_id, u32 ds_id,
			       SERDES_POWER_TYPE_E power_type);
u32 chip_serdes_get_ds_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E *power_type);
u32 chip_serdes_set_tx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E power_type);
u32 chip_serdes_get_tx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E *power_type);
u32 chip_serdes_set_rx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E power_type);
u32 chip_serdes_get_rx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E *power_type);
u32 chip_serdes_set_mcu_reset(u32 chip_id, u32 phy_sds_id,
			      SERDES_RESET_TYPE_E reset_type);
u32 chip_serdes_set_ds_api_reset(u32 chip_id, u32 phy_sds_id,
				 SERDES_RESET_TYPE_E ctle_reset);
u32 chip_serdes_set_tx_reset(u32 chip_id, u32 phy_sds_id,
			     SERDES_RESET_TYPE_E reset_type);
u32 chip_serdes_set_rx_reset(u32 chip_id, u32 phy_sds_id,
			     SERDES_RESET_TYPE_E reset_type);
u32 chip_serdes_macro_reinit(u32 chip_id, u32 macro_id,
			     TAVIX_API_SERDES_INIT_S *serdes_use_info);
u32 chip_serdes_macro_reinit_use_mode(u32 chip_id, u32 macro_id,
				      TAVIX_API_SERDES_INIT_S *serdes_use_info,
				      u64 mode_param);
u32 chip_serdes_get_init_value(u32 chip_id, u32 start_lane, u32 lane_num,
			       TAVIX_API_SERDES_INIT_S *serdes_init_value);
u32 chip_serdes_par_init(u32 chip_id, u32 lane_num,
			 TAVIX_API_SERDES_INIT_S *serdes_use_info);
u32 chip_serdes_lane_reinit(u32 chip_id, u32 phy_sds_id,
			    TAVIX_CS_CALIB_VER_E cs_calib_ver);
u32 chip_serdes_upgrade_fw(u32 chip_id, u32 macro_id, u32 fw_type, u8 **buff,
			   u32 *buff_len);
u32 chip_serdes_set_ssc_ppm(u32 chip_id, u32 macro_id, char *str_param);
/* Lane parameters (polarity, TX FIR and swing, RX CTLE and taps, adaptation, ADC). */
u32 chip_serdes_set_pn_change(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction, u32 ctl_en);
u32 chip_serdes_set_pn_reg(u32 chip_id, u32 phy_sds_id,
			   SERDES_DIRECTION_E direction, u32 ctl_en);
u32 chip_serdes_get_pn_change(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction, u32 *ctl_en);
u32 chip_serdes_set_tx_fir(u32 chip_id, u32 phy_sds_id,
			   const TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 chip_serdes_set_tx_fir_reg(u32 chip_id, u32 phy_sds_id,
			       const TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 chip_serdes_get_tx_fir(u32 chip_id, u32 phy_sds_id,
			   TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 chip_serdes_get_tx_swing(u32 chip_id, u32 phy_sds_id, u32 *amp_ctl);
u32 chip_serdes_set_tx_swing(u32 chip_id, u32 phy_sds_id, u32 amp_ctl);
u32 chip_serdes_set_rx_para(u32 chip_id, u32 phy_sds_id,
			    const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 chip_serdes_get_rx_para(u32 chip_id, u32 phy_sds_id,
			    TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 chip_serdes_set_rx_tap(u32 chip_id, u32 phy_sds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg);
u32 chip_serdes_get_rx_tap(u32 chip_id, u32 phy_sds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg);
u32 chip_serdes_set_bitorder(u32 chip_id, u32 phy_sds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E bitordes);
u32 chip_serdes_get_bitorder(u32 chip_id, u32 phy_sds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E *bitordes);
u32 chip_serdes_set_cdr_freeze(u32 chip_id, u32 phy_sds_id, u32 ctl_en);
u32 chip_serdes_set_ctle_dfe_api(u32 chip_id, u32 phy_sds_id,
				 u32 dfe_serdes_ctrl, u32 ctle_serdes_ctrl);
u32 chip_serdes_set_adapt_api(u32 chip_id, u32 phy_sds_id,
			      SERDES_ADAPT_API_CFG_S *adapt_cfg);
u32 chip_serdes_adapt_process(u32 chip_id, u32 phy_sds_id,
			      SERDES_ADAPT_PROTECT_S *adapt_protect_info);
u32 chip_serdes_get_adc(u32 chip_id, u32 phy_sds_id,
			TAVIX_ADC_PARA_S *pst_adc_para, u16 *p_mos_df_code);
u32 chip_serdes_get_alos_status(u32 chip_id, u32 phy_sds_id, u32 *alos_flag);
/* Configuration prints, register dumps, PRBS, loopback, eye scans and register access. */
u32 chip_serdes_show_cs_cfg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			    char *out_str, u32 str_len, u32 *str_offset);
u32 chip_serdes_show_tx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset);
u32 chip_serdes_show_rx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset);
u32 chip_serdes_show_ds_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset);
u32 chip_serdes_dump_cs_reg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			    char *out_str, u32 str_len, u32 *str_offset);
u32 chip_serdes_dump_ds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset);
u32 chip_serdes_dump_csds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset);
u32 chip_serdes_dump_ram_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset);
u32 chip_serdes_dump_rom_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset);
u32 chip_serdes_dump_adapt_log(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset);
u32 chip_serdes_set_tx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E prbs_type);
u32 chip_serdes_get_tx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E *prbs_type);
u32 chip_serdes_set_prbs_data(u32 chip_id, u32 phy_sds_id,
			      const TAVIX_PRBS_CUSTOM_DATA_S *custom_data);
u32 chip_serdes_set_rx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E prbs_type);
u32 chip_serdes_get_rx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E *prbs_type);
u32 chip_serdes_get_prbs_status(u32 chip_id, u32 phy_sds_id,
				SERDES_PRBS_STATUS_S *status);
u32 chip_serdes_set_loopback(u32 chip_id, u32 phy_sds_id,
			     SERDES_LOOPBACK_TYPE_E loopback_type);
u32 chip_serdes_set_loop_back(u32 chip_id, u32 macro_id, u32 ds_id,
			      SERDES_LOOPBACK_TYPE_E loopback_type);
u32 chip_serdes_get_loopback(u32 chip_id, u32 phy_sds_id,
			     SERDES_LOOPBACK_TYPE_E *loopback_type);
u32 chip_serdes_eye_scan_full(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset);
u32 chip_serdes_eye_scan_full_data(u32 chip_id, u32 phy_sds_id,
				   TAVIX_FULL_EYE_POINT_S *eye_data,
				   u32 buf_len, u32 *valid_len);
u32 chip_serdes_eye_scan_full_print(u32 chip_id, u32 phy_sds_id, char *out_str,
				    u32 str_len, u32 *str_offset);
u32 chip_serdes_eye_scan_four_point(u32 chip_id, u32 phy_sds_id,
				    TAVIX_EYE_RESULT_S *rslt);
u32 chip_serdes_pcie_link_log(u32 chip_id, u32 start_sds_id, u32 lane_num,
			      char *out_str, u32 str_len, u32 *str_offset);
u32 chip_serdes_name_read(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			  const char *field_name, u32 *reg_value);
u32 chip_serdes_name_write(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			   const char *field_name, u32 reg_value);
u32 chip_serdes_read_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				 u32 *reg_value);
u32 chip_serdes_write_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				  u32 reg_value);

#ifdef __cplusplus
}
#endif

#endif
