/* Register dumps of a lane into a text: the class's register walks (which give no status) and its
 * RAM and ROM dumps. */
#include "chip0_lane_ops.h"

/* A walk over the fields of one register copy of the lane's macro. */
typedef void (*CHIP0_DUMP_WALK_F)(CTX_S *chip_info, u32 cs_or_ds_id,
				  TAVIX_SERDES_DUMP_S *dump_data);

/* Walks copy cs_or_ds_id into the text from the first field in the plain layout. */
static void chip0_dump_walk(CHIP0_DUMP_WALK_F walk,
			    const CHIP_SERDES_INFO_ALL_S *chip_info,
			    u32 cs_or_ds_id, char *out_str, u32 str_len,
			    u32 *str_offset)
{
	TAVIX_SERDES_DUMP_S dump_data;
	u32 cur_field_id = 0;

	dump_data.str_len = str_len;
	dump_data.out_str = out_str;
	dump_data.ptr_str_offset = str_offset;
	dump_data.ptr_cur_field_id = &cur_field_id;
	dump_data.log_type = TAVIX_DUMP_LOG_NORMAL;
	dump_data.first_print_flag = 1;
	walk(chip_info, cs_or_ds_id, &dump_data);
}

/* Always the macro's first clock slice, whatever cs_id asks. */
u32 chip0_serdes_dump_cs_reg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			     char *out_str, u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	(void)cs_id;
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	/* A class without the walk gives no text and no message. */
	if (tavix_cfg_func->tavsd_dump_cs_reg == NULL) {
		return 2;
	}
	chip0_dump_walk(tavix_cfg_func->tavsd_dump_cs_reg, &chip_info, 0,
			out_str, str_len, str_offset);
	return (out_str != NULL && str_offset != NULL) ? 0 : 3;
}

u32 chip0_serdes_dump_ds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	if (tavix_cfg_func->tavsd_dump_ds_reg == NULL) {
		return 3;
	}
	chip0_dump_walk(tavix_cfg_func->tavsd_dump_ds_reg, &chip_info,
			chip_info.ds_id, out_str, str_len, str_offset);
	return (out_str != NULL && str_offset != NULL) ? 0 : 4;
}

u32 chip0_serdes_dump_csds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	if (tavix_cfg_func->tavsd_dump_csds_reg == NULL) {
		return 3;
	}
	chip0_dump_walk(tavix_cfg_func->tavsd_dump_csds_reg, &chip_info,
			chip_info.ds_id, out_str, str_len, str_offset);
	return (out_str != NULL && str_offset != NULL) ? 0 : 4;
}

u32 chip0_serdes_dump_ram_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_dump_ram_reg, 3, &chip_info,
			      out_str, str_len, str_offset);
	if (ret != 0) {
		return ret;
	}
	return (out_str != NULL && str_offset != NULL) ? 0 : 1;
}

u32 chip0_serdes_dump_rom_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_dump_rom_reg, 3, &chip_info,
			      out_str, str_len, str_offset);
	if (ret != 0) {
		return ret;
	}
	return (out_str != NULL && str_offset != NULL) ? 0 : 1;
}
