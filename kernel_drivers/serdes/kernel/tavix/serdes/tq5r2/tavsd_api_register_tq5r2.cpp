/* Registration of the 16G-class model in model-table entry 0: its field map and the operations it
 * implements; the other slots stay empty and the core answers them as missing. */
#include "tavsd_cfg_func.h"
#include "tavsd_reg_tq5r2.h"

void tavsd_api_register_tq5r2(void) {
    TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ5BP_V200);

    tavix_cfg_func->module_reg_ptr = g_tavix_tq5r2_reg;
    tavix_cfg_func->reg_num = g_tavix_tq5r2_reg_num;
}
