/* A chip's software state: operation table in the registry, saved-state block, busy words, model
 * tables and the sync with what the hardware already runs. */
#include <safemem.h>

#include "chip0_lane_ops.h"
#include "tavsd_cfg_func.h"

/* The chip's macro use records from macro 0 on; a failure is reported for the caller at func and
 * line. */
static u32 chip0_macro_use_all(const char *func, int line, u32 chip_id,
			       CHIP_MACRO_USE_S **macro_use_info)
{
	u32 ret =
		chip0_get_serdes_macro_use((void **)macro_use_info, chip_id, 0);

	if (ret != 0) {
		chip0_chk_err_at(
			func, line,
			"chip_get_serdes_macro_use((void**)&macro_use_info, chip_id, 0)",
			ret);
	}
	return ret;
}

static u32 chip0_serdes_mutex_init(u32 chip_id)
{
	CHIP_MACRO_USE_S *macro_use_info = NULL;
	u32 macro_id;
	u32 ret;

	ret = chip0_macro_use_all(__func__, __LINE__, chip_id, &macro_use_info);
	if (ret != 0) {
		return ret;
	}
	for (macro_id = 0; macro_id < CHIP0_SERDES_ALL_MACRO_NUM; macro_id++) {
		CHIP_MACRO_USE_S *use = &macro_use_info[macro_id];

		use->macro_handle = &use->hw_macro_sema;
		use->p_mutex_eye = &use->hw_eye_sema;
		atomic_set(&use->hw_macro_sema, 0);
		atomic_set(&use->hw_eye_sema, 0);
		osal_printf("chip%u_macro%u mutex_init", chip_id, macro_id);
	}
	return 0;
}

static u32 chip0_serdes_mutex_destroy(u32 chip_id)
{
	CHIP_MACRO_USE_S *macro_use_info = NULL;
	u32 macro_id;
	u32 ret;

	ret = chip0_macro_use_all(__func__, __LINE__, chip_id, &macro_use_info);
	if (ret != 0) {
		return SERDES_STEP(ret, 1);
	}
	for (macro_id = 0; macro_id < CHIP0_SERDES_ALL_MACRO_NUM; macro_id++) {
		macro_use_info[macro_id].macro_handle = NULL;
		macro_use_info[macro_id].p_mutex_eye = NULL;
	}
	return 0;
}

u32 chip0_diff_info_get(const char *func, int line, u32 chip_id,
			TAVIX_CHIP_DIFF_INFO_S ***chip_diff_info_ptr, u32 step)
{
	u32 ret = tavsd_chip_diff_info_get(chip_id, chip_diff_info_ptr);

	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, line,
			"tavsd_chip_diff_info_get(chip_id, &chip_diff_info_ptr)",
			ret);
		return SERDES_STEP(ret, step);
	}
	return 0;
}

/* The chip's registry slot, bound: 0, (s << 4) | 3 when the registry refuses the chip, 4 when empty. */
static u32
chip0_serdes_diff_info_slot(u32 chip_id,
			    TAVIX_CHIP_DIFF_INFO_S ***chip_diff_info_ptr,
			    const char *func)
{
	u32 ret = chip0_diff_info_get(func, __LINE__, chip_id,
				      chip_diff_info_ptr, 3);

	if (ret != 0) {
		return ret;
	}
	if ((**chip_diff_info_ptr) == NULL) {
		SERDES_PARA_ERR_AT(func, __LINE__,
				   "(*chip_diff_info_ptr) == NULL");
		return 4;
	}
	return 0;
}

/* Whether a chip's saved-state block was allocated here; a block handed in by a software restart
 * belongs to its caller and is never freed by this module. */
static u8 s_save_block_owned[CHIP0_CHIP_NUM];

u32 chip0_serdes_software_init(u32 chip_id, u32 soft_init_flag,
			       u8 *data_base_addr, u32 mem_size)
{
	TAVIX_CHIP_DIFF_INFO_S **chip_diff_info_ptr = NULL;
	u8 *block;
	u32 ret;

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	if (soft_init_flag != 0 && mem_size == 0) {
		return 1;
	}
	ret = chip0_serdes_api_register(chip_id);
	if (ret != 0) {
		SERDES_CHK_ERR("chip_serdes_api_register(chip_id)", ret);
		return SERDES_STEP(ret, 2);
	}
	ret = chip0_serdes_diff_info_slot(chip_id, &chip_diff_info_ptr,
					  __func__);
	if (ret != 0) {
		return ret;
	}
	if (soft_init_flag != 0) {
		/* A software restart hands in the block it kept; it is adopted as it is. */
		if (mem_size < SOFT_RSVD_MEM_SIZE) {
			SERDES_PARA_ERR("mem_size < SOFT_RSVD_MEM_SIZE");
			return 5;
		}
		(*chip_diff_info_ptr)->soft_rst_save_addr = data_base_addr;
		s_save_block_owned[chip_id] = 0;
	} else {
		block = (u8 *)osal_malloc_zero(SOFT_RSVD_MEM_SIZE);
		if (block == NULL || memset_s(block, SOFT_RSVD_MEM_SIZE, 0,
					      SOFT_RSVD_MEM_SIZE) != EOK) {
			SERDES_PARA_ERR("ret != EOK");
			osal_free(block);
			return 6;
		}
		(*chip_diff_info_ptr)->soft_rst_save_addr = block;
		s_save_block_owned[chip_id] = 1;
		/* A fresh saved state records no use-mode switch: the chip's register sets are the
		 * defaults again. */
		chip0_serdes_reuse_cfg_reset(chip_id);
	}
	if (chip0_serdes_mutex_init(chip_id) != 0) {
		(void)chip0_serdes_software_uninit(chip_id);
		return 7;
	}
	tavsd_api_register_tq7r2();
	tavsd_api_register_tq5r2();
	chip0_serdes_software_sync_all(chip_id);
	return 0;
}

u32 chip0_serdes_software_uninit(u32 chip_id)
{
	TAVIX_CHIP_DIFF_INFO_S **chip_diff_info_ptr = NULL;
	u32 ret;

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	ret = chip0_serdes_mutex_destroy(chip_id);
	if (ret != 0) {
		SERDES_CHK_ERR("chip0_serdes_mutex_destroy(chip_id)", ret);
		return SERDES_STEP(ret, 2);
	}
	ret = chip0_serdes_diff_info_slot(chip_id, &chip_diff_info_ptr,
					  __func__);
	if (ret != 0) {
		return ret;
	}
	if (s_save_block_owned[chip_id] != 0) {
		osal_free((*chip_diff_info_ptr)->soft_rst_save_addr);
	}
	s_save_block_owned[chip_id] = 0;
	(*chip_diff_info_ptr)->soft_rst_save_addr = NULL;
	return 0;
}
