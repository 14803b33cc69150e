/* Operations of the chip operation table beyond the core: per-lane operations, reports and access,
 * bring-up and re-initialisation, use-mode switches, and the operations under the busy words. */
#ifndef CHIP0_LANE_OPS_H
#define CHIP0_LANE_OPS_H

#include "chip0_serdes.h"
#include "tavix_adapt_types.h"
#include "tavsd_cfg_func.h"
#include "tavsd_save.h"

/* Lane resolution and class-slot calls shared by the lane operations; the messages name the calling
 * operation and its source line. */
void chip0_chk_err_at(const char *func, int line, const char *call_text,
		      u32 ret);
void chip0_para_err_at(const char *func, int line, const char *cond_text);
u32 chip0_lane_resolve(const char *func, int line, u32 chip_id, u32 phy_sds_id,
		       CHIP_SERDES_INFO_ALL_S *chip_info,
		       TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func, u32 step);
u32 chip0_slot_ret(const char *func, int line, u32 ret, u32 step);
/* Reports an empty slot and gives the status it stands for (14). */
u32 chip0_slot_empty(const char *member_text);
u32 chip0_slot_null(const char *func, int line, const char *member_text,
		    u32 step);
void chip0_macro_ctx(u32 chip_id, u32 macro_id,
		     CHIP_SERDES_INFO_ALL_S *chip_info);

#define CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, chip_info, tavix_cfg_func, \
			   step)                                           \
	chip0_lane_resolve(__func__, __LINE__, (chip_id), (phy_sds_id),    \
			   (chip_info), (tavix_cfg_func), (step))
/* Calls one class slot and composes its status; an empty slot is reported, never called. */
#define CHIP0_SLOT_CALL(cfg, member, step, ...)                        \
	(((cfg)->member == NULL) ?                                     \
		 chip0_slot_null(__func__, __LINE__,                   \
				 "tavix_cfg_func->" #member, (step)) : \
		 chip0_slot_ret(__func__, __LINE__,                    \
				(cfg)->member(__VA_ARGS__), (step)))
#define CHIP0_CHK_ERR(call_text, ret) \
	chip0_chk_err_at(__func__, __LINE__, (call_text), (ret))

/* Common shape: macro-wide, power and resets */
u32 chip0_serdes_set_macro_powerup(u32 chip_id, u32 phy_sds_id);
u32 chip0_serdes_macro_reset(u32 chip_id, u32 phy_sds_id);
u32 chip0_serdes_set_macro_powerdown(u32 chip_id, u32 phy_sds_id);
u32 chip0_serdes_get_ds_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E *power_type);
u32 chip0_serdes_set_tx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E power_type);
u32 chip0_serdes_get_tx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E *power_type);
u32 chip0_serdes_set_rx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E power_type);
u32 chip0_serdes_get_rx_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E *power_type);
u32 chip0_serdes_set_mcu_reset(u32 chip_id, u32 phy_sds_id,
			       SERDES_RESET_TYPE_E reset_type);
u32 chip0_serdes_set_ds_api_reset(u32 chip_id, u32 phy_sds_id,
				  SERDES_RESET_TYPE_E ctle_reset);
u32 chip0_serdes_set_tx_reset(u32 chip_id, u32 phy_sds_id,
			      SERDES_RESET_TYPE_E reset_type);
u32 chip0_serdes_set_rx_reset(u32 chip_id, u32 phy_sds_id,
			      SERDES_RESET_TYPE_E reset_type);

/* Common shape: polarity, bit order, CDR, loss of signal, clock spine */
u32 chip0_serdes_get_spine_sel(u32 chip_id, u32 phy_sds_id, u32 *spine_sel);
u32 chip0_serdes_set_pn_change(u32 chip_id, u32 phy_sds_id,
			       SERDES_DIRECTION_E direction, u32 ctl_en);
u32 chip0_serdes_set_pn_reg(u32 chip_id, u32 phy_sds_id,
			    SERDES_DIRECTION_E direction, u32 ctl_en);
u32 chip0_serdes_get_pn_change(u32 chip_id, u32 phy_sds_id,
			       SERDES_DIRECTION_E direction, u32 *ctl_en);
u32 chip0_serdes_set_bitorder(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction,
			      SERDES_BITORDER_E bitordes);
u32 chip0_serdes_get_bitorder(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction,
			      SERDES_BITORDER_E *bitordes);
u32 chip0_serdes_set_cdr_freeze(u32 chip_id, u32 phy_sds_id, u32 ctl_en);
u32 chip0_serdes_get_alos_status(u32 chip_id, u32 phy_sds_id, u32 *alos_flag);

/* Common shape: text results and register dumps */
u32 chip0_serdes_show_rx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset);
u32 chip0_serdes_dump_cs_reg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			     char *out_str, u32 str_len, u32 *str_offset);
u32 chip0_serdes_dump_ds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset);
u32 chip0_serdes_dump_csds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset);
u32 chip0_serdes_dump_ram_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset);
u32 chip0_serdes_dump_rom_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset);

/* Common shape: PRBS and loopback read */
u32 chip0_serdes_set_tx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E prbs_type);
u32 chip0_serdes_get_tx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E *prbs_type);
u32 chip0_serdes_set_prbs_data(u32 chip_id, u32 phy_sds_id,
			       const TAVIX_PRBS_CUSTOM_DATA_S *custom_data);
u32 chip0_serdes_get_rx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E *prbs_type);
u32 chip0_serdes_get_prbs_status(u32 chip_id, u32 phy_sds_id,
				 SERDES_PRBS_STATUS_S *status);
u32 chip0_serdes_get_loopback(u32 chip_id, u32 phy_sds_id,
			      SERDES_LOOPBACK_TYPE_E *loopback_type);

/* Common shape: TX and RX parameters */
u32 chip0_serdes_set_tx_fir(u32 chip_id, u32 phy_sds_id,
			    const TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 chip0_serdes_set_tx_fir_reg(u32 chip_id, u32 phy_sds_id,
				const TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 chip0_serdes_get_tx_fir(u32 chip_id, u32 phy_sds_id,
			    TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 chip0_serdes_get_tx_swing(u32 chip_id, u32 phy_sds_id, u32 *amp_ctl);
u32 chip0_serdes_set_tx_swing(u32 chip_id, u32 phy_sds_id, u32 amp_ctl);
u32 chip0_serdes_set_rx_para(u32 chip_id, u32 phy_sds_id,
			     const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 chip0_serdes_get_rx_para(u32 chip_id, u32 phy_sds_id,
			     TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 chip0_serdes_set_rx_tap(u32 chip_id, u32 phy_sds_id,
			    TAVIX_SERDES_RX_TAP_S *tap_cfg);
u32 chip0_serdes_get_rx_tap(u32 chip_id, u32 phy_sds_id,
			    TAVIX_SERDES_RX_TAP_S *tap_cfg);

/* Reports and plans */
u32 chip0_serdes_show_id_map(u32 chip_id, char *out_str, u32 str_len,
			     u32 *str_offset);
u32 chip0_serdes_show_fre_plan(u32 chip_id, u32 plan_id, char *out_str,
			       u32 str_len, u32 *str_offset);
const TAVIX_SERDES_PLAN_S *
chip0_serdes_get_cs_fre_plan(u32 chip_id, u32 macro_id, u32 cs_id);
u32 chip0_serdes_get_mclk(u32 chip_id, u32 macro_id, u32 cs_id, u32 *mclk_khz,
			  u32 *mclk32b_khz);
u32 chip0_serdes_get_data_rate(u32 chip_id, u32 phy_sds_id, u32 *data_rate_khz);
u32 chip0_serdes_show_cs_cfg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			     char *out_str, u32 str_len, u32 *str_offset);
u32 chip0_serdes_show_tx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset);
u32 chip0_serdes_show_ds_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset);

/* Register access, status and utilities */
u32 chip0_serdes_read_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				  u32 *reg_value);
u32 chip0_serdes_write_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				   u32 reg_value);
u32 chip0_serdes_name_read(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			   const char *field_name, u32 *reg_value);
u32 chip0_serdes_name_write(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			    const char *field_name, u32 reg_value);
u32 chip0_serdes_status_get(TAVIX_KEY_STATUS_S *pst_key,
			    TAVIX_DATA_STATUS_S *pst_data);
u32 chip0_serdes_get_adc(u32 chip_id, u32 phy_sds_id,
			 TAVIX_ADC_PARA_S *pst_adc_para, u16 *p_mos_df_code);
u32 chip0_serdes_upgrade_fw(u32 chip_id, u32 macro_id, u32 fw_type, u8 **buff,
			    u32 *buff_len);
u32 chip0_serdes_pcie_link_log(u32 chip_id, u32 start_sds_id, u32 lane_num,
			       char *out_str, u32 str_len, u32 *str_offset);
u32 chip0_serdes_eye_scan_full_print(u32 chip_id, u32 phy_sds_id, char *out_str,
				     u32 str_len, u32 *str_offset);
u32 chip0_serdes_show_version(void);

/* Operations under the macro busy words */
u32 chip0_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id,
			      SERDES_POWER_TYPE_E power_type);
u32 chip0_serdes_set_rx_prbs(u32 chip_id, u32 phy_sds_id,
			     SERDES_PRBS_TYPE_E prbs_type);
u32 chip0_serdes_set_adapt_api(u32 chip_id, u32 phy_sds_id,
			       SERDES_ADAPT_API_CFG_S *adapt_cfg);
u32 chip0_serdes_get_ds_top_status(u32 chip_id, u32 phy_sds_id,
				   TAVIX_DS_TOP_FSM_E *status);
u32 chip0_serdes_eye_scan_four_point(u32 chip_id, u32 phy_sds_id,
				     TAVIX_EYE_RESULT_S *rslt);
u32 chip0_serdes_eye_scan_full(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset);
u32 chip0_serdes_eye_scan_full_data(u32 chip_id, u32 phy_sds_id,
				    TAVIX_FULL_EYE_POINT_S *eye_data,
				    u32 buf_len, u32 *valid_len);
u32 chip0_serdes_adapt_process(u32 chip_id, u32 phy_sds_id,
			       SERDES_ADAPT_PROTECT_S *adapt_protect_info);
u32 chip_serdes_adapt_process_sub(u32 chip_id, u32 phy_sds_id,
				  SERDES_ADAPT_PROTECT_S *adapt_protect_info);
u32 chip0_serdes_set_ctle_dfe_api(u32 chip_id, u32 phy_sds_id,
				  u32 dfe_serdes_ctrl1, u32 dfe_serdes_ctrl0);
u32 chip0_serdes_set_loopback(u32 chip_id, u32 phy_sds_id,
			      SERDES_LOOPBACK_TYPE_E loopback_type);
u32 chip_serdes_set_loopback_process(u32 chip_id, u32 phy_sds_id,
				     SERDES_LOOPBACK_TYPE_E loopback_type);

/* Bring-up */
u32 chip0_serdes_par_init(u32 chip_id, u32 lane_num,
			  TAVIX_API_SERDES_INIT_S *serdes_use_info);
u32 chip0_serdes_par_init_data(u32 chip_id, u32 lane_num,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       TAVIX_MACRO_INIT_S *all_serdes_use_info);
u32 chip0_serdes_par_init_process(u32 chip_id,
				  TAVIX_MACRO_INIT_S *all_serdes_use_info);
u32 chip0_serdes_init_info_chk(u32 chip_id, u32 lane_num,
			       const TAVIX_API_SERDES_INIT_S *serdes_use_info);
void tavsd_cs_init_data_cfg(TAVIX_CS_USE_S *cs_info, u32 cs_id,
			    const TAVIX_API_SERDES_INIT_S *serdes_use_info,
			    const TAVIX_SERDES_PLAN_S *chip_serdes_plan);
void tavsd_ds_init_data_cfg(TAVIX_DS_USE_S *ds_info, u32 used_cs_id,
			    const TAVIX_API_SERDES_INIT_S *serdes_use_info,
			    const TAVIX_SERDES_PLAN_S *chip_serdes_plan);
u32 tavsd_cs_init_det(const TAVIX_SERDES_PLAN_S *pre_fre_plan,
		      const TAVIX_SERDES_PLAN_S *chip_serdes_plan,
		      const TAVIX_API_SERDES_INIT_S *serdes_use_info);
u32 chip0_serdes_macro_reinit(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info);
u32 chip0_serdes_lane_reinit(u32 chip_id, u32 phy_sds_id,
			     TAVIX_CS_CALIB_VER_E cs_calib_ver);
u32 chip0_serdes_core_pwr(u32 chip_id, u32 macro_id, u32 pwr_flag);
u32 chip0_serdes_set_ssc_ppm(u32 chip_id, u32 macro_id, char *str_param);

/* Load-time synchronisation of one macro */
u32 chip0_serdes_software_sync_hw(u32 chip_id, u32 macro_id,
				  u32 refclk0freq_khz, u32 refclk1freq_khz);
u32 chip0_serdes_software_sync_hw_get_csclk(
	const CHIP_SERDES_INFO_ALL_S *chip_info, u32 pll_id,
	u32 refclk0freq_khz, u32 refclk1freq_khz, u32 *pll_clk);

/* Use modes and the reuse and clock registers */
u32 chip0_serdes_clock_init(u32 chip_id, u32 tavix_id,
			    CHIP_SERDES_REUSE_CLK_CFG_S *cfg);
CHIP_SERDES_REUSE_CLK_CFG_S *chip0_serdes_reuse_cfg_get(u32 chip_id,
							u32 macro_id);
u32 chip0_serdes_set_sata_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 ssc_en);
u32 chip0_serdes_set_pcie_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 ssc_en);
u32 chip0_serdes_set_sas_mode(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info,
			      u32 ssc_en);
u32 chip0_serdes_set_eth_mode(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info,
			      u32 pll0_rate_mode, u32 pll1_rate_mode,
			      u32 pll_id);
u32 chip0_serdes_set_qolx_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 qolx_rate);
u32 chip0_serdes_macro_reinit_use_mode(u32 chip_id, u32 macro_id,
				       TAVIX_API_SERDES_INIT_S *serdes_use_info,
				       u64 reuse_param);

/* Register sets of the use-mode switches */
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_sata;
extern const CHIP_SERDES_REUSE_CLK_CFG_S
	*const p_reuse_cfg_pcie[CHIP0_SERDES_ALL_MACRO_NUM];
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_sas;
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_eth;
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_qolx;

#endif
