/* Field bit helpers and the two signed encodings of the maps: sign-magnitude and two's complement. */
#include "tavsd_reg.h"

// Cuts fields out of register words, puts them back and converts them between raw bits and signed
// numbers. Sign-magnitude keeps the sign in the top bit of the field, while two's complement
// subtracts 2^width when that bit is set. The signed register read and write use sign-magnitude.
// Intermediate results are 64-bit so that a 32-bit field does not overflow.
static u32 tavsd_width_mask(u32 width)
{
	return (width >= 32) ? 0xFFFFFFFFU : ((1U << width) - 1U);
}

/* 1 << (width - 1), the sign bit of a field (0 for a zero width). */
static s64 tavsd_sign_bit(u32 width)
{
	return (width == 0) ? 0 : ((s64)1 << (width - 1));
}

static int32 tavsd_sign_magnitude_decode(u32 field, u32 width)
{
	// For width 8 the sign bit is 128, so 0x85 (133) decodes to 128 - 133 = -5, and 0x80 decodes
	// to 0.
	s64 sign = tavsd_sign_bit(width);

	return (sign != 0 && ((s64)field & sign) != 0) ?
		       (int32)(sign - (s64)field) :
		       (int32)field;
}

u32 tavsd_get_field(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 reg_value,
		    u32 field_id)
{
	const SERDES_REG_S *reg_info = tavsd_get_reg_info(chip_info, field_id);

	return (reg_value >> reg_info->pos) & tavsd_width_mask(reg_info->width);
}

// Changes only the word in memory, so several fields can be merged before one register write. The
// result is always 0.
u32 tavsd_set_field(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 *reg_value,
		    u32 field_id, u32 field_value)
{
	const SERDES_REG_S *reg_info = tavsd_get_reg_info(chip_info, field_id);
	u32 mask = tavsd_width_mask(reg_info->width);

	*reg_value = (*reg_value & ~(mask << reg_info->pos)) |
		     ((field_value & mask) << reg_info->pos);
	return 0;
}

// Takes a whole register word and extracts the field itself before the sign-magnitude decoding.
int32 tavsd_signed_abs_value(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     u32 reg_value, u32 field_id)
{
	const SERDES_REG_S *reg_info = tavsd_get_reg_info(chip_info, field_id);
	s64 field = (s64)tavsd_get_field(chip_info, reg_value, field_id);
	s64 half = tavsd_sign_bit(reg_info->width);

	return (field < half) ? (int32)field : (int32)(half - field);
}

// The inverse encoding: -5 in an 8-bit field gives 128 + 5 = 0x85. The magnitude is neither
// clamped nor masked, so it must fit below the sign bit.
u32 tavsd_signed_abs_exchange(const CHIP_SERDES_INFO_ALL_S *chip_info,
			      u32 field_id, int32 value)
{
	const SERDES_REG_S *reg_info = tavsd_get_reg_info(chip_info, field_id);

	return (value >= 0) ?
		       (u32)value :
		       (u32)(tavsd_sign_bit(reg_info->width) - (s64)value);
}

// val must be the field already shifted down to bit 0, not the register word. For width 8, 0xFB
// (251) becomes 251 - 256 = -5.
int32 tavsd_comple_get_filed_signed(const CHIP_SERDES_INFO_ALL_S *chip_info,
				    u32 val, u32 field_id)
{
	const SERDES_REG_S *reg_info = tavsd_get_reg_info(chip_info, field_id);
	s64 sign = tavsd_sign_bit(reg_info->width);

	return (sign != 0 && ((s64)val & sign) != 0) ?
		       (int32)((s64)val - 2 * sign) :
		       (int32)val;
}

int32 tavsd_abs_unsigned_to_signed(u32 field_value, u32 width)
{
	return tavsd_sign_magnitude_decode(field_value, width);
}

// Adds 2^width to a negative value, so -5 with width 8 gives 251, or 0xFB.
u32 tavsd_comple_signed_to_unsigned(int32 value, u32 width)
{
	return (value < 0) ? (u32)((s64)value + 2 * tavsd_sign_bit(width)) :
			     (u32)value;
}

u32 tavsd_read_reg_with_sign(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
			     u32 reg_id, u32 field_id, int32 *value)
{
	u32 reg_val = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, reg_id, field_id, &reg_val);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, reg_id, field_id, &reg_val)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// A NULL value still performs the register read and merely discards the result.
	if (value != NULL) {
		*value = tavsd_sign_magnitude_decode(
			reg_val,
			tavsd_get_reg_info(chip_info, field_id)->width);
	}
	return 0;
}

u32 tavsd_write_reg_with_sign(const CHIP_SERDES_INFO_ALL_S *chip_info,
			      u32 ds_id, u32 reg_id, u32 field_id, int32 value)
{
	const SERDES_REG_S *reg_info = tavsd_get_reg_info(chip_info, field_id);
	// Widening before the negation keeps the most negative int32 defined. For -5 and width 8 the
	// code is 0x80 | 5 = 0x85.
	u32 code = (value < 0) ? ((u32)tavsd_sign_bit(reg_info->width) |
				  (u32)(-(s64)value)) :
				 (u32)value;

	return tavsd_write_reg(chip_info, ds_id, reg_id, field_id, code);
}
