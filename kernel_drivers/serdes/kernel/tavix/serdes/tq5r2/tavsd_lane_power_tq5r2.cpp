/* Lane power of a 16G-class macro: the lane's receive-and-transmit power, the receiver and the
 * transmitter on their own, their read-back and their resets. */
#include "tavsd_tq5r2.h"

// Switches a lane, or only its receiver or transmitter, on and off and reads the state back. The
// power setters share one path: set the sequencer mode field to 0, return early if the power bit
// already matches, clear the bleeder, wait for the lane's sequencer to be idle, write the power
// bit and poll for its done flag. The two sides run the same routine over a table of register ids,
// with a reset step added. Failures come back through SERDES_STEP with the number of the stage
// that failed. The last function collects lane settings for a later re-initialisation.
u32 tavsd_wait_lane_seq_idle_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	// The count passed is 2, where the done-flag wait below passes LOOP_CNT_50: the sequencer is
	// expected to be idle already, not to be finishing a long transition.
	return tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR31r,
				    TQ5_ALL_PWRSEQ_DONEf, 1, 2, TIMEOUT_10US);
}

// Writes both sides' bleeder fields, the second even if the first fails. The lane power change
// calls it with 0 before touching the power bit and with 1 once the done flag has been seen.
u32 tavsd_rxtx_bleed_ctrl_tq5r2(CTX_S *chip_info, u32 ds_id, u32 en_ctrl)
{
	u32 ret;

	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR40r,
				     TQ5_SSCDRREGBLEEDf, en_ctrl);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR35r,
				      TQ5_TXDRVREGBLEEDBf, en_ctrl);
	return ret;
}

static u32 tavsd_wait_seq_flag_tq5r2(CTX_S *chip_info, u32 ds_id, u32 field_id)
{
	return tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR31r, field_id, 1,
				    LOOP_CNT_50, TIMEOUT_10US);
}

u32 tavsd_set_ds_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E power_type)
{
	u32 value = 0;
	u32 ret;

	// Rejected before any register access, since the value is later written straight into the
	// power field.
	if (power_type > SERDES_POWER_UP) {
		SERDES_PARA_ERR("power_type > SERDES_POWER_UP");
		return 1;
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR30r,
				     TQ5_PWRSEQMODEf, 0);
	ret |= tavsd_read_reg(chip_info, ds_id, DSCLK_CSR30r, TQ5_RXTXPWRDNBf,
			      &value);
	// The match counts only if both accesses succeeded; otherwise the initial 0 in value could
	// pass for a lane already powered down. On this path the bleeders are left as they are.
	if (ret == 0 && value == (u32)power_type) {
		return 0;
	}
	ret |= tavsd_rxtx_bleed_ctrl_tq5r2(chip_info, ds_id, 0);
	ret |= tavsd_wait_lane_seq_idle_tq5r2(chip_info, ds_id);
	// Step 2 covers all that came before the power bit is written: mode write, read-back, bleeders
	// and idle wait.
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR30r,
				     TQ5_RXTXPWRDNBf, (u32)power_type);
	if (ret == 0) {
		// The transmitter's flag alone decides that the whole lane has finished; the receiver's
		// flags in the same register are not checked.
		ret = tavsd_wait_seq_flag_tq5r2(chip_info, ds_id,
						power_type == SERDES_POWER_UP ?
							TQ5_TX_PWRUP_DONEf :
							TQ5_TX_PWRDN_DONEf);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_rxtx_bleed_ctrl_tq5r2(chip_info, ds_id, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

// Stores a value even when the read fails, so a caller must look at the status before using it.
u32 tavsd_get_ds_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E *power_type)
{
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR30r, TQ5_RXTXPWRDNBf,
			     &value);
	*power_type = (SERDES_POWER_TYPE_E)value;
	return ret;
}

/* One side of the lane (receiver or transmitter): its power bit, reset, bleeder and done flags. */
typedef struct {
	u32 pwr_reg, pwr_field;
	u32 rst_reg, rst_field;
	u32 bleed_reg, bleed_field;
	// Field ids without a register id, because the done flags of both sides sit in DSCLK_CSR31.
	u32 up_done, down_done;
} TQ5_SIDE_S;

// The bleeder fields in this table and the next are the two that the lane power change leaves at
// 1; a side's own power change writes 0 to its field.
static const TQ5_SIDE_S g_tq5_rx_side = {
	.pwr_reg = DS_RX_CSR0r,
	.pwr_field = TQ5_RXPWRDBf,
	.rst_reg = DS_RX_CSR10r,
	.rst_field = TQ5_RXRSTBf,
	.bleed_reg = DS_RX_CSR40r,
	.bleed_field = TQ5_SSCDRREGBLEEDf,
	.up_done = TQ5_RX_PWRUP_DONEf,
	.down_done = TQ5_RX_PWRDN_DONEf,
};
static const TQ5_SIDE_S g_tq5_tx_side = {
	.pwr_reg = DS_TX_CSR0r,
	.pwr_field = TQ5_TXPWRDBf,
	.rst_reg = DS_TX_CSR2r,
	.rst_field = TQ5_TXRSTBf,
	.bleed_reg = DS_TX_CSR35r,
	.bleed_field = TQ5_TXDRVREGBLEEDBf,
	.up_done = TQ5_TX_PWRUP_DONEf,
	.down_done = TQ5_TX_PWRDN_DONEf,
};

/* The side's reset is asserted before it powers down and released after it powered up; its
 * bleeder stays off afterwards. */
static u32 tavsd_set_side_power_tq5r2(CTX_S *chip_info, u32 ds_id,
				      const TQ5_SIDE_S *side,
				      SERDES_POWER_TYPE_E power_type)
{
	u32 value = 0;
	u32 ret;

	if (power_type > SERDES_POWER_UP) {
		SERDES_PARA_ERR("power_type > SERDES_POWER_UP");
		return 1;
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR30r,
				     TQ5_PWRSEQMODEf, 0);
	ret |= tavsd_read_reg(chip_info, ds_id, side->pwr_reg, side->pwr_field,
			      &value);
	// Returning here also leaves the side's reset and bleeder untouched.
	if (ret == 0 && value == (u32)power_type) {
		return 0;
	}
	// 0 holds the side in reset and 1 releases it, the same values the reset setters below write.
	if (power_type == SERDES_POWER_DOWN) {
		ret |= tavsd_reg_write_ensure(chip_info, ds_id, side->rst_reg,
					      side->rst_field, 0);
	}
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, side->bleed_reg,
				      side->bleed_field, 0);
	// This idle flag belongs to the lane, not to the side.
	ret |= tavsd_wait_lane_seq_idle_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, side->pwr_reg,
				     side->pwr_field, (u32)power_type);
	if (ret == 0) {
		ret = tavsd_wait_seq_flag_tq5r2(chip_info, ds_id,
						power_type == SERDES_POWER_UP ?
							side->up_done :
							side->down_done);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Reached only after the up flag was seen, so the reset is not released on a side whose
	// power-up timed out.
	if (power_type == SERDES_POWER_UP) {
		ret = tavsd_reg_write_ensure(chip_info, ds_id, side->rst_reg,
					     side->rst_field, 1);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 3);
		}
	}
	return 0;
}

/* A side reads as powered only while the lane itself is. */
static u32 tavsd_get_side_power_tq5r2(CTX_S *chip_info, u32 ds_id,
				      const TQ5_SIDE_S *side,
				      SERDES_POWER_TYPE_E *power_type)
{
	u32 lane_on = 0;
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR30r, TQ5_RXTXPWRDNBf,
			     &lane_on);
	// With the lane off the side's bit is not read and value stays 0, so the side reports down
	// even if its own bit is still 1.
	if (lane_on == 1) {
		ret |= tavsd_read_reg(chip_info, ds_id, side->pwr_reg,
				      side->pwr_field, &value);
	}
	*power_type = (SERDES_POWER_TYPE_E)value;
	return ret;
}

/* The sides' entry points below stay apart: each is its own slot of the operation table. */
u32 tavsd_set_rx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E power_type)
{
	return tavsd_set_side_power_tq5r2(chip_info, ds_id, &g_tq5_rx_side,
					  power_type);
}

u32 tavsd_get_rx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E *power_type)
{
	return tavsd_get_side_power_tq5r2(chip_info, ds_id, &g_tq5_rx_side,
					  power_type);
}

u32 tavsd_set_tx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E power_type)
{
	return tavsd_set_side_power_tq5r2(chip_info, ds_id, &g_tq5_tx_side,
					  power_type);
}

u32 tavsd_get_tx_power_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_POWER_TYPE_E *power_type)
{
	return tavsd_get_side_power_tq5r2(chip_info, ds_id, &g_tq5_tx_side,
					  power_type);
}

// Drives the same field as the side power routine, so a later power-up that really changes the
// state ends with the reset released, whatever was set here.
u32 tavsd_set_tx_reset_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_RESET_TYPE_E reset_type)
{
	return tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR2r,
				      TQ5_TXRSTBf, (u32)reset_type);
}

u32 tavsd_set_rx_reset_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_RESET_TYPE_E reset_type)
{
	return tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR10r,
				      TQ5_RXRSTBf, (u32)reset_type);
}

/* What a lane re-initialisation needs back from the lane: its taps, CTLE and termination setting. */
u32 tavsd_get_reinit_data_tq5r2(CTX_S *chip_info, u32 ds_id,
				TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	u32 floating = 0;
	u32 ret;

	// The three steps stop at the first failure, with the members gathered so far already written
	// to serdes_use_info. The structure is complete only when 0 is returned.
	ret = tavsd_get_tx_fir_tq5r2(chip_info, ds_id, NULL,
				     &serdes_use_info->tx_pre_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_tx_fir_tq5r2(chip_info, ds_id, NULL, &serdes_use_info->tx_pre_cfg)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_get_rx_para_tq5r2(chip_info, ds_id,
				      &serdes_use_info->rx_ctle_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_rx_para_tq5r2(chip_info, ds_id, &serdes_use_info->rx_ctle_cfg)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// The receiver report prints this same bit as AC (0) or DC (1) coupling.
	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR0r, TQ5_RXCAPBYPASSf,
			     &floating);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_RX_CSR0r, TQ5_RXCAPBYPASSf, &floating)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	serdes_use_info->rxtermfloating = floating;
	return 0;
}
