/* Lane polarity, bit order and CDR freeze, PLL lock status and the lane supplies the firmware
 * reports. */
#include "tavsd_tq5r2.h"

// Maps each request onto a register field and passes the access result back. Polarity and bit
// order share one path: the direction is range-checked, picks a table entry, and a common set or
// get helper does the access. CDR freeze and PLL status go straight to their registers, while the
// supplies are read by address from per-lane records. A bad direction returns plain 1 before any
// register access; a failed access in the table path is reported as step 2.
#define TQ5_SUPPLY_RECORD \
	0x1FCFCU /* the lane's high supply; the low one follows */
// Distance in address units between the records of neighbouring lanes: lane 2 starts at 0x1FCFC +
// 56 = 0x1FD34, with its low supply at 0x1FD36.
#define TQ5_SUPPLY_STRIDE 28U

/* Indexed by SERDES_DIRECTION_E. */
static const TAVSD_REG_FIELD_S g_tq5_polarity[] = {
	{ DS_TX_CSR2r, TQ5_TXPOLARITYf },
	{ DS_RX_CSR10r, TQ5_RXPOLARITYf }
};
static const TAVSD_REG_FIELD_S g_tq5_bitorder[] = {
	{ DS_TX_CSR2r, TQ5_TXBITORDERf },
	{ DS_RX_CSR10r, TQ5_RXBITORDERf }
};

static u32 tavsd_set_dir_field_tq5r2(CTX_S *chip_info, u32 ds_id,
				     const TAVSD_REG_FIELD_S *f, u32 value)
{
	u32 ret = tavsd_reg_write_ensure(chip_info, ds_id, f->reg_id,
					 f->field_id, value);

	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

static u32 tavsd_get_dir_field_tq5r2(CTX_S *chip_info, u32 ds_id,
				     const TAVSD_REG_FIELD_S *f, u32 *value)
{
	u32 ret =
		tavsd_read_reg(chip_info, ds_id, f->reg_id, f->field_id, value);

	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_set_pn_change_tq5r2(CTX_S *chip_info, u32 ds_id,
			      SERDES_DIRECTION_E direction, u32 ctl_en)
{
	// The cast makes a negative value huge, so this one comparison keeps the table index within
	// its two entries.
	if ((u32)direction > SERDES_DIRECTION_RX) {
		return 1;
	}
	// Any nonzero ctl_en becomes 1: a caller passing 4 still writes 1 to the field.
	return tavsd_set_dir_field_tq5r2(chip_info, ds_id,
					 &g_tq5_polarity[direction],
					 (ctl_en != 0) ? 1U : 0U);
}

u32 tavsd_get_pn_change_tq5r2(CTX_S *chip_info, u32 ds_id,
			      SERDES_DIRECTION_E direction,
			      u32 *pn_change_enable)
{
	if ((u32)direction > SERDES_DIRECTION_RX) {
		return 1;
	}
	return tavsd_get_dir_field_tq5r2(
		chip_info, ds_id, &g_tq5_polarity[direction], pn_change_enable);
}

u32 tavsd_set_bitorder_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E bitorder)
{
	if ((u32)direction > SERDES_DIRECTION_RX) {
		return 1;
	}
	return tavsd_set_dir_field_tq5r2(
		chip_info, ds_id, &g_tq5_bitorder[direction], (u32)bitorder);
}

u32 tavsd_get_bitorder_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E *bitorder)
{
	u32 value = 0;
	u32 ret;

	if ((u32)direction > SERDES_DIRECTION_RX) {
		return 1;
	}
	ret = tavsd_get_dir_field_tq5r2(chip_info, ds_id,
					&g_tq5_bitorder[direction], &value);
	// The caller's variable is left as it was when the read fails.
	if (ret == 0) {
		*bitorder = (SERDES_BITORDER_E)value;
	}
	return ret;
}

// Unlike the polarity setter, ctl_en goes to the field unnormalised, so pass 0 or 1.
u32 tavsd_set_cdr_freeze_en_tq5r2(CTX_S *chip_info, u32 ds_id, u32 ctl_en)
{
	return tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR10r,
				      TQ5_CDRFREEZEf, ctl_en);
}

u32 tavsd_status_get_tq5r2(CTX_S *chip_info, u32 pll_id,
			   TAVIX_PLL_STATUS_TYPE_E *status)
{
	u32 out_of_lock = 0;
	u32 ret;

	// Each PLL has its own register; any pll_id other than 0 selects PLL1. The field reports loss
	// of lock, hence the inversion below, and the status means something only when the return is
	// 0.
	if (pll_id == 0) {
		ret = tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR2r,
				     TQ5_PLL0OUTOFLOCKf, &out_of_lock);
	} else {
		ret = tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR5r,
				     TQ5_PLL1OUTOFLOCKf, &out_of_lock);
	}
	*status = (out_of_lock == 0) ? TAVIX_PLL_LOCK : TAVIX_PLL_UNLOCK;
	return ret;
}

/* The firmware keeps them big-endian. */
static u16 tavsd_swap16_tq5r2(u32 word)
{
	// Swaps the low two bytes and drops the upper half: 0x00001234 gives 0x3412.
	return (u16)(((word & 0xFFU) << 8) | ((word >> 8) & 0xFFU));
}

u32 tavsd_get_hvcc_lvcc_tq5r2(CTX_S *chip_info, u32 ds_id, u16 *hvcc, u16 *lvcc)
{
	u32 addr = TQ5_SUPPLY_RECORD + TQ5_SUPPLY_STRIDE * ds_id;
	u32 word = 0;
	u32 ret = 0;

	/* Both words are read; a null pointer only drops its value. */
	ret |= tavsd_read_reg_by_addr(chip_info, addr, &word);
	if (hvcc != NULL) {
		*hvcc = tavsd_swap16_tq5r2(word);
	}
	word = 0;
	ret |= tavsd_read_reg_by_addr(chip_info, addr + 2, &word);
	if (lvcc != NULL) {
		*lvcc = tavsd_swap16_tq5r2(word);
	}
	return ret;
}
