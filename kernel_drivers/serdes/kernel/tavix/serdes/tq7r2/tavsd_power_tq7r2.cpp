/* Power sequencing of a 30G-class macro: PLLs with their regulator bleed controls, lane clock
 * buffers, a lane's power domain, transmitter and receiver, and the whole macro through its SoC
 * pins. Bleed controls are 0 for the time of a transition and 1 after it. */
#include "tavsd_tq7r2.h"

// Switches the PLLs, lane domains, transmitters and receivers of a macro by writing their power
// fields and polling a sequence-done field until it reads 1. PLL fields belong to the macro and
// are accessed with lane id 0, while lane functions take a ds_id and macro-wide ones walk the
// lanes in an order set by the direction. A macro reset brings the PLLs up before the lanes and
// takes them down after the lanes. Current state is read from the registers, not cached. A nonzero
// result means failure, often with a step number telling where the sequence stopped; steps already
// done are not undone.
#define TQ7_MACRO_POLL_NUM 50U

// Returns a pointer into the shared chip data, not a copy; the lane walks take their lane layout
// from it.
static const CHIP_MACRO_INFO_S *tavsd_macro_info_tq7(CTX_S *chip_info)
{
	return &chip_info->chip_info->chip_macro_info[chip_info->macro_id];
}

/* Each PLL's regulator bleed controls. */
static const TAVSD_REG_FIELD_S g_pll_bleed_tq7[2][3] = {
	{
		{ .reg_id = CS_CSR14r, .field_id = TQ7_PLL0VREGPLLBLEEDBf },
		{ .reg_id = CS_CSR14r, .field_id = TQ7_PLL0VREGDLFBLEEDBf },
		{ .reg_id = CS_CSR15r, .field_id = TQ7_PLL0VREGVCODIVBLEEDBf },
	},
	{
		{ .reg_id = CS_CSR23r, .field_id = TQ7_PLL1VREGPLLBLEEDBf },
		{ .reg_id = CS_CSR23r, .field_id = TQ7_PLL1VREGDLFBLEEDBf },
		{ .reg_id = CS_CSR24r, .field_id = TQ7_PLL1VREGVCODIVBLEEDBf },
	},
};

// Writes one value to the three bleed fields of a PLL. pll_id indexes the table directly, so it
// must be 0 or 1; the two wrappers below pass nothing else.
static u32 tavsd_set_pll_bleed_ctrl_tq7(CTX_S *chip_info, u32 pll_id,
					u32 en_ctrl)
{
	const TAVSD_REG_FIELD_S *bleed = g_pll_bleed_tq7[pll_id];
	u32 ret = 0;
	u32 i;

	for (i = 0; i < ARRAY_SIZE(g_pll_bleed_tq7[0]); i++) {
		// Results are ORed, so one failed write does not keep the remaining fields from being
		// written; the caller sees only that something failed.
		ret |= tavsd_write_reg(chip_info, 0, bleed[i].reg_id,
				       bleed[i].field_id, en_ctrl);
	}
	return ret;
}

u32 tavsd_set_pll0_bleed_ctrl_tq7(CTX_S *chip_info, u32 en_ctrl)
{
	return tavsd_set_pll_bleed_ctrl_tq7(chip_info, 0, en_ctrl);
}

u32 tavsd_set_pll1_bleed_ctrl_tq7(CTX_S *chip_info, u32 en_ctrl)
{
	return tavsd_set_pll_bleed_ctrl_tq7(chip_info, 1, en_ctrl);
}

// Used after a PLL power-up and after a power-down alike: the field is expected to read 1 once
// either transition has finished, so it does not tell which state the PLLs are in.
u32 tavsd_wait_cs_pwr_seq_done(CTX_S *chip_info)
{
	return tavsd_wait_reg_value(chip_info, 0, CS_DEBUG_CSR4r,
				    TQ7_CS_FSM_PWR_SEQ_DONE_101Bf, 1,
				    LOOP_CNT_100, TIMEOUT_2US);
}

/* Lane buffers of every lane, in power-up or power-down order. */
static u32 tavsd_set_lane_bufs_tq7(CTX_S *chip_info, u32 buf0, u32 buf1, u32 up)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_macro_info_tq7(chip_info);
	u32 south;
	u32 ret = 0;
	u32 ds_id;
	u32 pos;

	for (pos = 0; pos < tavsd_lane_walk_num(macro); pos++) {
		// The walk yields the lane for each position in the order chosen by up. The south output
		// is needed only by callers that log the lane, so it is ignored here.
		ds_id = tavsd_lane_walk_at(macro, up, pos, &south);
		ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR0r,
				       TQ7_BUF0PWRDBf, buf0);
		ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR0r,
				       TQ7_BUF1PWRDBf, buf1);
	}
	return ret;
}

/* PLL0 stays powered whenever PLL1 is: pll_id 0 powers PLL0 alone, 1 both. */
u32 tavsd_set_pll_power_up_tq7(CTX_S *chip_info, u32 pll_id)
{
	u32 pll0 = 0;
	u32 pll1 = 0;
	u32 ret;

	// A read error stays in ret through the writes that follow and is caught by the common check
	// before the wait.
	ret = tavsd_read_reg(chip_info, 0, CS_CSR8r, TQ7_PLL0PWRDBf, &pll0);
	if (pll0 != 1) {
		// The bleed controls must be 0 before the power field changes. PLL0 is started first, and
		// PLL1 joins it only for pll_id 1; a single wait below then covers both.
		ret |= tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 0);
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR8r, TQ7_PLL0PWRDBf,
				       1);
		if (pll_id == 1) {
			ret |= tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 0);
			ret |= tavsd_write_reg(chip_info, 0, CS_CSR17r,
					       TQ7_PLL1PWRDBf, 1);
		}
	} else {
		// PLL0 already runs, so a request for PLL0 alone ends here without touching bleed controls
		// or lane buffers.
		if (pll_id == 0) {
			return 0;
		}
		ret |= tavsd_read_reg(chip_info, 0, CS_CSR17r, TQ7_PLL1PWRDBf,
				      &pll1);
		// Both PLLs already run. The lane buffers are not written again on this path, so a caller
		// cannot use this function to restore them.
		if (pll1 == 1) {
			return 0;
		}
		if (pll_id == 1) {
			ret |= tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 0);
			ret |= tavsd_write_reg(chip_info, 0, CS_CSR17r,
					       TQ7_PLL1PWRDBf, 1);
		}
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_wait_cs_pwr_seq_done(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_wait_cs_pwr_seq_done(chip_info)", ret);
		return SERDES_STEP(ret, 2);
	}
	// Bleed controls return to 1 only after the sequence is done. Those of PLL1 are left alone
	// when it was not asked for, since this call did not start it.
	ret = tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 1);
	if (pll_id == 1) {
		ret |= tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 1);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	// pll_id doubles as the value for buffer 1: 0 gives buffers 1 and 0, 1 gives 1 and 1. The
	// buffers come last so that lanes are clocked only from PLLs that have finished powering up.
	ret = tavsd_set_lane_bufs_tq7(chip_info, 1, pll_id, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* pll_id 1 powers PLL1 alone down, 0 PLL1 and then PLL0. */
u32 tavsd_set_pll_power_down_tq7(CTX_S *chip_info, u32 pll_id)
{
	u32 pll0 = 0;
	u32 pll1 = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, 0, CS_CSR17r, TQ7_PLL1PWRDBf, &pll1);
	// With PLL1 already off, a request for PLL1 alone is complete, and a request for both is
	// complete only if PLL0 is off too. If PLL0 still runs, the code goes on and harmlessly writes
	// 0 to PLL1 once more.
	if (pll1 == 0) {
		if (pll_id == 1) {
			return 0;
		}
		ret |= tavsd_read_reg(chip_info, 0, CS_CSR8r, TQ7_PLL0PWRDBf,
				      &pll0);
		if (pll0 == 0) {
			return 0;
		}
	}
	// The core clock selection is set to 0 while both PLLs still have their power, ahead of the
	// buffer and PLL writes.
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR6r, TQ7_CORECLKSELf, 0);
	// Here pll_id is the value for buffer 0: 1 keeps it on because PLL0 stays up, 0 turns both
	// buffers off. This comes before the PLL writes, the reverse of power-up, so that lane buffers
	// are off before their PLL stops.
	ret |= tavsd_set_lane_bufs_tq7(chip_info, pll_id, 0, 0);
	ret |= tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR17r, TQ7_PLL1PWRDBf, 0);
	// PLL0 goes down only after PLL1 has been told to, which keeps the rule that PLL1 is never
	// left running without it.
	if (pll_id == 0) {
		ret |= tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 0);
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR8r, TQ7_PLL0PWRDBf,
				       0);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_wait_cs_pwr_seq_done(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_wait_cs_pwr_seq_done(chip_info)", ret);
		return SERDES_STEP(ret, 2);
	}
	// The bleed controls go back to 1 even though the PLL is now off; the next transition of
	// either direction sets them to 0 again.
	ret = tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 1)",
			       ret);
		return SERDES_STEP(ret, 3);
	}
	if (pll_id == 0) {
		ret = tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 1);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 1)",
				ret);
			return SERDES_STEP(ret, 4);
		}
	}
	return 0;
}

/* The lane's regulator bleed controls; with ensure each write is read back. */
static const TAVSD_REG_FIELD_S g_ds_bleed_tq7[] = {
	{ .reg_id = DSCLK_CSR1r, .field_id = TQ7_VREGBLEEDBf },
	{ .reg_id = DS_RX_CSR53r, .field_id = TQ7_VREGCLKBLEEDBf },
	{ .reg_id = DS_RX_CSR53r, .field_id = TQ7_VREGDATABLEEDBf },
	{ .reg_id = DS_TX_CSR12r, .field_id = TQ7_TXDRVREGBLEEDBf },
};

// The list includes the transmitter's and receiver's own bleed controls, so a lane transition ends
// with them at 1 whatever the separate transmitter and receiver functions had left there.
static u32 tavsd_ds_bleed_tq7(CTX_S *chip_info, u32 ds_id, u32 en_ctrl,
			      u32 ensure)
{
	const TAVSD_REG_FIELD_S *f;
	u32 ret = 0;
	u32 i;

	for (i = 0; i < ARRAY_SIZE(g_ds_bleed_tq7); i++) {
		f = &g_ds_bleed_tq7[i];
		ret |= tavsd_put_field(chip_info, ds_id, f->reg_id, f->field_id,
				       en_ctrl, ensure);
	}
	return ret;
}

/* A lane's power domain, its clock buffers left as they are: indexed by power type (down, up).
 * A power-up reads each of its writes back. */
static const struct {
	u32 ensure;
	u32 loop_cnt;
	// Logged when the wait fails. It spells out the loop count, so it has to be changed together
	// with loop_cnt in the same row.
	const char *wait_text;
} g_wiclkdis_tq7[2] = {
	{ .ensure = 0,
	  .loop_cnt = LOOP_CNT_50,
	  .wait_text =
		  "tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRSQDONEf, 1, LOOP_CNT_50, "
		  "TIMEOUT_2US)" },
	{ .ensure = 1,
	  .loop_cnt = LOOP_CNT_100,
	  .wait_text =
		  "tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRSQDONEf, 1, LOOP_CNT_100, "
		  "TIMEOUT_2US)" },
};

// Shared body of the lane power-up and power-down. It sets the bleed controls to 0, switches the
// domain, waits for the done field and sets them back to 1. up is both table index and register
// value, so it must be 0 or 1; func is the public caller's name for the log.
static u32 tavsd_ds_wiclkdis_tq7(CTX_S *chip_info, u32 ds_id, u32 up,
				 const char *func)
{
	const u32 ensure = g_wiclkdis_tq7[up].ensure;
	u32 ds_power = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf,
			     &ds_power);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf, &ds_power)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Already in the wanted state: nothing is written, so bleed controls are not corrected either.
	// Only a redundant power-up leaves a line in the log.
	if (ds_power == up) {
		if (up != 0) {
			osal_printf("[%s][%d]dsid=%u\n", func, __LINE__, ds_id);
		}
		return 0;
	}
	// The domain write is attempted even if a bleed write failed; the combined result is checked
	// before waiting.
	ret = tavsd_ds_bleed_tq7(chip_info, ds_id, 0, ensure);
	ret |= tavsd_put_field(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf, up,
			       ensure);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__, "ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// The done field is awaited as 1 in both directions. Transmitter and receiver switching poll
	// this same field, so transitions on one lane have to run one after another.
	ret = tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR0r,
				   TQ7_DSPWRSQDONEf, 1,
				   g_wiclkdis_tq7[up].loop_cnt, TIMEOUT_2US);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__, g_wiclkdis_tq7[up].wait_text,
				  ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_ds_bleed_tq7(chip_info, ds_id, 1, ensure);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__, "ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

u32 tavsd_ds_powerup_wiclkdis(CTX_S *chip_info, u32 ds_id)
{
	return tavsd_ds_wiclkdis_tq7(chip_info, ds_id, 1, __func__);
}

u32 tavsd_ds_powerdown_wiclkdis(CTX_S *chip_info, u32 ds_id)
{
	return tavsd_ds_wiclkdis_tq7(chip_info, ds_id, 0, __func__);
}

// Switches only the transmitter of a lane. An out-of-range power_type returns plain 1; later
// failures carry step 2 for the state read, 3 for the switch and its wait, and 4 for the bleed
// write after a power-up.
u32 tavsd_set_tx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E power_type)
{
	u32 tx_power = 0;
	u32 ret;

	if (power_type > SERDES_POWER_UP) {
		SERDES_PARA_ERR("power_type > SERDES_POWER_UP");
		return 1;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR0r, TQ7_TXPWRDBf,
			     &tx_power);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Repeating a request is a logged success with no register write, so the driver bleed control
	// keeps its present value.
	if (tx_power == (u32)power_type) {
		osal_printf("\nmacro%u ds%u,TQ7_TXPWRDBf is %u yet!",
			    chip_info->macro_id, ds_id, tx_power);
		return 0;
	}
	if (power_type == SERDES_POWER_UP) {
		ret = tavsd_write_reg(chip_info, ds_id, DS_TX_CSR0r,
				      TQ7_TXPWRDBf, 1);
		ret |= tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR0r,
					    TQ7_DSPWRSQDONEf, 1, LOOP_CNT_200,
					    TIMEOUT_2US);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 3);
		}
		// The bleed control is raised only once the done field has confirmed the transmitter's
		// power-up.
		ret = tavsd_write_reg(chip_info, ds_id, DS_TX_CSR12r,
				      TQ7_TXDRVREGBLEEDBf, 1);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 4);
		}
		return 0;
	}
	// The bleed control falls before the power field and, unlike after a PLL or lane power-down,
	// stays 0 afterwards. A later transmitter power-up or a full lane transition sets it to 1
	// again.
	ret = tavsd_write_reg(chip_info, ds_id, DS_TX_CSR12r,
			      TQ7_TXDRVREGBLEEDBf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR0r, TQ7_TXPWRDBf, 0);
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR0r,
				    TQ7_DSPWRSQDONEf, 1, LOOP_CNT_200,
				    TIMEOUT_2US);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

/* The receiver's clock and data regulator bleed controls. */
static u32 tavsd_rx_bleed_tq7(CTX_S *chip_info, u32 ds_id, u32 en_ctrl)
{
	u32 ret;

	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR53r,
			      TQ7_VREGCLKBLEEDBf, en_ctrl);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR53r,
			       TQ7_VREGDATABLEEDBf, en_ctrl);
	return ret;
}

/* The receiver's power fields in power-down order; power-up walks them backwards. */
static const TAVSD_REG_FIELD_S g_tq7_rx_power_field[] = {
	{ DS_RX_CSR5r, TQ7_DFEPWRDBf },
	{ DS_RX_CSR48r, TQ7_RXMONPWRDBf },
	{ DS_RX_CSR48r, TQ7_RXEDGPWRDBf },
	{ DS_RX_CSR49r, TQ7_RXCENPWRDBf },
	{ DS_RX_CSR44r, TQ7_CTLESTG1TO4PWRDBf },
};
#define TQ7_RX_POWER_FIELD_NUM ARRAY_SIZE(g_tq7_rx_power_field)

// Switches the receiver by stepping through its five power fields, waiting after each one that
// changes. There is no early return: a repeated request still writes all five fields and the bleed
// controls.
u32 tavsd_set_rx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E power_type)
{
	u32 value;
	u32 ret;
	u32 i;

	if (power_type > SERDES_POWER_UP) {
		SERDES_PARA_ERR("power_type > SERDES_POWER_UP");
		return 1;
	}
	if (power_type == SERDES_POWER_DOWN) {
		// Must succeed before any receiver power is removed; on failure the function returns with
		// the bleed controls and power fields as they were.
		ret = tavsd_reset_ds_clr_adapt(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 2);
		}
		// Stays 0 for the whole power-down and after it; the matching write of 1 comes at the end
		// of a power-up.
		ret = tavsd_rx_bleed_tq7(chip_info, ds_id, 0);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 3);
		}
	}
	for (i = 0; i < TQ7_RX_POWER_FIELD_NUM; i++) {
		// Power-down uses index i. Power-up uses 5 - 1 - i, so i = 0 picks entry 4, the CTLE
		// field, and i = 4 picks entry 0, the DFE field, which is therefore first off and last on.
		const TAVSD_REG_FIELD_S *field =
			&g_tq7_rx_power_field[(power_type == SERDES_POWER_DOWN) ?
						      i :
						      TQ7_RX_POWER_FIELD_NUM -
							      1 - i];

		value = 0;
		// The old value is read before the write because afterwards it could no longer be told
		// whether this write changed anything.
		ret = tavsd_read_reg(chip_info, ds_id, field->reg_id,
				     field->field_id, &value);
		ret |= tavsd_write_reg(chip_info, ds_id, field->reg_id,
				       field->field_id, (u32)power_type);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 4);
		}
		// Only a field that really changed is waited for, so each transition finishes before the
		// next field is written. With all five already at the target, the loop polls nothing.
		if (value != (u32)power_type) {
			ret = tavsd_wait_reg_value(chip_info, ds_id,
						   DSCLK_CSR0r,
						   TQ7_DSPWRSQDONEf, 1,
						   LOOP_CNT_50, TIMEOUT_10US);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRSQDONEf, 1, "
					"LOOP_CNT_50, TIMEOUT_10US)",
					ret);
				return SERDES_STEP(ret, 5);
			}
		}
	}
	if (power_type == SERDES_POWER_UP) {
		// Raised only after all five fields are up; a failure in the loop returns earlier and
		// leaves these controls untouched.
		ret = tavsd_rx_bleed_tq7(chip_info, ds_id, 1);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 6);
		}
	}
	return 0;
}

/* A lane's transmitter and receiver, its clock left as it is: indexed by power type (down, up),
 * in the order they are switched. */
static const struct {
	// Both setters share this signature, which lets one loop run them in either order.
	u32 (*set)(CTX_S *chip_info, u32 ds_id, SERDES_POWER_TYPE_E power_type);
	const char *call_text;
} g_woclkdis_tq7[2][2] = {
	{
		{ .set = tavsd_set_rx_power_tq7,
		  .call_text =
			  "tavsd_set_rx_power_tq7(chip_info, ds_id, SERDES_POWER_DOWN)" },
		{ .set = tavsd_set_tx_power_tq7,
		  .call_text =
			  "tavsd_set_tx_power_tq7(chip_info, ds_id, SERDES_POWER_DOWN)" },
	},
	{
		{ .set = tavsd_set_tx_power_tq7,
		  .call_text =
			  "tavsd_set_tx_power_tq7(chip_info, ds_id, SERDES_POWER_UP)" },
		{ .set = tavsd_set_rx_power_tq7,
		  .call_text =
			  "tavsd_set_rx_power_tq7(chip_info, ds_id, SERDES_POWER_UP)" },
	},
};

// Stops at the first failure, so the second part is then not switched. The step is the position in
// the order, not a fixed part: step 1 means the receiver on a power-down but the transmitter on a
// power-up.
static u32 tavsd_ds_woclkdis_tq7(CTX_S *chip_info, u32 ds_id,
				 SERDES_POWER_TYPE_E power_type,
				 const char *func)
{
	u32 ret;
	u32 i;

	for (i = 0; i < ARRAY_SIZE(g_woclkdis_tq7[0]); i++) {
		// power_type is used as the row index without a check here; the two wrappers below pass
		// only the down and up constants.
		ret = g_woclkdis_tq7[power_type][i].set(chip_info, ds_id,
							power_type);
		if (ret != 0) {
			SERDES_CHK_ERR_AT(
				func, __LINE__,
				g_woclkdis_tq7[power_type][i].call_text, ret);
			return SERDES_STEP(ret, i + 1);
		}
	}
	return 0;
}

u32 tavsd_ds_powerup_woclkdis(CTX_S *chip_info, u32 ds_id)
{
	return tavsd_ds_woclkdis_tq7(chip_info, ds_id, SERDES_POWER_UP,
				     __func__);
}

u32 tavsd_ds_powerdown_woclkdis(CTX_S *chip_info, u32 ds_id)
{
	return tavsd_ds_woclkdis_tq7(chip_info, ds_id, SERDES_POWER_DOWN,
				     __func__);
}

/* Every lane in power-up or power-down order; a failure names the lane as its loop did. */
static u32 tavsd_macro_ds_power_tq7(CTX_S *chip_info, u32 up, const char *func)
{
	// First index is the direction, second the south value of the lane walk. The texts only feed
	// the log; the lane actually switched is ds_id from the walk.
	static const char *const call_text[2][2] = {
		{ "tavsd_ds_powerdown_wiclkdis(chip_info, ds_id - 1)",
		  "tavsd_ds_powerdown_wiclkdis(chip_info, ds_id)" },
		{ "tavsd_ds_powerup_wiclkdis(chip_info, ds_id)",
		  "tavsd_ds_powerup_wiclkdis(chip_info, ds_id - 1)" },
	};
	const CHIP_MACRO_INFO_S *macro = tavsd_macro_info_tq7(chip_info);
	u32 south;
	u32 ret;
	u32 ds_id;
	u32 pos;

	for (pos = 0; pos < tavsd_lane_walk_num(macro); pos++) {
		ds_id = tavsd_lane_walk_at(macro, up, pos, &south);
		ret = (up != 0) ? tavsd_ds_powerup_wiclkdis(chip_info, ds_id) :
				  tavsd_ds_powerdown_wiclkdis(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR_AT(func, __LINE__,
					  call_text[up != 0][south], ret);
			// The step is 1 or 2 by the lane's south value and does not give the lane number.
			// Lanes handled before the failure keep their new state.
			return SERDES_STEP(ret, south + 1);
		}
	}
	return 0;
}

u32 tavsd_macro_ds_powerup(CTX_S *chip_info)
{
	return tavsd_macro_ds_power_tq7(chip_info, 1, __func__);
}

u32 tavsd_macro_ds_powerdown(CTX_S *chip_info)
{
	return tavsd_macro_ds_power_tq7(chip_info, 0, __func__);
}

// Pulls both SoC pins to 0, releases reset, then power, and polls until the clock slice reports
// done before enabling bleed controls and lanes. Pin and poll-read errors are collected in ret_pin
// and do not stop the sequence.
u32 tavsd_set_macro_powerup_tq7(CTX_S *chip_info)
{
	u32 match_flag = 0;
	u32 version = 0;
	u32 done = 0;
	u32 ret_pin = 0;
	u32 ret;
	u32 i;

	ret_pin |= tavsd_set_top_set_uint32(
		chip_info, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, &match_flag, 0);
	ret_pin |= tavsd_set_top_set_uint32(
		chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match_flag, 0);
	osal_us_delay(5);
	// Reset is released while the power pin is still 0, and the power pin follows 5 us later; the
	// order and both delays belong to the sequence.
	ret_pin |= tavsd_set_top_set_uint32(
		chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match_flag, 3);
	osal_us_delay(5);
	ret_pin |= tavsd_set_top_set_uint32(
		chip_info, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, &match_flag, 1);
	ret = tavsd_get_top_set_uint32(chip_info,
				       TAVIX_TOP_GET_CS_DIGITAL_HW_VERSION, 0,
				       &match_flag, &version);
	// Without a readable version the code falls back to 0, which selects the sequence-done field
	// in the poll below. The error itself is kept for the final result.
	if (ret != 0) {
		ret_pin |= ret;
		version = 0;
	}
	for (i = 0; i < TQ7_MACRO_POLL_NUM; i++) {
		// The delay comes before each read, so up to 50 polls of 1000 us give the clock slice
		// about 50 ms in total.
		osal_us_delay(1000);
		done = 0;
		// Only the low five bits of the version decide which field signals completion: 0x21 & 0x1F
		// is 1 and selects the spare field, while 0x02 selects the sequence-done field.
		if ((version & 0x1F) == 1) {
			ret_pin |= tavsd_read_reg(chip_info, 0, CS_DEBUG_CSR46r,
						  TQ7_CSSPARE1f, &done);
			// Only bit 0 of the spare field signals completion; other bits set in it must not end
			// the poll.
			done &= 1;
		} else {
			ret_pin |= tavsd_read_reg(chip_info, 0, CS_DEBUG_CSR4r,
						  TQ7_CS_FSM_PWR_SEQ_DONE_101Bf,
						  &done);
		}
		if (done != 0) {
			break;
		}
	}
	if (done == 0) {
		osal_printf("[%s] [%d]: clock slice power down timeout!\n",
			    __func__, __LINE__);
		// A timeout returns plain 1 without a step, and bleed controls and lanes are not touched.
		return 1;
	}
	// first_step 1 makes failures here come back as steps 1 to 3, already logged under this
	// function's name.
	ret = tavsd_macro_bleeds_lanes_up_tq7(chip_info, 1, __func__);
	if (ret != 0) {
		return ret;
	}
	// Nonzero here means a pin, version or poll access failed at some point although the poll
	// completed and the lanes came up.
	return ret_pin;
}

/* After the clock slice's power sequence: both PLLs' bleed controls on, then the lanes up. A failure
 * is logged as func's and returned with step first_step, first_step + 1 or first_step + 2. */
u32 tavsd_macro_bleeds_lanes_up_tq7(CTX_S *chip_info, u32 first_step,
				    const char *func)
{
	u32 ret;

	ret = tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__,
				  "tavsd_set_pll0_bleed_ctrl_tq7(chip_info, 1)",
				  ret);
		return SERDES_STEP(ret, first_step);
	}
	ret = tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__,
				  "tavsd_set_pll1_bleed_ctrl_tq7(chip_info, 1)",
				  ret);
		return SERDES_STEP(ret, first_step + 1);
	}
	// Lanes come last, since both PLLs' bleed controls should be back at 1 before lane power is
	// switched.
	ret = tavsd_macro_ds_powerup(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__,
				  "tavsd_macro_ds_powerup(chip_info)", ret);
		return SERDES_STEP(ret, first_step + 2);
	}
	return 0;
}

/* A reset and a power-down both start with the lanes, then the PLLs, taken down. */
static u32 tavsd_macro_lanes_plls_down_tq7(CTX_S *chip_info, const char *func)
{
	u32 ret;

	// Lanes go first so that they are powered down while the PLLs still run. Both callers get
	// steps 1 and 2 from here, which is why the reset numbers its own steps from 3.
	ret = tavsd_macro_ds_powerdown(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__,
				  "tavsd_macro_ds_powerdown(chip_info)", ret);
		return SERDES_STEP(ret, 1);
	}
	// pll_id 0 takes down both PLLs, not just PLL0.
	ret = tavsd_set_pll_power_down_tq7(chip_info, 0);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__,
				  "tavsd_set_pll_power_down_tq7(chip_info, 0)",
				  ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Takes lanes and PLLs down, pulses the reset pin for 10 us and brings PLLs and lanes back up.
// Steps 1 to 6 follow that order, and the first failure ends the call, leaving the macro as far as
// it got; the power pin is not touched.
u32 tavsd_macro_reset_tq7(CTX_S *chip_info)
{
	u32 match_flag = 0;
	u32 ret;

	ret = tavsd_macro_lanes_plls_down_tq7(chip_info, __func__);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN,
				       0, &match_flag, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match_flag, 0)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	osal_us_delay(10);
	ret = tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN,
				       0, &match_flag, 3);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_top_set_uint32(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match_flag, 3)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	// pll_id 1 brings up both PLLs, and has to finish before the lanes are powered.
	ret = tavsd_set_pll_power_up_tq7(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll_power_up_tq7(chip_info, 1)", ret);
		return SERDES_STEP(ret, 5);
	}
	ret = tavsd_macro_ds_powerup(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_macro_ds_powerup(chip_info)", ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

u32 tavsd_set_macro_powerdown_tq7(CTX_S *chip_info)
{
	u32 match_flag = 0;
	u32 ret;

	ret = tavsd_macro_lanes_plls_down_tq7(chip_info, __func__);
	if (ret != 0) {
		return ret;
	}
	// The power pin drops only after lanes and PLLs went down in order. Its result is returned as
	// it is, with no step and no log entry here; the reset pin keeps its value.
	return tavsd_set_top_set_uint32(
		chip_info, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, &match_flag, 0);
}

// The output is written even when the read fails, so callers must check the result before using
// it.
u32 tavsd_get_ds_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E *power_type)
{
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf,
			     &value);
	*power_type = (SERDES_POWER_TYPE_E)value;
	return ret;
}

/* A part of a lane reads as powered only while the lane itself is. */
static u32 tavsd_get_lane_part_power_tq7(CTX_S *chip_info, u32 ds_id,
					 u32 reg_id, u32 field_id,
					 SERDES_POWER_TYPE_E *power_type)
{
	u32 ds_power = 0;
	u32 value = 0;
	u32 ret;

	*power_type = SERDES_POWER_DOWN;
	ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_DSPWRDBf,
			     &ds_power);
	// With the lane off, the part's own field is not read and the output stays at down, whatever
	// that field might hold.
	if (ds_power == 1) {
		ret |= tavsd_read_reg(chip_info, ds_id, reg_id, field_id,
				      &value);
		*power_type = (SERDES_POWER_TYPE_E)value;
	}
	return ret;
}

u32 tavsd_get_tx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E *power_type)
{
	return tavsd_get_lane_part_power_tq7(chip_info, ds_id, DS_TX_CSR0r,
					     TQ7_TXPWRDBf, power_type);
}

u32 tavsd_get_rx_power_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_POWER_TYPE_E *power_type)
{
	// One field stands for the whole receiver because the setter writes the same value to all
	// five. After an interrupted switch it can mislead: a power-down that fails in the wait after
	// this third field reads as down while the last two fields have not been written.
	return tavsd_get_lane_part_power_tq7(chip_info, ds_id, DS_RX_CSR48r,
					     TQ7_RXEDGPWRDBf, power_type);
}
