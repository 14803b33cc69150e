/* Registration of the 30G-class model in model-table entry 1. */
#include "tavsd_cfg_func.h"
#include "tavsd_reg_tq7r2.h"

void tavsd_api_register_tq7r2(void) {
    TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ7BP_V200);

    tavix_cfg_func->module_reg_ptr = g_tavix_tq7_reg;
    tavix_cfg_func->reg_num = g_tavix_tq7_reg_num;
}
