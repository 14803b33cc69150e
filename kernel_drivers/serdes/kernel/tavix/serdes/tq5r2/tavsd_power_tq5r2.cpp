/* Power sequencing of a 16G-class macro: PLL bleeders and power, the power of all lanes, the macro's
 * power-up, reset and power-down, and the lane, transmitter and receiver power slots. Every sequence
 * switches the regulator bleeders off, waits for an idle sequencer, changes the power bit, waits for
 * the sequencer's done flag and switches the bleeders back on. */
#include "tavsd_tq5r2.h"

#define TQ5_PIN_DELAY_US 10U
#define TQ5_GRSTB_RELEASE 3U

static const CHIP_MACRO_INFO_S *tavsd_macro_info_tq5r2(CTX_S *chip_info)
{
	return &chip_info->chip_info->chip_macro_info[chip_info->macro_id];
}

static u32 tavsd_set_pin_tq5r2(CTX_S *chip_info, TAVIX_TOP_SET_TYPE_E pin,
			       u32 offset, u32 value)
{
	u32 match_flag = 0;

	return tavsd_set_top_set_uint32(chip_info, pin, offset, &match_flag,
					value);
}

/* One write of a macro pin in a sequence: the text its failure logs, and the settle time that
 * follows a write that took. */
typedef struct {
	TAVIX_TOP_SET_TYPE_E pin;
	u32 value;
	u32 delay_us;
	const char *call_text;
} TQ5_PIN_STEP_S;

/* The sequences below look alike but each is its own pins, values and settle times. */

/* Out of global reset and powered, after the hold below. */
static const TQ5_PIN_STEP_S g_tq5_release_pins[] = {
	{ .pin = TAVIX_TOP_SET_MACRO_GRSTB_PIN,
	  .value = TQ5_GRSTB_RELEASE,
	  .delay_us = TQ5_PIN_DELAY_US,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, TQ5_GRSTB_RELEASE)" },
	{ .pin = TAVIX_TOP_SET_MACRO_PWRDB_PIN,
	  .value = 1,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, 1)" },
};

/* A global reset pulse. */
static const TQ5_PIN_STEP_S g_tq5_grstb_pulse_pins[] = {
	{ .pin = TAVIX_TOP_SET_MACRO_GRSTB_PIN,
	  .value = 0,
	  .delay_us = TQ5_PIN_DELAY_US,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, 0)" },
	{ .pin = TAVIX_TOP_SET_MACRO_GRSTB_PIN,
	  .value = TQ5_GRSTB_RELEASE,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, TQ5_GRSTB_RELEASE)" },
};

/* Powered down and held in global reset. */
static const TQ5_PIN_STEP_S g_tq5_hold_down_pins[] = {
	{ .pin = TAVIX_TOP_SET_MACRO_PWRDB_PIN,
	  .value = 0,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, 0)" },
	{ .pin = TAVIX_TOP_SET_MACRO_GRSTB_PIN,
	  .value = 0,
	  .delay_us = TQ5_PIN_DELAY_US,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, 0)" },
};

/* A lane reset pulse, at the lane's offset. */
static const TQ5_PIN_STEP_S g_tq5_lrstb_pulse_pins[] = {
	{ .pin = TAVIX_TOP_SET_MACRO_LRSTB_PIN,
	  .value = 0,
	  .delay_us = TQ5_PIN_DELAY_US,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_LRSTB_PIN, ds_id, 0)" },
	{ .pin = TAVIX_TOP_SET_MACRO_LRSTB_PIN,
	  .value = 1,
	  .call_text =
		  "tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_LRSTB_PIN, ds_id, 1)" },
};

/* Writes the pins in order; the first that fails is logged as func's and ends the sequence with
 * its step, first_step counting from the first pin. */
static u32 tavsd_set_pins_tq5r2(CTX_S *chip_info, const char *func, u32 offset,
				const TQ5_PIN_STEP_S *steps, u32 num,
				u32 first_step)
{
	u32 ret;
	u32 i;

	for (i = 0; i < num; i++) {
		ret = tavsd_set_pin_tq5r2(chip_info, steps[i].pin, offset,
					  steps[i].value);
		if (ret != 0) {
			SERDES_CHK_ERR_AT(func, __LINE__, steps[i].call_text,
					  ret);
			return SERDES_STEP(ret, first_step + i);
		}
		if (steps[i].delay_us != 0) {
			osal_us_delay(steps[i].delay_us);
		}
	}
	return 0;
}

/* Each PLL's regulator bleed controls: this class's own field ids, each written with read-back. */
static const TAVSD_REG_FIELD_S g_tq5_pll_bleed[2][3] = {
	{
		{ .reg_id = CS_CSR14r, .field_id = TQ5_PLL0VREGPLLBLEEDBf },
		{ .reg_id = CS_CSR14r, .field_id = TQ5_PLL0VREGDLFBLEEDBf },
		{ .reg_id = CS_CSR15r, .field_id = TQ5_PLL0VREGVCODIVBLEEDBf },
	},
	{
		{ .reg_id = CS_CSR23r, .field_id = TQ5_PLL1VREGPLLBLEEDBf },
		{ .reg_id = CS_CSR23r, .field_id = TQ5_PLL1VREGDLFBLEEDBf },
		{ .reg_id = CS_CSR24r, .field_id = TQ5_PLL1VREGVCODIVBLEEDBf },
	},
};

static u32 tavsd_set_pll_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 pll_id,
					  u32 en_ctrl)
{
	const TAVSD_REG_FIELD_S *bleed = g_tq5_pll_bleed[pll_id];
	u32 ret = 0;
	u32 i;

	for (i = 0; i < ARRAY_SIZE(g_tq5_pll_bleed[0]); i++) {
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      bleed[i].reg_id,
					      bleed[i].field_id, en_ctrl);
	}
	return ret;
}

u32 tavsd_set_pll0_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 en_ctrl)
{
	return tavsd_set_pll_bleed_ctrl_tq5r2(chip_info, 0, en_ctrl);
}

u32 tavsd_set_pll1_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 en_ctrl)
{
	return tavsd_set_pll_bleed_ctrl_tq5r2(chip_info, 1, en_ctrl);
}

static u32 tavsd_lane_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 ds_id, u32 en_ctrl)
{
	u32 ret = 0;

	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR3r,
				      TQ5_DSCLKVREGBLEEDBf, en_ctrl);
	ret |= tavsd_rxtx_bleed_ctrl_tq5r2(chip_info, ds_id, en_ctrl);
	return ret;
}

/* The whole lane with its clock slice; apart from tavsd_set_ds_power_tq5r2 (receive and transmit
 * only): other power bit, done flags, bleeders and steps. */
u32 tavsd_set_ds_power_wiclkdis_tq5r2(CTX_S *chip_info, u32 ds_id,
				      u32 power_type)
{
	u32 value = 0;
	u32 ret = 0;

	if (power_type == SERDES_POWER_UP) {
		ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR30r,
					      TQ5_PWRSEQMODEf, 0);
		ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR31r,
					      TQ5_DSPWRDNB_PIN_SELf, 0);
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DSCLK_CSR30r, TQ5_DSPWRDNBf,
			      &value);
	if (ret == 0 && value == power_type) {
		return 0;
	}
	ret |= tavsd_lane_bleed_ctrl_tq5r2(chip_info, ds_id, 0);
	ret |= tavsd_wait_lane_seq_idle_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR30r,
				     TQ5_DSPWRDNBf, power_type);
	if (ret == 0) {
		ret = (power_type == SERDES_POWER_UP) ?
			      tavsd_wait_reg_value(chip_info, ds_id,
						   DSCLK_CSR30r,
						   TQ5_DS_PWRUP_DONEf, 1,
						   LOOP_CNT_50, TIMEOUT_10US) :
			      tavsd_wait_reg_value(chip_info, ds_id,
						   DSCLK_CSR31r,
						   TQ5_DS_PWRDN_DONEf, 1,
						   LOOP_CNT_50, TIMEOUT_10US);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_lane_bleed_ctrl_tq5r2(chip_info, ds_id, 1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_lane_bleed_ctrl_tq5r2(chip_info, ds_id, 1)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

/* Every lane powered up or down in walk order; a failed lane ends with step 1 in the north half, 2
 * in the south half, and is logged as func's. */
static u32 tavsd_macro_ds_power_tq5r2(CTX_S *chip_info, const char *func,
				      u32 power_type)
{
	/* by power type (down, up), then by half */
	static const char *const call_text[][2] = {
		{ "tavsd_set_ds_power_wiclkdis_tq5r2(chip_info, ds_id - 1, SERDES_POWER_DOWN)",
		  "tavsd_set_ds_power_wiclkdis_tq5r2(chip_info, ds_id, SERDES_POWER_DOWN)" },
		{ "tavsd_set_ds_power_wiclkdis_tq5r2(chip_info, ds_id, SERDES_POWER_UP)",
		  "tavsd_set_ds_power_wiclkdis_tq5r2(chip_info, ds_id - 1, SERDES_POWER_UP)" },
	};
	const CHIP_MACRO_INFO_S *macro = tavsd_macro_info_tq5r2(chip_info);
	u32 south;
	u32 ret;
	u32 pos;

	for (pos = 0; pos < tavsd_lane_walk_num(macro); pos++) {
		ret = tavsd_set_ds_power_wiclkdis_tq5r2(
			chip_info,
			tavsd_lane_walk_at(macro, power_type == SERDES_POWER_UP,
					   pos, &south),
			power_type);
		if (ret != 0) {
			SERDES_CHK_ERR_AT(func, __LINE__,
					  call_text[power_type][south], ret);
			return SERDES_STEP(ret, south + 1);
		}
	}
	return 0;
}

u32 tavsd_macro_ds_powerup_tq5r2(CTX_S *chip_info)
{
	return tavsd_macro_ds_power_tq5r2(chip_info, __func__, SERDES_POWER_UP);
}

u32 tavsd_macro_ds_powerdown_tq5r2(CTX_S *chip_info)
{
	return tavsd_macro_ds_power_tq5r2(chip_info, __func__,
					  SERDES_POWER_DOWN);
}

/* The clock buffers of every lane, in the walk order of power_type. */
static u32 tavsd_lane_bufs_tq5r2(CTX_S *chip_info, u32 power_type, u32 buf0,
				 u32 buf1)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_macro_info_tq5r2(chip_info);
	u32 south;
	u32 ret = 0;
	u32 ds_id;
	u32 pos;

	for (pos = 0; pos < tavsd_lane_walk_num(macro); pos++) {
		ds_id = tavsd_lane_walk_at(macro, power_type == SERDES_POWER_UP,
					   pos, &south);
		ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR0r,
					      TQ5_BUF0PWRDBf, buf0);
		ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR0r,
					      TQ5_BUF1PWRDBf, buf1);
	}
	return ret;
}

static u32 tavsd_wait_cs_seq_done_tq5r2(CTX_S *chip_info, u32 delay_us)
{
	return tavsd_wait_reg_value(chip_info, TAVIX_MCU_ID, CS_DEBUG_CSR4r,
				    TQ5_CS_FSM_PWR_SEQ_DONEf, 1, LOOP_CNT_50,
				    delay_us);
}

/* The sequencer's end after a PLL power change; a timeout is logged as func's and ends with step. */
static u32 tavsd_wait_pll_seq_tq5r2(CTX_S *chip_info, const char *func,
				    u32 step)
{
	u32 ret = tavsd_wait_cs_seq_done_tq5r2(chip_info, TIMEOUT_10US);

	if (ret != 0) {
		SERDES_CHK_ERR_AT(
			func, __LINE__,
			"tavsd_wait_cs_seq_done_tq5r2(chip_info, TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, step);
	}
	return 0;
}

/* The power bits of PLL0 and PLL1, read in that order. */
static u32 tavsd_get_plls_on_tq5r2(CTX_S *chip_info, u32 *pll0_on, u32 *pll1_on)
{
	u32 ret;

	ret = tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR8r, TQ5_PLL0PWRDBf,
			     pll0_on);
	ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR17r,
			      TQ5_PLL1PWRDBf, pll1_on);
	return ret;
}

/* pll_id 0 powers PLL0, 1 both PLLs. */
u32 tavsd_set_pll_power_up_tq5r2(CTX_S *chip_info, u32 pll_id)
{
	u32 pll0_on = 0;
	u32 pll1_on = 0;
	u32 ret;

	ret = tavsd_get_plls_on_tq5r2(chip_info, &pll0_on, &pll1_on);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	if (pll0_on == 0) {
		ret |= tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 0);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR8r,
					      TQ5_PLL0PWRDBf, 1);
		if (pll_id == 1) {
			ret |= tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 0);
			ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
						      CS_CSR17r, TQ5_PLL1PWRDBf,
						      1);
		}
	} else {
		if (pll_id == 0 || pll1_on != 0) {
			return 0;
		}
		ret |= tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 0);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      CS_CSR17r, TQ5_PLL1PWRDBf, 1);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_wait_pll_seq_tq5r2(chip_info, __func__, 3);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 1);
	if (pll_id == 1) {
		ret |= tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 1);
	}
	ret |= tavsd_lane_bufs_tq5r2(chip_info, SERDES_POWER_UP, 1, pll_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* pll_id 0 powers both PLLs down, 1 only PLL1. */
u32 tavsd_set_pll_power_down_tq5r2(CTX_S *chip_info, u32 pll_id)
{
	u32 pll0_on = 0;
	u32 pll1_on = 0;
	u32 ret_pwr;
	u32 ret;

	ret = tavsd_get_plls_on_tq5r2(chip_info, &pll0_on, &pll1_on);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	if ((pll1_on == 0 && pll_id == 1) || (pll0_on == 0 && pll1_on == 0)) {
		return 0;
	}
	ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR6r,
				     TQ5_CORECLKSELf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR6r, TQ5_CORECLKSELf, 0)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	/* PLL0's buffers stay on when only PLL1 goes down */
	ret = tavsd_lane_bufs_tq5r2(chip_info, SERDES_POWER_DOWN, pll_id, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 0)",
			       ret);
		return SERDES_STEP(ret, 4);
	}
	ret_pwr = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CS_CSR17r,
					 TQ5_PLL1PWRDBf, 0);
	if (pll_id == 0) {
		ret = tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 0);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 0)",
				ret);
			return SERDES_STEP(ret, 5);
		}
		ret_pwr |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
						  CS_CSR8r, TQ5_PLL0PWRDBf, 0);
	}
	if (ret_pwr != 0) {
		SERDES_CHK_ERR("ret", ret_pwr);
		return SERDES_STEP(ret_pwr, 6);
	}
	ret = tavsd_wait_pll_seq_tq5r2(chip_info, __func__, 7);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 1)",
			       ret);
		return SERDES_STEP(ret, 8);
	}
	if (pll_id == 0) {
		ret = tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 1);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 1)",
				ret);
			return SERDES_STEP(ret, 9);
		}
	}
	return 0;
}

u32 tavsd_set_macro_powerup_tq5r2(CTX_S *chip_info)
{
	u32 ret;

	ret = tavsd_set_pins_tq5r2(chip_info, __func__, 0, g_tq5_hold_down_pins,
				   TAVSD_SET_NUM(g_tq5_hold_down_pins), 1);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_set_pins_tq5r2(chip_info, __func__, 0, g_tq5_release_pins,
				   TAVSD_SET_NUM(g_tq5_release_pins), 3);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_wait_cs_seq_done_tq5r2(chip_info, TIMEOUT_1MS);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_cs_seq_done_tq5r2(chip_info, TIMEOUT_1MS)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	ret = tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll0_bleed_ctrl_tq5r2(chip_info, 1)",
			       ret);
		return SERDES_STEP(ret, 6);
	}
	ret = tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll1_bleed_ctrl_tq5r2(chip_info, 1)",
			       ret);
		return SERDES_STEP(ret, 7);
	}
	ret = tavsd_macro_ds_powerup_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_macro_ds_powerup_tq5r2(chip_info)", ret);
		return SERDES_STEP(ret, 8);
	}
	return 0;
}

u32 tavsd_macro_reset_tq5r2(CTX_S *chip_info)
{
	u32 ret;

	ret = tavsd_macro_ds_powerdown_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_macro_ds_powerdown_tq5r2(chip_info)",
			       ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_set_pll_power_down_tq5r2(chip_info, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll_power_down_tq5r2(chip_info, 0)",
			       ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_set_pins_tq5r2(chip_info, __func__, 0,
				   g_tq5_grstb_pulse_pins,
				   TAVSD_SET_NUM(g_tq5_grstb_pulse_pins), 3);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_set_pll_power_up_tq5r2(chip_info, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_set_pll_power_up_tq5r2(chip_info, 1)",
			       ret);
		return SERDES_STEP(ret, 5);
	}
	ret = tavsd_macro_ds_powerup_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_macro_ds_powerup_tq5r2(chip_info)", ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

static u32 tavsd_pulse_lrstb_tq5r2(CTX_S *chip_info, u32 ds_id, u32 first_step)
{
	return tavsd_set_pins_tq5r2(chip_info, __func__, ds_id,
				    g_tq5_lrstb_pulse_pins,
				    TAVSD_SET_NUM(g_tq5_lrstb_pulse_pins),
				    first_step);
}

/* Every lane's reset pulsed, north lanes from the top, then south lanes up; the macro ends powered
 * down and in global reset. */
u32 tavd_refclk_loss_restartup_tq5r2(CTX_S *chip_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_macro_info_tq5r2(chip_info);
	u32 south;
	u32 ret;
	u32 ds_id;
	u32 pos;

	for (pos = 0; pos < tavsd_lane_walk_num(macro); pos++) {
		ds_id = tavsd_lane_walk_at(macro, 0 /* the power-down walk */,
					   pos, &south);
		ret = tavsd_pulse_lrstb_tq5r2(chip_info, ds_id, 1 + 2 * south);
		if (ret != 0) {
			return ret;
		}
	}
	return tavsd_set_pins_tq5r2(chip_info, __func__, 0,
				    g_tq5_hold_down_pins,
				    TAVSD_SET_NUM(g_tq5_hold_down_pins), 5);
}

u32 tavsd_set_macro_powerdown_tq5r2(CTX_S *chip_info)
{
	u32 ret;

	ret = tavsd_macro_ds_powerdown_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_macro_ds_powerdown_tq5r2(chip_info)",
			       ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_write_reg(chip_info, TAVIX_MCU_ID, CS_CSR6r,
			      TQ5_CORECLKSELf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, TAVIX_MCU_ID, CS_CSR6r, TQ5_CORECLKSELf, 0)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0,
				  0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_pin_tq5r2(chip_info, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, 0)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_wait_cs_seq_done_tq5r2(chip_info, TIMEOUT_2US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_cs_seq_done_tq5r2(chip_info, TIMEOUT_2US)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavd_refclk_loss_restartup_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavd_refclk_loss_restartup_tq5r2(chip_info)",
			       ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}
