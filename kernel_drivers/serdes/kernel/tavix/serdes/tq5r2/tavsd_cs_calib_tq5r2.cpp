/* Clock-slice calibration in the firmware: the start (with the MCU held, the bypass words of the
 * column the (band gap, PLL set) pair selects, the request, the MCU released) and the check. */
#include "tavsd_calib_tbl_tq5r2.h"

// Prepares and starts a firmware calibration of the clock slice, then judges its outcome. The
// start writes one column of the bypass tables to the shared slice and to the lanes, and the
// firmware runs once the MCU is released. The check polls for the firmware's done flag and then
// looks at the lock flag of the PLLs in the bit map, where bit 0 is PLL0 and bit 1 is PLL1. The
// saved plan ids are shared with the bring-up, which must store them before the check, because the
// check resets them to 0 on failure.
static u32 tavsd_write_calib_rows_tq5r2(CTX_S *chip_info, u32 ds_id,
					const TQ5_CALIB_API_ROW_S *rows,
					u32 num, u32 column)
{
	u32 ret = 0;
	u32 i;

	for (i = 0; i < num; i++) {
		ret |= tavsd_reg_write_ensure(chip_info, ds_id, rows[i].reg_id,
					      rows[i].field_id,
					      rows[i].value[column]);
	}
	return ret;
}

static u32 tavsd_cs_calib_api_set_tq5r2(CTX_S *chip_info, u32 band_gap_en,
					u32 pll_bit_map)
{
	const CHIP_MACRO_INFO_S *macro =
		&chip_info->chip_info->chip_macro_info[chip_info->macro_id];
	u32 column = 0;
	u32 ret;
	u32 ds_id;

	// A pair without a column is refused with 2 before any register is written.
	if (tavsd_cs_calib_column_tq5r2(band_gap_en, pll_bit_map, &column) !=
	    0) {
		return 2;
	}
	ret = tavsd_write_calib_rows_tq5r2(chip_info, TAVIX_MCU_ID,
					   g_tq5_cs_calib_api,
					   TQ5_CS_CALIB_API_NUM, column);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// A failed write does not stop the loop; errors are ORed together, so the remaining lanes are
	// still set up and the caller sees a nonzero result.
	for (ds_id = 0; ds_id < macro->ds_num; ds_id++) {
		ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR0r,
					      TQ5_DS_LOWPOWER_MODE_APIf, 0);
		ret |= tavsd_write_calib_rows_tq5r2(chip_info, ds_id,
						    g_tq5_ds_calib_api,
						    TQ5_DS_CALIB_API_NUM,
						    column);
	}
	return ret;
}

// The step number in the result tells which stage failed. A failure in step 2 or 3 returns before
// the release, with the MCU still held in reset.
u32 tavsd_cs_calib_start_tq5r2(CTX_S *chip_info, u32 band_gap_en,
			       u32 pll_bit_map)
{
	u32 ret;

	ret = tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_cs_calib_api_set_tq5r2(chip_info, band_gap_en, pll_bit_map);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_cs_calib_api_set_tq5r2(chip_info, band_gap_en, pll_bit_map)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// The request goes in after the bypass words and before the release, so the firmware finds a
	// complete setup when it starts.
	ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CSAPI_CSR0r,
				     TQ5_CS_CALIB_EN_APIf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CSAPI_CSR0r, TQ5_CS_CALIB_EN_APIf, 1)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_release_mcu_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_release_mcu_tq5r2(chip_info)", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* A failed clock slice must not be taken as running by the next bring-up or lane re-init. */
static u32 tavsd_clear_cs_plans_tq5r2(CTX_S *chip_info, u32 pll_bit_map)
{
	u32 ret = 0;
	u32 pll_id;

	// A bit map of 2 clears PLL1 and leaves PLL0's saved plan alone.
	for (pll_id = 0; pll_id < 2; pll_id++) {
		if ((pll_bit_map & (1U << pll_id)) != 0) {
			ret |= tavsd_set_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				pll_id, 0);
		}
	}
	return ret;
}

u32 tavsd_cs_api_chk_tq5r2(CTX_S *chip_info, u32 pll_bit_map)
{
	// Both tables are indexed by PLL id, so their order must match.
	static const u32 lock_reg[2] = { CS_CSR2r, CS_CSR5r };
	static const u32 lock_field[2] = { TQ5_PLL0OUTOFLOCKf,
					   TQ5_PLL1OUTOFLOCKf };
	u32 out_of_lock = 0;
	u32 value;
	u32 ret;
	u32 pll_id;

	// On a timeout the lock flags are not consulted: the saved plans of the requested PLLs are
	// cleared together.
	ret = tavsd_wait_reg_value(chip_info, TAVIX_MCU_ID, TOPAPI_CSR0r,
				   TQ5_TOP_FSM_DONE_APIf, 1, LOOP_CNT_1K,
				   TIMEOUT_1MS);
	if (ret != 0) {
		(void)tavsd_clear_cs_plans_tq5r2(chip_info, pll_bit_map);
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, TAVIX_MCU_ID, TOPAPI_CSR0r, TQ5_TOP_FSM_DONE_APIf, 1, "
			"LOOP_CNT_1K, TIMEOUT_1MS)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	for (pll_id = 0; pll_id < 2; pll_id++) {
		if ((pll_bit_map & (1U << pll_id)) == 0) {
			continue;
		}
		/* A failed read leaves the flag 0: the PLL counts as locked. */
		value = 0;
		(void)tavsd_read_reg(chip_info, TAVIX_MCU_ID, lock_reg[pll_id],
				     lock_field[pll_id], &value);
		if (value == 1) {
			osal_printf(
				"\nchip_id%u macro%u pll%u is out of lock  ",
				chip_info->chip_id, chip_info->macro_id,
				pll_id);
			// Here just the PLL that lost lock loses its saved plan; the other one keeps its id.
			ret = tavsd_set_save_uint32(
				chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID,
				pll_id, 0);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, pll_id, 0)",
					ret);
				return SERDES_STEP(ret, 4);
			}
			// The loop goes on, so both PLLs are reported before the one log dump below.
			out_of_lock = 1;
		}
	}
	if (out_of_lock != 0) {
		ret = tavsd_dump_to_log(chip_info, TAVIX_MCU_ID, TAVIX_LOG_CS);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_dump_to_log(chip_info, TAVIX_MCU_ID, TAVIX_LOG_CS)",
				ret);
			return SERDES_STEP(ret, 7);
		}
		// Plain 1 means out of lock; the other failures come back through SERDES_STEP.
		return 1;
	}
	return 0;
}
