/* SoC-level controls around a macro (pins, clock selects, clock gating, reference-clock loss), one
 * table per macro class, and the macro core reset and lane reset built on them. */
#include "chip0_serdes.h"

typedef enum {
	TOP_NONE = 0, /* the control does not exist for the class */
	TOP_MSG, /* not supported: a message, status 0 */
	TOP_WORD, /* whole register, either direction */
	TOP_READ_WORD, /* read-only register */
	TOP_READ_FIELD, /* read-only field */
	TOP_BIT, /* one bit, read-modify-write */
	TOP_LANE_BIT /* the lane's bit (the offset), read-modify-write */
} CHIP0_TOP_KIND_E;

// The kind decides which of the other fields count. Word rows use only the address and register
// type, a field row adds pos and width, a single-bit row adds pos, and a lane-bit row takes its
// position from the caller's offset and ignores pos.
typedef struct {
	u8 kind;
	u8 reg_type; /* CHIP_REG_TYPE_E */
	u8 pos;
	u8 width;
	u32 addr;
	const char *msg; /* format of a TOP_MSG row, with the chip id */
} CHIP0_TOP_SET_S;

#define TOP_CFG(kind_, addr_, pos_, width_)                                    \
	{                                                                      \
		.kind = (kind_), .reg_type = CHIP_TAVIX_CFG_REG,               \
		.pos = (pos_), .width = (width_), .addr = (addr_), .msg = NULL \
	}
#define TOP_NO                                                         \
	{                                                              \
		.kind = TOP_NONE, .reg_type = 0, .pos = 0, .width = 0, \
		.addr = 0, .msg = NULL                                 \
	}
#define TOP_MSG_ROW(text)                                             \
	{                                                             \
		.kind = TOP_MSG, .reg_type = 0, .pos = 0, .width = 0, \
		.addr = 0, .msg = (text)                              \
	}
#define TOP_RESET_INTF_MSG \
	TOP_MSG_ROW(       \
		"\nchip%u TAVIX_TOP_SET_RESET_INTF has not been suportted!\n")

// The control type is the index, so the rows must stay in the order of TAVIX_TOP_SET_TYPE_E; a row
// put in the wrong place silently drives another register. A row left out would be zero-filled,
// which reads as TOP_NONE.
static const CHIP0_TOP_SET_S g_chip0_top_set_tq7[TAVIX_TOP_SET_TYPE_END] = {
	TOP_RESET_INTF_MSG, /* RESET_INTF */
	TOP_CFG(TOP_WORD, 0x2A0C, 0, 32), /* CORE_CLK_SELEXT_PIN */
	TOP_CFG(TOP_WORD, 0x2A10, 0, 32), /* CORE_CLK_SEL_PIN */
	TOP_CFG(TOP_WORD, 0x2A08, 0, 32), /* LIFECLK2DIG_SEL_PIN */
	TOP_NO, /* FW_LOAD_CHK_EN */
	TOP_CFG(TOP_READ_FIELD, 0x6400, 2, 2), /* REFCLK_LOSS */
	TOP_NO, /* VALID_FW */
	TOP_CFG(TOP_WORD, 0x2A18, 0, 32), /* MACRO_PWRDB_PIN */
	TOP_CFG(TOP_BIT, 0x2A1C, 0, 1), /* MACRO_GRSTB_PIN */
	{ .kind = TOP_READ_WORD,
	  .reg_type = CHIP_SERDES_REG,
	  .pos = 0,
	  .width = 32,
	  .addr = 0x2000,
	  .msg = NULL }, /* CS_DIGITAL_HW_VERSION */
	TOP_NO, /* MACRO_LRSTB_PIN */
	TOP_CFG(TOP_WORD, 0x500, 0, 32), /* ICG_EN_REG */
	TOP_CFG(TOP_WORD, 0x504, 0, 32), /* ICG_DIS_REG */
};

// Same index order as the other table, but the addresses are not interchangeable: 0x2A18 is the
// global reset pin here and the power-down pin in the other class. Only this class has lane reset
// pins, and it has no clock gating registers.
static const CHIP0_TOP_SET_S g_chip0_top_set_tq5[TAVIX_TOP_SET_TYPE_END] = {
	TOP_RESET_INTF_MSG, /* RESET_INTF */
	TOP_CFG(TOP_WORD, 0x2A0C, 0, 32), /* CORE_CLK_SELEXT_PIN */
	TOP_CFG(TOP_WORD, 0x2A10, 0, 32), /* CORE_CLK_SEL_PIN */
	TOP_CFG(TOP_WORD, 0x2A08, 0, 32), /* LIFECLK2DIG_SEL_PIN */
	TOP_NO, /* FW_LOAD_CHK_EN */
	TOP_CFG(TOP_READ_FIELD, 0x6400, 2, 2), /* REFCLK_LOSS */
	TOP_NO, /* VALID_FW */
	TOP_CFG(TOP_WORD, 0x2A14, 0, 32), /* MACRO_PWRDB_PIN */
	TOP_CFG(TOP_BIT, 0x2A18, 0, 1), /* MACRO_GRSTB_PIN */
	TOP_MSG_ROW(
		"\nchip%u TAVIX_TOP_GET_CS_DIGITAL_HW_VERSION has not been suportted!\n"), /* CS_DIGITAL_HW_VERSION */
	TOP_CFG(TOP_LANE_BIT, 0x2A20, 0, 1), /* MACRO_LRSTB_PIN */
	TOP_NO, /* ICG_EN_REG */
	TOP_NO, /* ICG_DIS_REG */
};

// Stands in for a control type past the end of the tables. The caller then reports "no match" with
// status 0, while a NULL row gives status 1.
static const CHIP0_TOP_SET_S g_chip0_top_set_none = TOP_NO;

// Picks the table by the macro's model and the row by the control type. NULL means that the macro
// is out of range or belongs to neither class; otherwise the result points at a constant row.
static const CHIP0_TOP_SET_S *chip0_top_set_row(u32 macro_id, u32 top_set_type)
{
	// Any chip id would do here, because the topology lookup ignores it.
	const CHIP_SERDES_INFO_S *chip_serdes_info = chip0_get_serdes_info(0);
	TAVIX_SERDES_MODEL_E model;

	if (macro_id >= chip_serdes_info->chip_macro_num) {
		return NULL;
	}
	model = chip_serdes_info->chip_macro_info[macro_id].tavix_model;
	if (model != TAVIX_SERDES_MODEL_TQ7BP_V200 &&
	    model != TAVIX_SERDES_MODEL_TQ5BP_V200) {
		return NULL;
	}
	if (top_set_type >= TAVIX_TOP_SET_TYPE_END) {
		return &g_chip0_top_set_none;
	}
	return (model == TAVIX_SERDES_MODEL_TQ7BP_V200) ?
		       &g_chip0_top_set_tq7[top_set_type] :
		       &g_chip0_top_set_tq5[top_set_type];
}

// Reads the register, then either returns the one bit in *value or writes the register back with
// just that bit changed. With bit 3, a register of 0xF0 and a value of 1, the write is 0xF8. The
// caller must keep bit below 32, since a larger shift is undefined.
static u32 chip0_top_bit_access(u32 chip_id, u32 macro_id,
				const CHIP0_TOP_SET_S *row, u32 bit, u32 wr,
				u32 *value)
{
	u32 reg_value = 0;
	u32 ret;

	ret = chip0_reg_rw_process(chip_id, macro_id, row->addr, &reg_value,
				   (CHIP_REG_TYPE_E)row->reg_type,
				   CHIP_REG_READ);
	if (wr == 0) {
		*value = (reg_value >> bit) & 1U;
		return ret;
	}
	// Only bit 0 of the value counts, so a value of 2 clears the bit.
	reg_value = (reg_value & ~(1U << bit)) | ((*value & 1U) << bit);
	return ret |
	       chip0_reg_rw_process(chip_id, macro_id, row->addr, &reg_value,
				    (CHIP_REG_TYPE_E)row->reg_type,
				    CHIP_REG_WRITE);
}

// Finds the row for the macro and control, then acts by its kind. The status and the match flag
// are separate answers: a control that the class lacks gives status 0 with match 0, an unknown
// macro gives status 1 with match 0, and an unsupported control that only prints a message still
// counts as a match.
u32 chip0_serdes_top_set_process(u32 chip_id, u32 macro_id,
				 TAVIX_WR_CTRL_E wr_ctl,
				 TAVIX_TOP_SET_TYPE_E top_set_type, u32 offset,
				 u32 *match_flag, TAVIX_TOP_SET_U *top_set_data)
{
	const CHIP0_TOP_SET_S *row =
		chip0_top_set_row(macro_id, (u32)top_set_type);
	u32 match = 1;
	u32 reg_value = 0;
	u32 ret = 0;

	if (row == NULL) {
		match = 0;
		ret = 1;
		goto out;
	}
	switch (row->kind) {
	case TOP_MSG:
		osal_printf(row->msg, chip_id);
		break;
	case TOP_WORD:
		// The caller's word is used directly as the transfer buffer, as the source of a write or
		// the target of a read. Any nonzero wr_ctl means write.
		ret = chip0_reg_rw_process(chip_id, macro_id, row->addr,
					   &top_set_data->data_uint32,
					   (CHIP_REG_TYPE_E)row->reg_type,
					   (wr_ctl != 0) ? CHIP_REG_WRITE :
							   CHIP_REG_READ);
		break;
	// The direction is not looked at for these kinds: a write request also performs a read and
	// puts the result in the caller's data.
	case TOP_READ_WORD:
	case TOP_READ_FIELD:
		ret = chip0_reg_rw_process(chip_id, macro_id, row->addr,
					   &reg_value,
					   (CHIP_REG_TYPE_E)row->reg_type,
					   CHIP_REG_READ);
		// After a failed read the caller's data keeps its old value. A full-width row is handled
		// apart because shifting 1U by 32 is undefined. For the reference-clock loss field, pos 2
		// and width 2, a register of 0xC gives (0xC >> 2) & 3 = 3.
		if (ret == 0) {
			top_set_data->data_uint32 =
				(row->width >= 32) ?
					reg_value :
					((reg_value >> row->pos) &
					 ((1U << row->width) - 1U));
		}
		break;
	case TOP_BIT:
		ret = chip0_top_bit_access(chip_id, macro_id, row, row->pos,
					   (u32)wr_ctl,
					   &top_set_data->data_uint32);
		break;
	case TOP_LANE_BIT:
		/* The lane selects a bit of one 32-bit register. */
		if (offset >= 32) {
			SERDES_PARA_ERR("offset >= 32");
			ret = 1;
			break;
		}
		ret = chip0_top_bit_access(chip_id, macro_id, row, offset,
					   (u32)wr_ctl,
					   &top_set_data->data_uint32);
		break;
	// TOP_NONE rows end here: nothing is accessed and the status stays 0, so the match flag is the
	// only sign that the control is absent.
	default:
		match = 0;
		break;
	}
out:
	// The flag is optional; a caller that passes NULL gets just the status.
	if (match_flag != NULL) {
		*match_flag = match;
	}
	return ret;
}

/* Register of a pin of the macro's class, as the control table gives it. */
static u32 chip0_top_pin_addr(u32 macro_id, TAVIX_TOP_SET_TYPE_E pin)
{
	// The row is used without a check, so macro_id must name a macro of one of the two classes. A
	// pin that the class lacks would give address 0.
	return chip0_top_set_row(macro_id, (u32)pin)->addr;
}

// Takes the value by copy, because the register access wants a pointer and callers pass constants.
static u32 chip0_cfg_write(u32 chip_id, u32 macro_id, u32 reg, u32 value)
{
	return chip0_reg_rw_process(chip_id, macro_id, reg, &value,
				    CHIP_TAVIX_CFG_REG, CHIP_REG_WRITE);
}

// Both directions first drive the reset pin low. A plain reset leaves it low and clears the saved
// state; an undo holds it low for a moment, releases it and returns without touching the saved
// state.
u32 chip0_serdes_core_rst(u32 chip_id, u32 macro_id, u32 rst_flag)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	u32 grstb;
	u32 ret;
	u32 i;

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	if (macro_id >= chip_serdes_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_serdes_info->chip_macro_num");
		return 1;
	}
	/* Anything but reset or undo would pull the pin and never release it. */
	if (rst_flag > SERDES_UNDO_RESET) {
		SERDES_PARA_ERR("rst_flag > SERDES_UNDO_RESET");
		return 1;
	}
	grstb = chip0_top_pin_addr(macro_id, TAVIX_TOP_SET_MACRO_GRSTB_PIN);
	ret = chip0_cfg_write(chip_id, macro_id, grstb, 0);
	if (rst_flag == SERDES_UNDO_RESET) {
		// Keeps the pin low for 10 microseconds before the release, so an undo produces a full
		// reset pulse even if the pin was high beforehand.
		osal_us_delay(10);
		return ret | chip0_cfg_write(chip_id, macro_id, grstb, 3);
	}
	/* The macro forgets its firmware, termination calibration and plans, so the next bring-up is a
     * full one. */
	ret |= chip0_set_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_FW_VERSION, 0, 0);
	ret |= chip0_set_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_RXTERMCAL, 0, 0);
	// The clock-side and lane-side records are counted separately, since cs_num and ds_num differ
	// by macro.
	for (i = 0; i < chip_serdes_info->chip_macro_info[macro_id].cs_num;
	     i++) {
		ret |= chip0_set_save_uint32(chip_id, macro_id,
					     TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, i,
					     0);
	}
	for (i = 0; i < chip_serdes_info->chip_macro_info[macro_id].ds_num;
	     i++) {
		ret |= chip0_set_save_uint32(chip_id, macro_id,
					     TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, i,
					     0);
		ret |= chip0_set_save_uint32(chip_id, macro_id,
					     TAVIX_SAVE_TYPE_DS_CTRL1, i, 0);
		ret |= chip0_set_save_uint32(chip_id, macro_id,
					     TAVIX_SAVE_TYPE_DS_CTRL0, i, 0);
	}
	return ret;
}

// Pulses or holds the reset of one lane without disturbing its neighbours, which share the
// register. Each parameter check has its own status, 1 to 4, so a caller can tell which one
// failed.
u32 chip0_serdes_lane_rst(u32 chip_id, u32 phy_sds_id, u32 rst_flag)
{
	u32 macro_id = 0;
	u32 ds_id = 0;
	u32 lrstb;
	u32 reg_value = 0;
	u32 ret;

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	if (phy_sds_id >= CHIP0_SERDES_ALL_LANE_NUM) {
		SERDES_PARA_ERR("phy_sds_id >= CHIP0_SERDES_ALL_LANE_NUM");
		return 2;
	}
	if (rst_flag > SERDES_UNDO_RESET) {
		SERDES_PARA_ERR("rst_flag > SERDES_UNDO_RESET");
		return 3;
	}
	ret = chip0_serdes_get_phy_2_ds(chip_id, phy_sds_id, &macro_id, &ds_id);
	/* Only the 16G-class macros have lane reset pins. */
	if (macro_id < CHIP0_TQ7_MACRO_NUM) {
		SERDES_PARA_ERR("macro_id < CHIP0_TQ7_MACRO_NUM");
		return 4;
	}
	lrstb = chip0_top_pin_addr(macro_id, TAVIX_TOP_SET_MACRO_LRSTB_PIN);
	ret |= chip0_reg_rw_process(chip_id, macro_id, lrstb, &reg_value,
				    CHIP_TAVIX_CFG_REG, CHIP_REG_READ);
	// Clears this lane's bit alone. For ds_id 2 and a register of 0xF, the pin write is 0xB, and
	// an undo then writes 0xF again after the delay.
	reg_value &= ~(1U << ds_id);
	ret |= chip0_cfg_write(chip_id, macro_id, lrstb, reg_value);
	if (rst_flag == SERDES_UNDO_RESET) {
		osal_us_delay(10);
		return ret | chip0_cfg_write(chip_id, macro_id, lrstb,
					     reg_value | (1U << ds_id));
	}
	// Only this lane's records are cleared. The macro's firmware version, termination calibration
	// and CS plans stay, because the rest of the macro keeps running.
	ret |= chip0_set_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id, 0);
	ret |= chip0_set_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_DS_CTRL0, ds_id, 0);
	ret |= chip0_set_save_uint32(chip_id, macro_id,
				     TAVIX_SAVE_TYPE_DS_CTRL1, ds_id, 0);
	return ret;
}
