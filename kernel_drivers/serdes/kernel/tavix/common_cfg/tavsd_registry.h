/* The registries themselves, for the code that fills them. */
#ifndef TAVSD_REGISTRY_H
#define TAVSD_REGISTRY_H

#include "tavsd_cfg_func.h"
#include "tavsd_chip_api.h"

extern TAVIX_CHIP_DIFF_INFO_S *g_chip_diff_info[TAVIX_CHIP_MAX_NUM];
extern TAVIX_CHIP_DIFF_INFO_S g_chip_diff_info_str[TAVIX_CHIP_MAX_NUM];
extern TAVIX_CFG_FUN_REGISTER_S g_tavix_cfg_func[TAVIX_SERDES_MODEL_END];
extern TAVIX_API_REGISTER_S g_tavix_api_func_ptr;

#endif
