/* Chip registry (eight slots bound to their records on first use) and the model-table registry
 * indexed by macro class. */
#include <safemem.h>

#include "tavsd_cfg_func.h"
#include "tavsd_chip_api.h"
#include "tavsd_registry.h"

// Keeps the fixed tables that map a chip id to its chip record and a macro model number to its
// function table. A slot pointer stays NULL until tavsd_chip_diff_info_get binds it to the record
// of the same index; before that the check returns 2 and the operations lookup gives NULL.
TAVIX_CHIP_DIFF_INFO_S *g_chip_diff_info[TAVIX_CHIP_MAX_NUM];
TAVIX_CHIP_DIFF_INFO_S g_chip_diff_info_str[TAVIX_CHIP_MAX_NUM];
TAVIX_CFG_FUN_REGISTER_S g_tavix_cfg_func[TAVIX_SERDES_MODEL_END];
TAVIX_API_REGISTER_S g_tavix_api_func_ptr;

u32 tavsd_chip_registered_chk(u32 chip_id)
{
	if (chip_id >= TAVIX_CHIP_MAX_NUM) {
		return 1;
	}
	return (g_chip_diff_info[chip_id] == NULL) ? 2 : 0;
}

// Hands out the address of the slot, not of the record, and repeated calls return the same
// binding.
u32 tavsd_chip_diff_info_get(u32 chip_id,
			     TAVIX_CHIP_DIFF_INFO_S ***chip_diff_info)
{
	if (chip_id >= TAVIX_CHIP_MAX_NUM) {
		return 1;
	}
	if (g_chip_diff_info[chip_id] == NULL) {
		g_chip_diff_info[chip_id] = &g_chip_diff_info_str[chip_id];
	}
	*chip_diff_info = &g_chip_diff_info[chip_id];
	return 0;
}

TAVIX_API_REGISTER_S *tavsd_chip_operations_get(u32 chip_id)
{
	// A bound slot is not enough: its record must also have p_chip_get_serdes_info filled in.
	if (chip_id >= TAVIX_CHIP_MAX_NUM ||
	    g_chip_diff_info[chip_id] == NULL ||
	    g_chip_diff_info[chip_id]->chip_api_fun_ptr.p_chip_get_serdes_info ==
		    NULL) {
		return NULL;
	}
	return &g_chip_diff_info[chip_id]->chip_api_fun_ptr;
}

TAVIX_CFG_FUN_REGISTER_S *tavsd_cfg_fun_ptr_get(u32 tavix_model)
{
	return &g_tavix_cfg_func[tavix_model];
}

void tavsd_cfg_fun_register(u32 tavix_model,
			    const TAVIX_CFG_FUN_REGISTER_S *ops)
{
	(void)memcpy_s(&g_tavix_cfg_func[tavix_model],
		       sizeof(g_tavix_cfg_func[tavix_model]), ops,
		       sizeof(*ops));
}

TAVIX_API_REGISTER_S *tavsd_so_api_func_ptr_get(void)
{
	return &g_tavix_api_func_ptr;
}
