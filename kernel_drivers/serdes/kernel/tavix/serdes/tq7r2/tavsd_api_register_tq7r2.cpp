/* Registration of the 30G-class model in model-table entry 1: its field map and the operations it
 * implements; the other slots stay empty and the core answers them as missing. */
#include "tavsd_tq7r2.h"

void tavsd_api_register_tq7r2(void) {
    TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ7BP_V200);

    tavix_cfg_func->module_reg_ptr = g_tavix_tq7_reg;
    tavix_cfg_func->reg_num = g_tavix_tq7_reg_num;

    tavix_cfg_func->tavsd_set_macro_powerup = tavsd_set_macro_powerup_tq7;
    tavix_cfg_func->tavsd_macro_reset = tavsd_macro_reset_tq7;
    tavix_cfg_func->tavsd_set_macro_powerdown = tavsd_set_macro_powerdown_tq7;
    tavix_cfg_func->tavsd_get_ds_power = tavsd_get_ds_power_tq7;
    tavix_cfg_func->tavsd_set_tx_power = tavsd_set_tx_power_tq7;
    tavix_cfg_func->tavsd_get_tx_power = tavsd_get_tx_power_tq7;
    tavix_cfg_func->tavsd_set_rx_power = tavsd_set_rx_power_tq7;
    tavix_cfg_func->tavsd_get_rx_power = tavsd_get_rx_power_tq7;
    tavix_cfg_func->tavsd_set_mcu_reset = tavsd_set_mcu_reset_tq7;

    tavix_cfg_func->tavsd_set_adapt_api = tavsd_adapt_api_tq7;
    tavix_cfg_func->tavsd_set_ctle_dfe_api = tavsd_ctle_dfe_api_tq7;
    tavix_cfg_func->tavsd_adapt_process = tavsd_adapt_process_tq7;

    tavix_cfg_func->tavsd_load_fw = tavsd_load_fw_tq7;
    tavix_cfg_func->tavsd_upgrade_fw = tavsd_upgrade_fw_tq7;
    tavix_cfg_func->tavsd_get_fw_version = tavsd_get_fw_version_tq7;
}
