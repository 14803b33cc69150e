/* Registration of the 16G-class model in model-table entry 0. */
#include "tavsd_cfg_func.h"

void tavsd_api_register_tq5r2(void) {}
