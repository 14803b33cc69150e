/* 16G-class macro model: the operations its parts call across files and its MCU image. The
 * firmware kinds and the MCU RAM base are shared with the 30G class. */
#ifndef TAVSD_TQ5R2_H
#define TAVSD_TQ5R2_H

#include "osal.h"
#include "tavsd_cfg_func.h"
#include "tavsd_reg_tq5r2.h"
#include "tavsd_save.h"
#include "tavsd_tq7r2.h"

#define MCU_RAM_SIZE_TQ5BP 32768U
#define MCU_RAM_WORDS_TQ5BP (MCU_RAM_SIZE_TQ5BP / 2U)
#define TAVIX_MCU_ID 0U /* clock-slice, MCU and firmware top registers are lane 0 */
#define TQ5_FW_VERSION_START 12U
#define TQ5_FW_VERSION_END 64U

/* PMA modes of a lane (PMA_MODE). */
#define PMA_MODE_PCIE 0U
#define PMA_MODE_SAS_SATA 1U
#define PMA_MODE_NORMAL 2U

/* The one built-in image: calibration and adaptation. An upgrade overwrites it in place. */
extern u8 g_tavix_all_ctle_dfe_tq5r2_fw[MCU_RAM_SIZE_TQ5BP];
extern u32 g_tavix_all_ctle_dfe_tq5r2_fw_len;

/* MCU and firmware. */
u32 tavsd_set_mcu_reset_tq5r2(CTX_S *chip_info, SERDES_RESET_TYPE_E reset_type);
u32 tavsd_get_mcu_reset_tq5r2(CTX_S *chip_info, SERDES_RESET_TYPE_E *reset_type);
u32 tavsd_release_mcu_tq5r2(CTX_S *chip_info);
u32 tavsd_load_fw_tq5r2(CTX_S *chip_info, const u8 *data, u32 data_byte_len);
u32 tavsd_upgrade_fw_tq5r2(CTX_S *chip_info, u32 fw_type, u8 **buff, u32 *buff_len);
u32 tavsd_get_fw_version_tq5r2(CTX_S *chip_info, char *out_str, u32 str_len, u32 *str_offset);
u32 tavsd_load_firmware_tq5r2(CTX_S *chip_info, u32 force_flag);
u32 tavsd_adapt_run_fw_com_tq5r2(CTX_S *chip_info, u32 ds_id);
u32 tavsd_run_fw_com_normal_tq5(CTX_S *chip_info, u32 ds_id);
u32 tavsd_run_fw_com_pma01_tq5(CTX_S *chip_info, u32 ds_id, u32 pma_mode);

/* Power and resets. */
u32 tavsd_set_macro_powerup_tq5r2(CTX_S *chip_info);
u32 tavsd_macro_reset_tq5r2(CTX_S *chip_info);
u32 tavsd_set_macro_powerdown_tq5r2(CTX_S *chip_info);
u32 tavsd_set_ds_power_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_ds_power_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_tx_power_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_tx_power_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_rx_power_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_POWER_TYPE_E power_type);
u32 tavsd_get_rx_power_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_POWER_TYPE_E *power_type);
u32 tavsd_set_tx_reset_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_RESET_TYPE_E reset_type);
u32 tavsd_set_rx_reset_tq5r2(CTX_S *chip_info, u32 ds_id, SERDES_RESET_TYPE_E reset_type);
u32 tavsd_get_reinit_data_tq5r2(CTX_S *chip_info, u32 ds_id, TAVIX_API_SERDES_INIT_S *serdes_use_info);
u32 tavsd_set_pll0_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 en_ctrl);
u32 tavsd_set_pll1_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 en_ctrl);
u32 tavsd_set_pll_power_up_tq5r2(CTX_S *chip_info, u32 pll_id);
u32 tavsd_set_pll_power_down_tq5r2(CTX_S *chip_info, u32 pll_id);
u32 tavsd_set_ds_power_wiclkdis_tq5r2(CTX_S *chip_info, u32 ds_id, u32 power_type);
u32 tavsd_macro_ds_powerup_tq5r2(CTX_S *chip_info);
u32 tavsd_macro_ds_powerdown_tq5r2(CTX_S *chip_info);
u32 tavd_refclk_loss_restartup_tq5r2(CTX_S *chip_info);

#endif
