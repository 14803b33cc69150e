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
	return chip0_text_ret(0, out_str, str_offset, 3);
}

/* The lane's own copy by one of the class's lane walks: its DS registers alone, or with its clock
 * slice's (csds). */
static u32 chip0_dump_lane_walk(const char *func, int line, u32 chip_id,
				u32 phy_sds_id, bool csds, char *out_str,
				u32 str_len, u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	CHIP0_DUMP_WALK_F walk;
	u32 ret;

	ret = chip0_lane_resolve(func, line, chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	walk = csds ? tavix_cfg_func->tavsd_dump_csds_reg :
		      tavix_cfg_func->tavsd_dump_ds_reg;
	if (walk == NULL) {
		return 3;
	}
	chip0_dump_walk(walk, &chip_info, chip_info.ds_id, out_str, str_len,
			str_offset);
	return chip0_text_ret(0, out_str, str_offset, 4);
}

u32 chip0_serdes_dump_ds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	return chip0_dump_lane_walk(__func__, __LINE__, chip_id, phy_sds_id,
				    false, out_str, str_len, str_offset);
}

u32 chip0_serdes_dump_csds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset)
{
	return chip0_dump_lane_walk(__func__, __LINE__, chip_id, phy_sds_id,
				    true, out_str, str_len, str_offset);
}

/* The macro's RAM or ROM by the class's dump of it. */
static u32 chip0_dump_mem(const char *func, int line, u32 chip_id,
			  u32 phy_sds_id, bool rom, char *out_str, u32 str_len,
			  u32 *str_offset)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = chip0_lane_resolve(func, line, chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = rom ? CHIP0_SLOT_CALL_AT(func, line, tavix_cfg_func,
				       tavsd_dump_rom_reg, 3, &chip_info,
				       out_str, str_len, str_offset) :
		    CHIP0_SLOT_CALL_AT(func, line, tavix_cfg_func,
				       tavsd_dump_ram_reg, 3, &chip_info,
				       out_str, str_len, str_offset);
	return chip0_text_ret(ret, out_str, str_offset, 1);
}

u32 chip0_serdes_dump_ram_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	return chip0_dump_mem(__func__, __LINE__, chip_id, phy_sds_id, false,
			      out_str, str_len, str_offset);
}

u32 chip0_serdes_dump_rom_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	return chip0_dump_mem(__func__, __LINE__, chip_id, phy_sds_id, true,
			      out_str, str_len, str_offset);
}
