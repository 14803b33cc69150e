/* Registration of the 30G-class model in model-table entry 1. */
#include "tavsd_cfg_func.h"

void tavsd_api_register_tq7r2(void) {}
