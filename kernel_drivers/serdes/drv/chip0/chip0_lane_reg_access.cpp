/* Register access for the tool: a lane's register by address, and a field by name in one register
 * copy of a macro. Both reach the register layer, not the macro's class. */
#include "chip0_lane_ops.h"

/* A 16-bit register sits at an even address. */
u32 chip0_serdes_read_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				  u32 *reg_value)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	u32 ret;

	if ((reg_addr % 2) != 0) {
		SERDES_PARA_ERR("(reg_addr % 2) != 0");
		return 1;
	}
	if (reg_value == NULL) {
		SERDES_PARA_ERR("reg_value == NULL");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info, NULL, 2);
	if (ret != 0) {
		return ret;
	}
	return chip0_call_ret(
		__func__, __LINE__,
		"tavsd_read_reg_by_addr(&chip_info, reg_addr, reg_value)",
		tavsd_read_reg_by_addr(&chip_info, reg_addr, reg_value), 3);
}

u32 chip0_serdes_write_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				   u32 reg_value)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	u32 ret;

	if ((reg_addr % 2) != 0) {
		SERDES_PARA_ERR("(reg_addr % 2) != 0");
		return 1;
	}
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info, NULL, 2);
	if (ret != 0) {
		return ret;
	}
	return chip0_call_ret(
		__func__, __LINE__,
		"tavsd_write_reg_by_addr(&chip_info, reg_addr, reg_value)",
		tavsd_write_reg_by_addr(&chip_info, reg_addr, reg_value), 3);
}

/* The context of a field access by name: the id selects the register copy, not a mapped lane. */
static u32 chip0_name_ctx(const char *func, int line, u32 chip_id, u32 macro_id,
			  u32 cs_or_ds_id, const char *field_name,
			  CHIP_SERDES_INFO_ALL_S *chip_info_all)
{
	if (field_name == NULL) {
		SERDES_PARA_ERR_AT(func, line, "field_name == NULL");
		return 1;
	}
	chip0_macro_ctx(chip_id, macro_id, chip_info_all);
	if (macro_id >= chip_info_all->chip_info->chip_macro_num) {
		SERDES_PARA_ERR_AT(func, line,
				   "macro_id >= chip_info->chip_macro_num");
		return 2;
	}
	chip_info_all->ds_id = cs_or_ds_id;
	return 0;
}

/* Read and write by name stay two bodies: each failure line names its own function and call. */
u32 chip0_serdes_name_read(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			   const char *field_name, u32 *reg_value)
{
	CHIP_SERDES_INFO_ALL_S chip_info_all = {};
	u32 ret;

	ret = chip0_name_ctx(__func__, __LINE__, chip_id, macro_id, cs_or_ds_id,
			     field_name, &chip_info_all);
	if (ret != 0) {
		return ret;
	}
	return chip0_call_ret(
		__func__, __LINE__,
		"tavsd_name_read(&chip_info_all, cs_or_ds_id, field_name, reg_value)",
		tavsd_name_read(&chip_info_all, cs_or_ds_id, field_name,
				reg_value),
		3);
}

u32 chip0_serdes_name_write(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			    const char *field_name, u32 reg_value)
{
	CHIP_SERDES_INFO_ALL_S chip_info_all = {};
	u32 ret;

	ret = chip0_name_ctx(__func__, __LINE__, chip_id, macro_id, cs_or_ds_id,
			     field_name, &chip_info_all);
	if (ret != 0) {
		return ret;
	}
	return chip0_call_ret(
		__func__, __LINE__,
		"tavsd_name_write(&chip_info_all, cs_or_ds_id, field_name, reg_value)",
		tavsd_name_write(&chip_info_all, cs_or_ds_id, field_name,
				 reg_value),
		3);
}
