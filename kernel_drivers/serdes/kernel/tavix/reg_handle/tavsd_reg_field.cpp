/* Field read and write by descriptor, write with read-back, bounded wait and raw register access. */
#include "tavsd_cfg_func.h"
#include "tavsd_reg.h"

// Turns a field id into a register address, shift and mask through the model's map, and performs
// the access through the macro's read or write pointer. Reads extract the field, and narrow writes
// merge it into the current word. The write with read-back and the bounded wait are loops over
// these two operations. Descriptors are found through chip_info->chip_info, which is why the field
// read and write test it before the lookup.
static u32 tavsd_field_mask(u32 width)
{
	return (width >= 32) ? 0xFFFFFFFFU : ((1U << width) - 1U);
}

/* Lane copy of a register; the all-lanes id also carries the bit 31 mark. */
static u32 tavsd_field_addr(const SERDES_REG_S *reg_info, u32 id)
{
	// The stride is sign-extended and then multiplied modulo 2^32, so negative strides work as
	// well. Base 0x1000 with offset 0x100 and id 3 gives 0x1300.
	u32 addr = reg_info->reg_addr + (u32)(s32)reg_info->offset * id;

	return (id == SERDES_ID_ALL) ? (addr | 0x80000000U) : addr;
}

// Returns a pointer into the shared map, not a copy. field_id is the array index and is not
// checked against reg_num, so callers must pass an id that the model's map contains.
const SERDES_REG_S *tavsd_get_reg_info(const CHIP_SERDES_INFO_ALL_S *chip_info,
				       u32 field_id)
{
	u32 model = chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			    .tavix_model;

	return &tavsd_cfg_fun_ptr_get(model)->module_reg_ptr[field_id];
}

u32 tavsd_get_reg_num(const CHIP_SERDES_INFO_ALL_S *chip_info)
{
	u32 model = chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			    .tavix_model;

	return tavsd_cfg_fun_ptr_get(model)->reg_num;
}

/* One raw register access through the macro's access pointer; messages name the caller. */
static u32 tavsd_reg_by_addr(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     u32 reg_addr, u32 *value, bool write,
			     const char *func)
{
	u32 chip_id = chip_info->chip_id;
	u32 macro_id = chip_info->macro_id;
	const CHIP_MACRO_INFO_S *macro;
	u32 ret;

	if (chip_info->chip_info == NULL) {
		SERDES_PARA_ERR_AT(func, __LINE__, "chip_info == NULL");
		return 1;
	}
	macro = &chip_info->chip_info->chip_macro_info[macro_id];
	// The casts only give both pointer types a common type for the NULL test; the call below uses
	// the original types.
	if ((write ? (void *)macro->write_reg_ptr :
		     (void *)macro->read_reg_ptr) == NULL) {
		SERDES_PARA_ERR_AT(
			func, __LINE__,
			write ? "chip_info->chip_macro_info[macro_id].write_reg_ptr == NULL" :
				"chip_info->chip_macro_info[macro_id].read_reg_ptr == NULL");
		return 2;
	}
	// A write passes the value itself, whereas a read passes the pointer for the callback to fill.
	ret = write ? macro->write_reg_ptr(chip_id, macro_id, reg_addr,
					   *value) :
		      macro->read_reg_ptr(chip_id, macro_id, reg_addr, value);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			write ? "chip_info->chip_macro_info[macro_id].write_reg_ptr(chip_id, macro_id, reg_addr, value)" :
				"chip_info->chip_macro_info[macro_id].read_reg_ptr(chip_id, macro_id, reg_addr, value)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

u32 tavsd_read_reg_by_addr(const CHIP_SERDES_INFO_ALL_S *chip_info,
			   u32 reg_addr, u32 *value)
{
	return tavsd_reg_by_addr(chip_info, reg_addr, value, false, __func__);
}

u32 tavsd_write_reg_by_addr(const CHIP_SERDES_INFO_ALL_S *chip_info,
			    u32 reg_addr, u32 value)
{
	return tavsd_reg_by_addr(chip_info, reg_addr, &value, true, __func__);
}

// The register is located from field_id alone, and reg_id has no influence. The value returned is
// the field shifted down to bit 0, not the whole register word.
u32 tavsd_read_reg(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
		   u32 reg_id, u32 field_id, u32 *value)
{
	const SERDES_REG_S *reg_info;
	u32 reg_value = 0;
	u32 field;
	u32 addr;
	u32 ret;

	(void)reg_id;
	if (chip_info->chip_info == NULL) {
		SERDES_PARA_ERR("chip_info->chip_info == NULL");
		return 1;
	}
	reg_info = tavsd_get_reg_info(chip_info, field_id);
	addr = tavsd_field_addr(reg_info, ds_id);
	ret = tavsd_read_reg_by_addr(chip_info, addr, &reg_value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg_by_addr(chip_info, addr, &reg_value)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// With pos 4 and width 3, a register value of 0xA5 becomes 0xA after the shift and 2 after the
	// mask.
	field = (reg_value >> reg_info->pos) &
		tavsd_field_mask(reg_info->width);
	// Without an output pointer the field is printed instead, and the call still returns the
	// nonzero code 3.
	if (value == NULL) {
		osal_printf(
			"\nVX GET 0x%-4x[%2u,%2u] = 0x%-4x  (core%u ds %u %s) ",
			addr, (u32)reg_info->pos, (u32)reg_info->width, field,
			chip_info->macro_id, ds_id, reg_info->name_);
		return 3;
	}
	*value = field;
	return 0;
}

/* A narrow field is merged into the word read first; when that read fails nothing is written, so a
 * failed read never turns into a write of unrelated bits. */
u32 tavsd_write_reg(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
		    u32 reg_id, u32 field_id, u32 value)
{
	const SERDES_REG_S *reg_info;
	u32 addr;
	u32 ret;

	if (chip_info->chip_info == NULL) {
		SERDES_PARA_ERR("chip_info->chip_info == NULL");
		return 1;
	}
	reg_info = tavsd_get_reg_info(chip_info, field_id);
	addr = tavsd_field_addr(reg_info, ds_id);
	// A full-width field has no neighbouring bits to preserve, so the read is skipped.
	if (reg_info->width >= 32) {
		ret = tavsd_write_reg_by_addr(chip_info, addr, value);
	} else {
		u32 mask = tavsd_field_mask(reg_info->width);
		u32 reg_value = value;

		ret = tavsd_read_reg_by_addr(chip_info, addr, &reg_value);
		if (ret == 0) {
			// Bits of value beyond the field width are dropped. With pos 4 and width 3, writing 5
			// over 0xA5 first clears it to 0x85 and then gives 0xD5.
			reg_value = (reg_value & ~(mask << reg_info->pos)) |
				    ((value & mask) << reg_info->pos);
			ret = tavsd_write_reg_by_addr(chip_info, addr,
						      reg_value);
		}
	}
	if (ret != 0) {
		osal_printf(
			"\nchip%u, macro%u ds%u serdes write reg fail, reg_id: %u, field_id: %u, addr:0x%x  name:%s\n",
			chip_info->chip_id, chip_info->macro_id, ds_id, reg_id,
			field_id, addr, reg_info->name_);
	}
	return ret;
}

// Writes and reads back up to 20 times with a 5 us delay after each failed try, so giving up takes
// at least 100 us. The value must fit the field: 9 in a 3-bit field is stored as 1 and never
// compares equal.
u32 tavsd_reg_write_ensure(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
			   u32 reg_id, u32 field_id, u32 value)
{
	u32 read_back = 0;
	u32 ret = 0;
	u32 i;

	/* The accumulated status is never cleared: after an access failure no try counts as good. */
	for (i = 0; i < 20; i++) {
		ret |= tavsd_write_reg(chip_info, ds_id, reg_id, field_id,
				       value);
		ret |= tavsd_read_reg(chip_info, ds_id, reg_id, field_id,
				      &read_back);
		if (ret == 0 && read_back == value) {
			return 0;
		}
		osal_us_delay(5);
	}
	osal_printf("\n chip%u macro%u ds%u %d write fail 0x%x : 0x%x ",
		    chip_info->chip_id, chip_info->macro_id, ds_id, (int)reg_id,
		    value, read_back);
	return 1;
}

// Polls at most max_wait_times times and delays after each mismatch, the last one included; 1000
// polls of 10 us wait about 10 ms plus access time. With max_wait_times 0 it fails without
// reading.
u32 tavsd_wait_reg_value(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
			 u32 reg_id, u32 field_id, u32 expect_value,
			 u32 max_wait_times, u32 delay_per_loop_us)
{
	u32 value = 0;
	u32 i;

	for (i = 0; i < max_wait_times; i++) {
		// An access error ends the wait at once and returns the same 1 as a timeout, so callers
		// cannot tell the two apart by the code.
		if (tavsd_read_reg(chip_info, ds_id, reg_id, field_id,
				   &value) != 0) {
			break;
		}
		if (value == expect_value) {
			return 0;
		}
		osal_us_delay(delay_per_loop_us);
	}
	osal_printf(
		"\nchip%u macro_id%u cs/ds%u wait %s turn to 0x%x fail,real value 0x%x! ",
		chip_info->chip_id, chip_info->macro_id, ds_id,
		tavsd_get_reg_info(chip_info, field_id)->name_, expect_value,
		value);
	return 1;
}
