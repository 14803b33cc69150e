/* 30G-class macro model: the operations its parts call across files, its MCU images and the
 * records they share. */
#ifndef TAVSD_TQ7R2_H
#define TAVSD_TQ7R2_H

#include "osal.h"
#include "tavsd_cfg_func.h"
#include "tavsd_reg.h"
#include "tavsd_reg_tq7r2.h"
#include "tavsd_save.h"

/* Clock selection as read by tavsd_get_top_coreclk_cfg_tq7. tavsd_cs_set_time_value_tq7 derives
   the calibration timers from it, and tavsd_coreclk_rate_up_tq7 takes it as read-only input. */
typedef struct {
	/* Both reference rates are in kHz. The timer set-up divides them by 10 and goes on in units of
	   10 kHz, so a change of unit here would shift each divider derived from them. */
	u32 refclk0_khz;
	u32 refclk1_khz;
	u32 coreClkSelextPin;
	u32 coreClkSelPin;
	/* Picks the reference the timers are based on: 1 means refclk1_khz, and any other value means
	   refclk0_khz. */
	u32 lifeClk2DigSelPin;
	u32 coreClkSelEn;
} TAVIX_TOP_CORECLK_CFG_S;

#define MCU_RAM_WORDS_TQ7BP 16384U
/* In bytes, since it sizes the u8 image arrays: 2 * 16384 = 32768, which is two bytes for each RAM
   word. */
#define MCU_IMAGE_MAX_TQ7BP (2U * MCU_RAM_WORDS_TQ7BP)
#define MCU_RAM_API_START_TQ7BP 0x1FEC6U
#define MCU_RAM_API_END_TQ7BP 0x1FFFEU
/* Given in kHz like the reference rates above, so the limit is 350 MHz. */
#define TQ7_CORECLK_MAX_KHZ 350000U
#define DIAG_BUF_SIZE 100U
#define TAVIX_TQ7_VERSION_101_VSR 2U
#define TAVIX_TQ7_VERSION_200 4U

/* Calibration work lists (bypass 1 skips a calibration); columns are cases 1 to 6. */
#define TQ7_CALIB_CASE_NUM 6U
/* Number of rows in the clock-slice case table. It equals TQ7_CALIB_CASE_NUM today but counts
   something else: rows here, value columns there. */
#define TQ7_CS_API_CASE_NUM 6U
/* These counts are the bounds in the extern declarations below. A definition with too many
   initialisers does not compile, but one with too few does, and its last rows are then all zero.
   Change the count together with the rows. */
#define TQ7_CS_BYPASS_NUM 14U
#define TQ7_DS_BYPASS_NUM 23U

/* One row pairs a combination of band_gap_en, pll_bit_map and switch_flag, the same three inputs
   that tavsd_cs_api_cfg_tq7 takes, with a calibration case. */
typedef struct {
	u32 band_gap_en;
	u32 pll_bit_map;
	u32 switch_flag;
	/* Cases are numbered from 1 while the value columns of the bypass lists are indexed from 0. */
	u32 case_id;
} TAVIX_CS_API_CASE_S;

/* A row for the clock slice. It has no register id, unlike the lane row below, so the code
   applying the list has to know the register itself. */
typedef struct {
	u32 field_id;
	/* One column for each case: value[0] belongs to case 1 and value[5] to case 6, so a case
	   number has to be reduced by 1 before it is used as an index. */
	u32 value[TQ7_CALIB_CASE_NUM];
} TAVIX_CS_BYPASS_S;

/* A lane row names its register as well, so one list can cover fields that lie in different
   registers. */
typedef struct {
	u32 reg_id;
	/* Must be a field of the register in reg_id; the type does not tie the two together. */
	u32 field_id;
	u32 value[TQ7_CALIB_CASE_NUM];
} TAVIX_DS_BYPASS_S;

/* The bound is part of the declaration, so users of these tables can take the number of rows from
   the array itself. */
extern const TAVIX_CS_API_CASE_S g_tavix_cs_api_case_tq7[TQ7_CS_API_CASE_NUM];
extern const TAVIX_CS_BYPASS_S g_tavix_cs_bypass_cfg_tq7[TQ7_CS_BYPASS_NUM];
extern const TAVIX_DS_BYPASS_S g_tavix_ds_bypass_cfg_tq7[TQ7_DS_BYPASS_NUM];

/* Built-in images: a firmware upgrade overwrites them in place. */
extern u8 g_tavix_lr_calib_tq7[MCU_IMAGE_MAX_TQ7BP];
/* Not const, because the length has to follow the image when an upgrade replaces it. It may be
   smaller than the array but must not exceed MCU_IMAGE_MAX_TQ7BP, 32768 bytes. */
extern u32 g_tavix_lr_calib_tq7_len;
/* A second image with its own buffer and length; replacing one of the two leaves the other as it
   was. */
extern u8 g_tavix_lr_adapt_tq7[MCU_IMAGE_MAX_TQ7BP];
extern u32 g_tavix_lr_adapt_tq7_len;

/* MCU and firmware. */
u32 tavsd_set_mcu_reset_tq7(CTX_S *chip_info, SERDES_RESET_TYPE_E reset_type);
/* Decides how the receive checker may be changed: SERDES_RESET allows direct register writes,
   while any other state leads through the firmware handshake. */
u32 tavsd_get_mcu_reset_tq7(CTX_S *chip_info, SERDES_RESET_TYPE_E *reset_type);
/* The length counts bytes, whereas MCU_RAM_WORDS_TQ7BP counts words; a full image is 32768 here. */
u32 tavsd_load_fw_tq7(CTX_S *chip_info, const u8 *data, u32 data_byte_len);
u32 tavsd_upgrade_fw_tq7(CTX_S *chip_info, u32 fw_type, u8 **buff,
			 u32 *buff_len);
u32 tavsd_get_fw_version_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset);
u32 tavsd_load_firmware_tq7(CTX_S *chip_info,
			    TAVIX_FIRMWARE_TYPE_E loading_type, u32 force_flag);
u32 tavsd_load_lr_calib_fw_tq7(CTX_S *chip_info, u32 force_flag);
u32 tavsd_load_lr_adapt_fw_tq7(CTX_S *chip_info, u32 force_flag);
u32 tavsd_chk_loaded_fw(CTX_S *chip_info, u32 start_addr, const u8 *data,
			u32 data_byte_len);
u32 tavsd_default_firmware_set_tq7(CTX_S *chip_info);
u32 tavsd_clr_ram_api_tq7(CTX_S *chip_info);
u32 tavsd_clk_firmware_set_tq7(CTX_S *chip_info,
			       TAVIX_FIRMWARE_TYPE_E loading_type);
/* The timer set-up depends on this call: if it fails, tavsd_cs_set_time_value_tq7 returns step 1
   before writing any divider. */
u32 tavsd_get_top_coreclk_cfg_tq7(CTX_S *chip_info,
				  TAVIX_TOP_CORECLK_CFG_S *cfg);
u32 tavsd_coreclk_rate_up_tq7(CTX_S *chip_info,
			      const TAVIX_TOP_CORECLK_CFG_S *cfg);
u32 tavsd_dump_fw_api_diag_log_tq7(CTX_S *chip_info, u32 ds_id);

/* Power sequencing. */
u32 tavsd_set_macro_powerup_tq7(CTX_S *chip_info);
u32 tavsd_macro_bleeds_lanes_up_tq7(CTX_S *chip_info, u32 first_step,
				    const char *func);
u32 tavsd_macro_reset_tq7(CTX_S *chip_info);
u32 tavsd_set_macro_powerdown_tq7(CTX_S *chip_info);
u32 tavsd_get_ds_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_tx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_tx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_rx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_rx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_pll_power_up_tq7(CTX_S *chip_info, u32 pll_id);
u32 tavsd_set_pll_power_down_tq7(CTX_S *chip_info, u32 pll_id);
u32 tavsd_set_pll0_bleed_ctrl_tq7(CTX_S *chip_info, u32 en_ctrl);
u32 tavsd_set_pll1_bleed_ctrl_tq7(CTX_S *chip_info, u32 en_ctrl);
u32 tavsd_wait_cs_pwr_seq_done(CTX_S *chip_info);
u32 tavsd_ds_powerup_wiclkdis(CTX_S *chip_info, u32 ds_id);
u32 tavsd_ds_powerdown_wiclkdis(CTX_S *chip_info, u32 ds_id);
u32 tavsd_ds_powerup_woclkdis(CTX_S *chip_info, u32 ds_id);
u32 tavsd_ds_powerdown_woclkdis(CTX_S *chip_info, u32 ds_id);
u32 tavsd_macro_ds_powerup(CTX_S *chip_info);
u32 tavsd_macro_ds_powerdown(CTX_S *chip_info);

/* Adaptation. */
u32 tavsd_adapt_api_tq7(CTX_S *chip_info, u32 ds_id,
			SERDES_ADAPT_API_CFG_S *adapt_cfg);
u32 tavsd_ctle_dfe_api_tq7(CTX_S *chip_info, u32 ds_id, u32 dfe_ctrl,
			   u32 ctle_ctrl);
u32 tavsd_adapt_process_tq7(CTX_S *chip_info, u32 ds_id,
			    TAVIX_ADAPT_PROCESS_S *adapt_process);
u32 tavsd_reset_ds_clr_adapt(CTX_S *chip_info, u32 ds_id);
u32 tavsd_adapt_redo_tq7(CTX_S *chip_info, u32 ds_id);
u32 tavsd_adapt_run_firmware_tq7(CTX_S *chip_info, u32 ds_id, u32 ctle_mode);
u32 tavsd_adapt_run_fw_set_dfe_tq7(CTX_S *chip_info, u32 ds_id);
u32 tavsd_adapt_get_fsm(CTX_S *chip_info, u32 ds_id, TAVIX_ADAPT_FSM_E *state);
u32 tavsd_ctle_dfe_tq7(CTX_S *chip_info, u32 ds_id,
		       const SERDES_ADAPT_API_CFG_S *adapt_cfg);

/* Bring-up: clock slice (steps 0 and 1) and lanes (steps 2 and 3). */
u32 tavsd_macro_step_init_tq7(CTX_S *chip_info, u32 step,
			      TAVIX_MACRO_INIT_S *macro_serdes_use_info);
u32 tavsd_macro_cfg_before_cs_calib_tq7(
	CTX_S *chip_info, TAVIX_MACRO_INIT_S *macro_serdes_use_info);
u32 tavsd_macro_chk_cs_calib_tq7(CTX_S *chip_info,
				 TAVIX_MACRO_INIT_S *macro_serdes_use_info);
u32 tavsd_macro_cfg_before_ds_calib_tq7(
	CTX_S *chip_info, TAVIX_MACRO_INIT_S *macro_serdes_use_info);
u32 tavsd_macro_chk_ds_calib_tq7(CTX_S *chip_info,
				 TAVIX_MACRO_INIT_S *macro_serdes_use_info);
u32 tavsd_cs_api_cfg_tq7(CTX_S *chip_info, u32 band_gap_en, u32 pll_bit_map,
			 u32 switch_flag);
/* Reads the reference divide-by-two setting back from the hardware on macros with ss_macro_flag
   set, so that setting must be in place before the call, or the timers are computed for the wrong
   rate. */
u32 tavsd_cs_set_time_value_tq7(CTX_S *chip_info);
/* Prepares the converters and switches DPM fine tuning off. It succeeds only once the calibration
   start bit reads 0, so it belongs before tavsd_vco_hw_calib_init, which sets that bit. */
u32 tavsd_cs_calib_init_tq7(CTX_S *chip_info);
/* Starts the calibration and returns without waiting for its end. pll_id must be 0 or 1, as it is
   used directly as an index into two-entry tables. */
u32 tavsd_vco_hw_calib_init(CTX_S *chip_info, u32 pll_id);
/* The second half of tavsd_vco_hw_calib_init: waits for the end, refines the frequency and
   switches DPM fine tuning on again. Pass the same pll_id to both. */
u32 tavsd_vco_calib_chk_tq7(CTX_S *chip_info, u32 pll_id);
/* Needs a finished calibration, because it searches around the frequency code found there.
   tavsd_vco_calib_chk_tq7 takes care of that order; a direct caller has to do so itself. */
u32 tavsd_vco_hw_calib_adjust(CTX_S *chip_info, u32 pll_id);
/* Sets back to 1 the DPM fine tuning and detection selection that the preparation had cleared, so
   it comes last in a calibration. */
u32 tavsd_cs_calib_adjust_tq7(CTX_S *chip_info);
u32 tavsd_ds_before_calib_tq7(CTX_S *chip_info, u32 ds_id, TAVIX_DS_USE_S *d);
u32 tavsd_ds_calib_bypass_cfg_tq7(CTX_S *chip_info, u32 ds_id, u32 case_id);
u32 tavsd_ds_api_dcd_re_calib_cfg_tq7(CTX_S *chip_info, u32 ds_id, u32 case_id);
u32 tavsd_set_alos_enable_tq7(CTX_S *chip_info, u32 ds_id, u32 los_type);
u32 tavsd_set_ds_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E power_type);

/* TX and RX lane parameters. */
u32 tavsd_set_tx_fir_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_FIR_MODE_E mode,
			 const TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 tavsd_get_tx_fir_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_FIR_MODE_E *mode,
			 TAVIX_TX_FIR_PARA_S *ds_pre_post);
u32 tavsd_set_tx_swing_tq7(CTX_S *chip_info, u32 ds_id, u32 amp_ctl);
u32 tavsd_get_tx_swing_tq7(CTX_S *chip_info, u32 ds_id, u32 *amp_ctl);
u32 tavsd_set_rx_para_tq7(CTX_S *chip_info, u32 ds_id,
			  const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 tavsd_get_rx_para_tq7(CTX_S *chip_info, u32 ds_id,
			  TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 tavsd_clr_rx_tap_tq7(CTX_S *chip_info, u32 ds_id);
u32 tavsd_set_rx_tap_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_RX_TAP_S *tap_cfg);
u32 tavsd_get_rx_tap_tq7(CTX_S *chip_info, u32 ds_id,
			 TAVIX_SERDES_RX_TAP_S *tap_cfg);
/* The settings are passed by value, so the call cannot change the caller's record; the getter
   below fills one through a pointer. */
u32 tavsd_set_cdr_cfg_tq7(CTX_S *chip_info, u32 ds_id,
			  const TAVIX_SERDES_CDR_S cdr_cfg);
u32 tavsd_get_cdr_cfg_tq7(CTX_S *chip_info, u32 ds_id,
			  TAVIX_SERDES_CDR_S *cdr_cfg);
u32 tavsd_get_rx_impedance_tq7(CTX_S *chip_info, u32 ds_id,
			       TAVIX_SERDES_RX_IMPEDANCE_S *impd);
u32 tavsd_get_tx_impedance_tq7(CTX_S *chip_info, u32 ds_id,
			       TAVIX_SERDES_TX_IMPEDANCE_S *impd);
u32 tavsd_set_rxterm_floating_tq7(CTX_S *chip_info, u32 ds_id, u32 floating);
u32 tavsd_get_loopback_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_LOOPBACK_TYPE_E *loopback_type);
u32 tavsd_get_tx_cfg_tq7(CTX_S *chip_info, u32 ds_id, char *out_str,
			 u32 str_len, u32 *str_offset);
u32 tavsd_get_rx_cfg_tq7(CTX_S *chip_info, u32 ds_id, char *out_str,
			 u32 str_len, u32 *str_offset);

/* PRBS and loopbacks. */
u32 tavsd_set_tx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E prbs_type, u32 txclk_sel,
			  u32 txalignmode);
/* *prbs_type is set to SERDES_PRBS_DISABLE before the first read, so after a failure it looks like
   "off"; check the result before using it. */
u32 tavsd_get_tx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E *prbs_type);
/* Returns with the lane firmware still in soft reset. Whoever wants the firmware running again has
   to write 0 to TQ7_DS_SOFT_RESET_APIf. */
u32 tavsd_set_prbs_data_tq7(CTX_S *chip_info, u32 ds_id,
			    const TAVIX_PRBS_CUSTOM_DATA_S *custom_data);
/* The entry point for normal use: it checks power and coordinates the change with the firmware. */
u32 tavsd_set_rx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E prbs_type);
/* The bare register sequence, without power check or handshake. Call it only while the firmware is
   in reset, has its adaptation paused, or has none running. */
u32 tavsd_set_rx_prbs_process_tq7(CTX_S *chip_info, u32 ds_id,
				  SERDES_PRBS_TYPE_E prbs_type);
u32 tavsd_get_rx_prbs_tq7(CTX_S *chip_info, u32 ds_id,
			  SERDES_PRBS_TYPE_E *prbs_type);
/* Reading the status also clears the error counter, so two calls in a row report separate
   intervals, not a growing total. */
u32 tavsd_get_prbs_status_tq7(CTX_S *chip_info, u32 ds_id,
			      SERDES_PRBS_STATUS_S *status);
u32 tavsd_set_loopback_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_LOOPBACK_TYPE_E loopback_type, u32 txclk_sel);
u32 tavsd_set_loopback_process_tq7(CTX_S *chip_info, u32 ds_id,
				   SERDES_LOOPBACK_TYPE_E loopback_type);
u32 tavsd_set_loopback_disable_tq7(CTX_S *chip_info, u32 ds_id,
				   u32 loopback_type);
u32 tavsd_set_loopback_tx2rx_parallel_process_tq7(CTX_S *chip_info, u32 ds_id,
						  u32 loopback_type);
u32 tavsd_set_loopback_rx2tx_parallel_process_tq7(CTX_S *chip_info, u32 ds_id,
						  u32 loopback_type);
u32 tavsd_set_loopback_tx2rx_serial_process_tq7(CTX_S *chip_info, u32 ds_id,
						u32 loopback_type);
u32 tavsd_set_loopback_tx2rx_serial_process_tq7_sub(CTX_S *chip_info,
						    u32 ds_id);

u32 tavsd_lane_power_guard_tq7(CTX_S *chip_info, u32 ds_id,
			       const char *feature);
/* Leaves DFE adaptation stopped on success. tavsd_set_rx_prbs_tq7 writes TQ7_DS_DFE_EN_APIf back
   to 1 once its change is made, and other users need a matching restart. */
u32 tavsd_pause_dfe_tq7(CTX_S *chip_info, u32 ds_id);

/* Lane status and hardware sync. */
u32 tavsd_set_pn_change_tq7(CTX_S *chip_info, u32 ds_id,
			    SERDES_DIRECTION_E direction, u32 ctl_en);
u32 tavsd_get_pn_change_tq7(CTX_S *chip_info, u32 ds_id,
			    SERDES_DIRECTION_E direction,
			    u32 *pn_change_enable);
u32 tavsd_set_bitorder_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_DIRECTION_E direction,
			   SERDES_BITORDER_E bitorder);
u32 tavsd_get_bitorder_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_DIRECTION_E direction,
			   SERDES_BITORDER_E *bitorder);
u32 tavsd_set_cdr_freeze_en_tq7(CTX_S *chip_info, u32 ds_id, u32 ctl_en);
u32 tavsd_get_alos_status_tq7(CTX_S *chip_info, u32 ds_id, u32 *alos_flag);
u32 tavsd_get_pll_status_tq7(CTX_S *chip_info, u32 pll_id,
			     TAVIX_PLL_STATUS_TYPE_E *status);
u32 tavsd_get_ds_top_status_tq7(CTX_S *chip_info, u32 ds_id,
				TAVIX_DS_TOP_FSM_E *status);
u32 tavsd_get_reinit_data_tq7(CTX_S *chip_info, u32 ds_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info);
u32 tavsd_sync_from_hw_tq7r2(CTX_S *chip_info);
u32 tavsd_get_cs_clk_freq_tq7(CTX_S *chip_info, u32 pll_id, u32 refclk0freq_khz,
			      u32 refclk1freq_khz, u32 *pllhsclkfreq);

/* Monitors: ADC engine, supplies, temperature, process corners, DPM and key-register reports. */
#define TQ7_ADC_LIST_NUM 12U
/* list comes without a length argument, so its number of entries must be agreed between caller and
   callee. */
u32 tavsd_get_adc_data_tq7(CTX_S *chip_info, u32 ds_id,
			   const TAVSD_REG_FIELD_S *list,
			   const TAVIX_ADC_PARA_S *para, u16 *result);
u32 tavsd_cs_get_adc_data(CTX_S *chip_info, TAVIX_ADC_PARA_S *p_adc_para,
			  u16 *p_mos_df_code);
u32 tavsd_ds_get_adc_data(CTX_S *chip_info, u32 ds_id,
			  TAVIX_ADC_PARA_S *p_adc_para, u16 *p_mos_df_code);
u32 tavsd_ss_get_adc_data(CTX_S *chip_info, TAVIX_ADC_PARA_S *p_adc_para,
			  u16 *p_mos_df_code);
u32 tavsd_get_hvcc_lvcc_tq7(CTX_S *chip_info, u32 ds_id, u16 *hvcc, u16 *lvcc);
/* The result is signed, so temperatures below zero can be reported. */
u32 tavsd_get_temperature_tq7(CTX_S *chip_info, int32 *temperature);
u32 tavsd_get_cs_mos_corner_sw_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
				   u32 *str_offset);
u32 tavsd_get_ss_mos_corner_sw_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
				   u32 *str_offset);
u32 tavsd_get_dpm_info_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
			   u32 *str_offset);
u32 tavsd_get_key_info_tq7(CTX_S *chip_info, u32 ds_id, u32 data_rate_k,
			   char *out_str, u32 str_len, u32 *str_offset);

/* Eye scans, clock report and dumps. */
u32 tavsd_eye_rx_power_reset_check_tq7(CTX_S *chip_info, u32 ds_id,
				       u32 data_rate_k);
u32 tavsd_eye_mcu_cfg_tq7(CTX_S *chip_info, u32 ds_id, u32 *follow_up);
/* Takes by value the follow_up word that tavsd_eye_mcu_cfg_tq7 handed out, together with the
   scan's result, so the word has to be kept for the whole scan. */
u32 tavsd_eye_mcu_cfg_recover_tq7(CTX_S *chip_info, u32 ds_id, u32 follow_up,
				  u32 scan_ret);
u32 tavsd_eye_scan_phase_tq7(CTX_S *chip_info, u32 ds_id, u32 scan_mode,
			     u32 eye_scan_win, int32 phase, int32 vol_ofst,
			     u32 chnl_sel, int32 *eye_cor0, int32 *eye_cor1);
u32 tavsd_eye_online_scan_tq7(CTX_S *chip_info, u32 ds_id,
			      TAVIX_EYE_RESULT_S *rslt, u32 data_rate_k,
			      u32 chnl_sel);
u32 tavsd_eye_scan_full_tq7(CTX_S *chip_info, u32 ds_id,
			    TAVIX_EYE_MODE_SEL_S *eye_cfg, char *out_str,
			    u32 str_len, u32 *str_offset);
u32 tavsd_eye_scan_full_data_tq7(CTX_S *chip_info, u32 ds_id,
				 TAVIX_EYE_MODE_SEL_S *eye_cfg,
				 TAVIX_FULL_EYE_POINT_S *eye_data, u32 buf_len,
				 u32 *valid_len);
u32 tavsd_get_ds_spine_sel_tq7(CTX_S *chip_info, u32 ds_id, u32 *spine_pll_sel);
void tavsd_clk_calc_tq7(CTX_S *chip_info, u32 div_word0, u32 div_word1,
			u32 ref_clk_rate, TAVIX_CLK_RLT_VAL_S *rlt);
u32 tavsd_get_clk_cfg_tq7(CTX_S *chip_info, u32 pll_id, u32 ref_clk_rate_khz,
			  char *out_str, u32 str_len, u32 *str_offset);
void tavsd_dump_cs_reg_tq7(CTX_S *chip_info, u32 cs_id,
			   TAVIX_SERDES_DUMP_S *dump_data);
void tavsd_dump_ds_reg_tq7(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_DUMP_S *dump_data);
void tavsd_dump_csds_reg_tq7(CTX_S *chip_info, u32 ds_id,
			     TAVIX_SERDES_DUMP_S *dump_data);
u32 tavsd_dump_ram_reg_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
			   u32 *str_offset);

#endif
