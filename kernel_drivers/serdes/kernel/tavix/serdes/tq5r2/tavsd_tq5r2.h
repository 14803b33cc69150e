/* 16G-class macro model: the operations its parts call across files and its MCU image. The
 * firmware kinds and the MCU RAM base, shared with the 30G class, live with the common records. */
#ifndef TAVSD_TQ5R2_H
#define TAVSD_TQ5R2_H

#include "osal.h"
#include "tavsd_cfg_func.h"
#include "tavsd_reg_tq5r2.h"
#include "tavsd_save.h"

/* Joins the parts of the 16G-class model through calls that take a chip context, plus a ds_id for
   one lane or a pll_id for one PLL; results come back through pointers, and a status of zero means
   success. State passes between the groups in the lane's registers. After lane calibration the use
   mode is turned into a PMA mode. For PCIe, SAS and SATA that step also sets the pin enable field,
   and from then on the FIR getter reads the training fields instead of the ones the FIR setter
   writes. A change in one group can therefore alter what another reports. */
#define MCU_RAM_SIZE_TQ5BP 32768U
/* The RAM size is in bytes and this is in 16-bit words, so 32768 / 2 gives 16384. Keep the two
   units apart when checking an image length or looping over the RAM. */
#define MCU_RAM_WORDS_TQ5BP (MCU_RAM_SIZE_TQ5BP / 2U)
#define TAVIX_MCU_ID \
	0U /* clock-slice, MCU and firmware top registers are lane 0 */
#define TQ5_FW_VERSION_START TAVSD_MCU_FW_VERSION_AT
#define TQ5_FW_VERSION_END 64U

/* PMA modes of a lane (PMA_MODE). */
#define PMA_MODE_PCIE 0U
/* SAS and SATA share this one mode. Its value goes unchanged into the lane's PMA mode field, so
   renumbering these constants would change what the hardware is told. */
#define PMA_MODE_SAS_SATA 1U
/* Used when the use mode has no PCIe, SAS or SATA bit. The mode-specific step then makes just two
   writes and leaves the pin enable field alone. */
#define PMA_MODE_NORMAL 2U

/* The one built-in image: calibration and adaptation. An upgrade overwrites it in place. */
extern u8 g_tavix_all_ctle_dfe_tq5r2_fw[MCU_RAM_SIZE_TQ5BP];
/* Kept apart from the array because the array's size is the fixed RAM capacity and does not tell
   how long the image is. It must not exceed MCU_RAM_SIZE_TQ5BP, since the array holds no more. */
extern u32 g_tavix_all_ctle_dfe_tq5r2_fw_len;

/* MCU and firmware. */
u32 tavsd_set_mcu_reset_tq5r2(CTX_S *chip_info, SERDES_RESET_TYPE_E reset_type);
u32 tavsd_get_mcu_reset_tq5r2(CTX_S *chip_info,
			      SERDES_RESET_TYPE_E *reset_type);
u32 tavsd_release_mcu_tq5r2(CTX_S *chip_info);
u32 tavsd_load_fw_tq5r2(CTX_S *chip_info, const u8 *data, u32 data_byte_len);
u32 tavsd_upgrade_fw_tq5r2(CTX_S *chip_info, u32 fw_type, u8 **buff,
			   u32 *buff_len);
u32 tavsd_get_fw_version_tq5r2(CTX_S *chip_info, char *out_str, u32 str_len,
			       u32 *str_offset);
u32 tavsd_load_firmware_tq5r2(CTX_S *chip_info, u32 force_flag);
u32 tavsd_adapt_run_fw_com_tq5r2(CTX_S *chip_info, u32 ds_id);
u32 tavsd_run_fw_com_normal_tq5(CTX_S *chip_info, u32 ds_id);
u32 tavsd_run_fw_com_pma01_tq5(CTX_S *chip_info, u32 ds_id, u32 pma_mode);

/* Power and resets. */
u32 tavsd_set_macro_powerup_tq5r2(CTX_S *chip_info);
u32 tavsd_macro_reset_tq5r2(CTX_S *chip_info);
u32 tavsd_set_macro_powerdown_tq5r2(CTX_S *chip_info);
u32 tavsd_set_ds_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_ds_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_tx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_tx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_rx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_rx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_tx_reset_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_RESET_TYPE_E reset_type);
u32 tavsd_set_rx_reset_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_RESET_TYPE_E reset_type);
u32 tavsd_get_reinit_data_tq5r2(CTX_S *chip_info, u32 ds_id,
				TAVIX_API_SERDES_INIT_S *serdes_use_info);
/* Waits until the lane's power sequencer is idle. */
u32 tavsd_wait_lane_seq_idle_tq5r2(CTX_S *chip_info, u32 ds_id);
/* The receiver's and transmitter's regulator bleed controls, written with read-back. */
u32 tavsd_rxtx_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 ds_id, u32 en_ctrl);
u32 tavsd_set_pll0_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 en_ctrl);
u32 tavsd_set_pll1_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 en_ctrl);
u32 tavsd_set_pll_power_up_tq5r2(CTX_S *chip_info, u32 pll_id);
u32 tavsd_set_pll_power_down_tq5r2(CTX_S *chip_info, u32 pll_id);
u32 tavsd_set_ds_power_wiclkdis_tq5r2(CTX_S *chip_info, u32 ds_id,
				      u32 power_type);
u32 tavsd_macro_ds_powerup_tq5r2(CTX_S *chip_info);
u32 tavsd_macro_ds_powerdown_tq5r2(CTX_S *chip_info);
u32 tavd_refclk_loss_restartup_tq5r2(CTX_S *chip_info);

/* Lane parameters. */
#define TQ5_CTLE_DFE_REG_NUM 10U
/* Raw register values of one lane, taken together so that the CTLE fields and the receive taps can
   both be decoded from the same reading. */
typedef struct {
	/* Entry 0 is the odd one out; from entry 1 on, the index equals the register number, so
	   reg_value[9] is DS_RX_CSR9. That makes 1 + 9 = 10 entries, and TQ5_CTLE_DFE_REG_NUM must
	   follow if a register is added. */
	u32 reg_value[TQ5_CTLE_DFE_REG_NUM]; /* DS_RX_CSR41, then DS_RX_CSR1 to DS_RX_CSR9 */
} TAVIX_DS_CTLE_DFE_CFG_S;

u32 tavsd_get_ds_spine_sel_tq5r2(CTX_S *chip_info, u32 ds_id,
				 u32 *spine_pll_sel);
u32 tavsd_get_alos_status_tq5r2(CTX_S *chip_info, u32 ds_id, u32 *alos_status);
/* Taps pre1, pre2, post1 and post2 must lie in -15 to 15 and main in 0 to 63, or nothing is
   written. The mode argument is ignored. ds_pre_post is dereferenced unchecked, so it must not be
   NULL. Success also means the driver has reported its tap mapping done. */
u32 tavsd_set_tx_fir_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_FIR_MODE_E mode,
			   const TAVIX_TX_FIR_PARA_S *ds_pre_post);
/* A NULL ds_pre_post is refused with 1, while mode may be NULL when the caller does not need it.
   On a lane with the pin enable field set, mode is left unwritten, so initialise it before the
   call. */
u32 tavsd_get_tx_fir_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_FIR_MODE_E *mode,
			   TAVIX_TX_FIR_PARA_S *ds_pre_post);
/* Reads the driver's own tap fields whatever the pin enable field says, unlike
   tavsd_get_tx_fir_tq5r2. All five members are stored even if a read fails, so use them only when
   the result is zero. */
u32 tavsd_read_tx_fir_taps_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_TX_FIR_PARA_S *ds_pre_post);
/* amp_ctl packs two fields: the low five bits are the level and the bits above them the range. */
u32 tavsd_set_tx_swing_tq5r2(CTX_S *chip_info, u32 ds_id, u32 amp_ctl);
u32 tavsd_get_tx_swing_tq5r2(CTX_S *chip_info, u32 ds_id, u32 *amp_ctl);
u32 tavsd_set_rx_para_tq5r2(CTX_S *chip_info, u32 ds_id,
			    const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 tavsd_get_rx_para_tq5r2(CTX_S *chip_info, u32 ds_id,
			    TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
u32 tavsd_set_rx_tap_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg);
u32 tavsd_get_rx_tap_tq5r2(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg);
u32 tavsd_get_ctle_data_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
				  TAVIX_DS_CTLE_DFE_CFG_S *cfg);
/* Gets no ds_id, so the lane is settled by whoever filled raw; the same holds for the receive tap
   decoder below. */
void tavsd_ctle_from_raw_tq5r2(CTX_S *chip_info,
			       const TAVIX_DS_CTLE_DFE_CFG_S *raw,
			       TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
void tavsd_rx_tap_from_raw_tq5r2(CTX_S *chip_info,
				 const TAVIX_DS_CTLE_DFE_CFG_S *raw,
				 TAVIX_SERDES_RX_TAP_S *tap_cfg);
/* The configuration is passed by value, so the callee works on its own copy and the caller's
   structure cannot change. */
u32 tavsd_set_cdr_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
			    const TAVIX_SERDES_CDR_S cdr_cfg);
u32 tavsd_get_cdr_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
			    TAVIX_SERDES_CDR_S *cdr_cfg);
u32 tavsd_get_rx_impedance_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_SERDES_RX_IMPEDANCE_S *impd);
/* Stores both calibration offsets even when a read fails, so check the result first. impd must not
   be NULL. */
u32 tavsd_get_tx_impedance_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_SERDES_TX_IMPEDANCE_S *impd);
u32 tavsd_get_ds_top_status_tq5r2(CTX_S *chip_info, u32 ds_id,
				  TAVIX_DS_TOP_FSM_E *status);
u32 tavsd_sync_from_hw_tq5r2(CTX_S *chip_info);
u32 tavsd_get_cs_clk_freq_tq5r2(CTX_S *chip_info, u32 pll_id,
				u32 refclk0freq_khz, u32 refclk1freq_khz,
				u32 *pllhsclkfreq);
u32 tavsd_set_ssc_ppm_tq5r2(CTX_S *chip_info, u32 pll_id, u32 ssc_freq,
			    u32 ssc_att, u32 ssc_camp, u32 ssc_type);

/* Bring-up. */
u32 tavsd_cs_calib_start_tq5r2(CTX_S *chip_info, u32 band_gap_en,
			       u32 pll_bit_map);
u32 tavsd_cs_api_chk_tq5r2(CTX_S *chip_info, u32 pll_bit_map);
u32 tavsd_ds_calib_start_tq5r2(CTX_S *chip_info, u32 ds_id);
u32 tavsd_ds_api_chk_tq5r2(CTX_S *chip_info, u32 ds_id);
u32 tavsd_adc_prediv_factor_tq5r2(u32 use_mode);
u32 tavsd_cs_cfg_before_calib_tq5r2(CTX_S *chip_info, u32 pll_id,
				    const TAVIX_CS_USE_S *cs_info);
u32 tavsd_cs_cfg_after_calib_tq5r2(CTX_S *chip_info);
u32 tavsd_ds_cfg_before_calib_tq5r2(CTX_S *chip_info, u32 ds_id,
				    const TAVIX_DS_USE_S *ds_info);
/* Signal detect settings with a build delay select of 0, followed by four fixed CTLE gains. It
   does not write the PMA mode; tavsd_macro_chk_after_ds_calib_tq5r2 adds that afterwards. */
u32 tavsd_chk_after_ds_calib_for_pcie(CTX_S *chip_info, u32 ds_id);
u32 tavsd_chk_after_ds_calib_for_sas_sata(CTX_S *chip_info, u32 ds_id);
/* Expects one of the three PMA_MODE values; any value other than normal or SAS/SATA takes the PCIe
   branch. It does not write the PMA mode field itself, so calling it alone leaves the lane's mode
   as it was. */
u32 tavsd_chk_after_ds_calib_pma(CTX_S *chip_info, u32 ds_id, u32 pma_mode);
/* Entry point for the settings after lane calibration. A serdes_rate_type of 0 returns success
   without touching the lane. Failures of the single steps are ORed together and do not stop the
   later ones, so a non-zero result tells that something failed, not which step. */
u32 tavsd_macro_chk_after_ds_calib_tq5r2(CTX_S *chip_info, u32 ds_id,
					 u32 serdes_rate_type, u32 use_mode);
u32 tavsd_macro_cfg_before_cs_calib_tq5r2(CTX_S *chip_info,
					  TAVIX_MACRO_INIT_S *macro_init_info);
u32 tavsd_macro_chk_cs_calib_tq5r2(CTX_S *chip_info,
				   TAVIX_MACRO_INIT_S *macro_init_info);
u32 tavsd_macro_cfg_before_ds_calib_tq5r2(CTX_S *chip_info,
					  TAVIX_MACRO_INIT_S *macro_init_info);
u32 tavsd_macro_chk_ds_calib_tq5r2(CTX_S *chip_info,
				   TAVIX_MACRO_INIT_S *macro_init_info);
u32 tavsd_macro_step_init_tq5r2(CTX_S *chip_info, u32 step,
				TAVIX_MACRO_INIT_S *macro_init_info);
u32 tavsd_ds_reset_process_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVIX_MACRO_INIT_S *macro_init_info);

/* Adaptation steering. */
u32 tavsd_set_ds_api_reset_tq5r2(CTX_S *chip_info, u32 ds_id,
				 SERDES_RESET_TYPE_E reset_type);
u32 tavsd_ctle_coarse_tune_tq5r2(CTX_S *chip_info, u32 ds_id, u32 wait_time);
u32 tavsd_ctle_fine_tune_tq5r2(CTX_S *chip_info, u32 ds_id, u32 wait_time);
u32 tavsd_eye_pre_check_tq5r2(CTX_S *chip_info, u32 ds_id, u32 data_rate_k);
u32 tavsd_adapt_api_tq5r2(CTX_S *chip_info, u32 ds_id,
			  SERDES_ADAPT_API_CFG_S *adapt_cfg);
u32 tavsd_ctle_dfe_api_tq5r2(CTX_S *chip_info, u32 ds_id, u32 dfe_ctrl,
			     u32 ctle_ctrl);
u32 tavsd_adapt_process_tq5r2(CTX_S *chip_info, u32 ds_id,
			      TAVIX_ADAPT_PROCESS_S *adapt_process);

/* Monitors and lane status. */
u32 tavsd_set_pn_change_tq5r2(CTX_S *chip_info, u32 ds_id,
			      SERDES_DIRECTION_E direction, u32 ctl_en);
u32 tavsd_get_pn_change_tq5r2(CTX_S *chip_info, u32 ds_id,
			      SERDES_DIRECTION_E direction,
			      u32 *pn_change_enable);
u32 tavsd_set_bitorder_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E bitorder);
u32 tavsd_get_bitorder_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E *bitorder);
u32 tavsd_set_cdr_freeze_en_tq5r2(CTX_S *chip_info, u32 ds_id, u32 ctl_en);
u32 tavsd_status_get_tq5r2(CTX_S *chip_info, u32 pll_id,
			   TAVIX_PLL_STATUS_TYPE_E *status);
u32 tavsd_get_hvcc_lvcc_tq5r2(CTX_S *chip_info, u32 ds_id, u16 *hvcc,
			      u16 *lvcc);
u32 tavsd_cs_get_adc_data_tq5r2(CTX_S *chip_info, TAVIX_ADC_PARA_S *adc_para,
				u16 *code);
u32 tavsd_ds_get_adc_data_tq5r2(CTX_S *chip_info, u32 ds_id,
				TAVIX_ADC_PARA_S *adc_para, u16 *code);
u32 tavsd_ss_get_adc_data_tq5r2(CTX_S *chip_info, TAVIX_ADC_PARA_S *adc_para,
				u16 *code);
u32 tavsd_get_temperature_tq5r2(CTX_S *chip_info, int32 *temperature);
u32 tavsd_get_mos_corner_sw_tq5r2(CTX_S *chip_info, u32 mos_type,
				  int32 temperature, int32 *corner);
u32 tavsd_get_dpm_info_tq5r2(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset);

/* Patterns and loopbacks. */
extern const char *const g_tavsd_prbs_name_tq5r2[SERDES_PRBS_END];
u32 tavsd_set_tx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E prbs_type, u32 txclk_sel,
			    u32 txalignmode);
u32 tavsd_get_tx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E *prbs_type);
u32 tavsd_set_prbs_data_tq5r2(CTX_S *chip_info, u32 ds_id,
			      const TAVIX_PRBS_CUSTOM_DATA_S *custom_data);
u32 tavsd_set_rx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E prbs_type);
u32 tavsd_get_rx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E *prbs_type);
u32 tavsd_get_prbs_status_tq5r2(CTX_S *chip_info, u32 ds_id,
				SERDES_PRBS_STATUS_S *status);
u32 tavsd_rx_2_tx_parloop_tq5r2(CTX_S *chip_info, u32 ds_id);
u32 tavsd_set_loopback_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_LOOPBACK_TYPE_E loopback_type,
			     u32 txclk_sel);
u32 tavsd_get_loopback_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_LOOPBACK_TYPE_E *loopback_type);

/* Eye measurements. */
u32 tavsd_eye_mcu_cfg_tq5r2(CTX_S *chip_info, u32 ds_id, u32 *para_save);
/* Takes by value the word that tavsd_eye_mcu_cfg_tq5r2 handed out through its pointer, so the
   caller has to keep that word for as long as the measurement runs. */
u32 tavsd_eye_mcu_cfg_recover_tq5r2(CTX_S *chip_info, u32 ds_id, u32 para_save);
u32 tavsd_eye_scan_end_tq5r2(CTX_S *chip_info, u32 ds_id, u32 para_save,
			     const char *func, u32 scan, const char *scan_text,
			     u32 scan_step);
u32 tavsd_eye_scan_phase_tq5r2(CTX_S *chip_info, u32 ds_id, u32 scan_mode,
			       u32 scan_win, int32 phase, int32 voltage,
			       int32 *cor0, int32 *cor1);
u32 tavsd_eye_online_scan_tq5r2(CTX_S *chip_info, u32 ds_id,
				TAVIX_EYE_RESULT_S *rslt, u32 data_rate_k,
				u32 chnl_sel);
u32 tavsd_eye_scan_full_tq5r2(CTX_S *chip_info, u32 ds_id,
			      TAVIX_EYE_MODE_SEL_S *eye_cfg, char *out_str,
			      u32 str_len, u32 *str_offset);
u32 tavsd_eye_scan_full_data_tq5r2(CTX_S *chip_info, u32 ds_id,
				   TAVIX_EYE_MODE_SEL_S *eye_cfg,
				   TAVIX_FULL_EYE_POINT_S *eye_data,
				   u32 buf_len, u32 *valid_len);

/* PLL clock calculation and the clock-slice report. */
void tavsd_clk_calc_tq5r2(CTX_S *chip_info, u32 pll_id, u32 csr_a, u32 csr_b,
			  u32 refclk_khz, TAVIX_CLK_RLT_VAL_S *r);
u32 tavsd_get_clk_cfg_tq5r2(CTX_S *chip_info, u32 pll_id, u32 ref_clk_rate_khz,
			    char *out_str, u32 str_len, u32 *str_offset);

/* Lane reports. */
u32 tavsd_get_tx_cfg_tq5r2(CTX_S *chip_info, u32 ds_id, char *out_str,
			   u32 str_len, u32 *str_offset);
u32 tavsd_get_rx_cfg_tq5r2(CTX_S *chip_info, u32 ds_id, char *out_str,
			   u32 str_len, u32 *str_offset);

/* Key registers and the PCIe link log. */
u32 tavsd_get_key_info_tq5r2(CTX_S *chip_info, u32 ds_id, u32 data_rate_k,
			     char *out_str, u32 str_len, u32 *str_offset);

/* Register dumps. */
void tavsd_dump_cs_reg_tq5r2(CTX_S *chip_info, u32 cs_id,
			     TAVIX_SERDES_DUMP_S *dump_data);
void tavsd_dump_ds_reg_tq5r2(CTX_S *chip_info, u32 ds_id,
			     TAVIX_SERDES_DUMP_S *dump_data);
void tavsd_dump_csds_reg_tq5r2(CTX_S *chip_info, u32 ds_id,
			       TAVIX_SERDES_DUMP_S *dump_data);
u32 tavsd_dump_ram_reg_tq5r2(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset);

#endif
