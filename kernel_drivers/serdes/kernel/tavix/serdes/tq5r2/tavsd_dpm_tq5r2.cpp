/* The DPM report: die temperature from the shared sensors of the macro's group, and the transistor
 * process corners measured by the macro's own MOS detector. */
#include "tavsd_sink.h"
#include "tavsd_tq5r2.h"

// Builds a text report for one macro: a short line if both PLLs are powered down, else the
// temperature followed by a corner value for the two detector types. The temperature comes first
// because the corner formulas correct for it. It may be read from another macro, the one this
// macro follows, while the corners are measured on the macro itself. Each corner takes two
// converter readings, which are turned into numbers with integer arithmetic.
#define TQ5_TEMPRD_AT_MINUS_40 466
#define TQ5_MOS_TYPE_NUM 2U

// Selects the measurement task, starts it and polls for its done flag. The poll runs even after a
// failed write, and both results are ORed.
static u32 tavsd_dpm_sequence_tq5r2(CTX_S *chip_info)
{
	// The start bit is written 0 and then 1, so it changes even if an earlier run left it at 1;
	// the task selection must precede it.
	static const TAVSD_FIELD_VALUE_S set[] = {
		{ CS_CSR39r, TQ5_SSADCABSMEASENf, 1 },
		{ CS_CSR26r, TQ5_DPMDETTASKSELf, 1 },
		{ CS_CSR58r, TQ5_CSTOPFSM_CAL_TASK_SELf, 0 },
		{ CS_CSR58r, TQ5_CSTOPFSM_CAL_STARTf, 0 },
		{ CS_CSR58r, TQ5_CSTOPFSM_CAL_STARTf, 1 },
	};
	u32 ret;

	ret = tavsd_ensure_field_set(chip_info, TAVIX_MCU_ID, set,
				     TAVSD_SET_NUM(set));
	ret |= tavsd_wait_reg_value(chip_info, TAVIX_MCU_ID, CS_CSR59r,
				    TQ5_CSTOPFSM_CAL_DONEf, 1, LOOP_CNT_10K,
				    TIMEOUT_50US);
	return ret;
}

u32 tavsd_get_temperature_tq5r2(CTX_S *chip_info, int32 *temperature)
{
	// A copy, so that macro_id can be redirected below without changing the caller's context.
	CHIP_SERDES_INFO_ALL_S ss_ctx = *chip_info;
	u32 ss_macro_flag = 0;
	u32 follow_ss_macro_id = 0;
	u32 fine_tune = 0;
	u32 temprd = 0;
	u32 ret;

	ret = tavsd_get_follow_ss_macro_id(chip_info, 0, &ss_macro_flag,
					   &follow_ss_macro_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_follow_ss_macro_id(chip_info, 0, &ss_macro_flag, &follow_ss_macro_id)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// A macro without the shared sensor reads the macro it follows; from here on the accesses go
	// through ss_ctx.
	if (ss_macro_flag == 0) {
		ss_ctx.macro_id = follow_ss_macro_id;
	}
	ret = tavsd_read_reg(&ss_ctx, TAVIX_MCU_ID, CS_CSR58r,
			     TQ5_DPMFINETUNEENf, &fine_tune);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(&ss_ctx, TAVIX_MCU_ID, CS_CSR58r, TQ5_DPMFINETUNEENf, &fine_tune)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// With fine tuning on, the sensor value is read as it stands; otherwise one measurement is run
	// first.
	if (fine_tune == 0) {
		ret = tavsd_dpm_sequence_tq5r2(&ss_ctx);
		if (ret != 0) {
			SERDES_CHK_ERR("tavsd_dpm_sequence_tq5r2(&ss_ctx)",
				       ret);
			return SERDES_STEP(ret, 3);
		}
	}
	// The code is linear, two counts per degree from 466 at -40: a reading of 596 gives 130 / 2 -
	// 40 = 25.
	ret = tavsd_read_reg(&ss_ctx, TAVIX_MCU_ID, CS_DEBUG_CSR51r,
			     TQ5_TEMPRDf, &temprd);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(&ss_ctx, TAVIX_MCU_ID, CS_DEBUG_CSR51r, TQ5_TEMPRDf, &temprd)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	*temperature = ((int32)temprd - TQ5_TEMPRD_AT_MINUS_40) / 2 - 40;
	return 0;
}

/* One raw conversion of the MOS detector at the given gate bias and converter input. */
static u32 tavsd_mos_code_tq5r2(CTX_S *chip_info, u32 vgsat, u32 input_sel,
				u16 *code, u32 *writes)
{
	TAVIX_ADC_PARA_S adc = { 0, 0, 1, 2, 800, 1, 1 };

	*writes |= tavsd_write_reg(chip_info, TAVIX_MCU_ID, CS_CSR48r,
				   TQ5_MOSDETVGSATBCTRLf, vgsat);
	*writes |= tavsd_write_reg(chip_info, TAVIX_MCU_ID, CS_CSR39r,
				   TQ5_SSADCINPUTSELf, input_sel);
	// Bias and input must be set before the conversion. Their write errors go to *writes, while
	// the return value covers just the conversion, so the caller can tell them apart.
	return tavsd_ss_get_adc_data_tq5r2(chip_info, &adc, code);
}

// Measures with two bias and input settings and averages the two temperature-corrected results.
// Register write errors are held back and returned at the end, so *corner can be set even when the
// result is nonzero.
u32 tavsd_get_mos_corner_sw_tq5r2(CTX_S *chip_info, u32 mos_type,
				  int32 temperature, int32 *corner)
{
	static const TAVSD_FIELD_VALUE_S off[] = {
		{ CS_CSR41r, TQ5_MOSDETENf, 0 },
		{ CS_CSR41r, TQ5_MOSDETMOSTYPESELf, 0 },
		{ CS_CSR48r, TQ5_MOSDETVGSATBCTRLf, 0 },
		{ CS_CSR39r, TQ5_SSADCINPUTSELf, 0 },
	};
	u16 p_code = 0;
	u16 n_code = 0;
	int32 p;
	int32 n;
	u32 writes;
	u32 ret;

	(void)tavsd_write_reg(chip_info, TAVIX_MCU_ID, CS_CSR58r,
			      TQ5_DPMFINETUNEENf, 0);
	// With fine tuning switched off, the start bit must read 0 before the detector is enabled; a
	// timeout ends the call with the detector untouched.
	ret = tavsd_wait_reg_value(chip_info, TAVIX_MCU_ID, CS_CSR58r,
				   TQ5_CSTOPFSM_CAL_STARTf, 0, LOOP_CNT_10K,
				   TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	writes = tavsd_write_reg(chip_info, TAVIX_MCU_ID, CS_CSR41r,
				 TQ5_MOSDETENf, 1);
	writes |= tavsd_write_reg(chip_info, TAVIX_MCU_ID, CS_CSR41r,
				  TQ5_MOSDETMOSTYPESELf, mos_type);
	ret = tavsd_mos_code_tq5r2(chip_info, 2, 1, &p_code, &writes);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_mos_code_tq5r2(chip_info, 2, 1, &p_code, &writes)",
			ret);
		return SERDES_STEP(ret, 8);
	}
	ret = tavsd_mos_code_tq5r2(chip_info, 1, 2, &n_code, &writes);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_mos_code_tq5r2(chip_info, 1, 2, &n_code, &writes)",
			ret);
		return SERDES_STEP(ret, 11);
	}
	// Switches the detector off and resets its selections after both conversions, as the bias and
	// input are still needed until then.
	writes |= tavsd_write_field_set(chip_info, TAVIX_MCU_ID, off,
					TAVSD_SET_NUM(off));
	p = (int32)p_code;
	n = (int32)n_code;
	// With a nonzero type at 25 degrees, p = 700 gives 8080 / 16 = 505 and n = 600 gives 5665 / 16
	// = 354, so the corner is 859 / 2 = 429. Divisions drop the remainder, and low codes give
	// negative values.
	if (mos_type != 0) {
		*corner = ((100 * p - 63220 + 52 * temperature) / 16 +
			   (100 * n - 55360 + 41 * temperature) / 16) /
			  2;
	} else {
		*corner = ((100 * p - 42200 + 45 * temperature) / 15 +
			   (100 * n - 36200 + 40 * temperature) / 14) /
			  2;
	}
	return writes;
}

u32 tavsd_get_dpm_info_tq5r2(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset)
{
	u32 pll0_on = 0;
	u32 pll1_on = 0;
	int32 temperature = 0;
	int32 corner = 0;
	TAVSD_SINK_S sink;
	u32 mos_type;
	u32 ret;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	ret = tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR8r, TQ5_PLL0PWRDBf,
			     &pll0_on);
	ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR17r,
			      TQ5_PLL1PWRDBf, &pll1_on);
	// A failed read leaves its flag at 0 and so counts as powered down; the error is still
	// returned if the line fits.
	if (pll0_on == 0 && pll1_on == 0) {
		tavsd_sink_printf(&sink, " Macro %02u is power down\n",
				  chip_info->macro_id);
		return tavsd_sink_overflow(&sink) ? 1 : ret;
	}
	ret = tavsd_get_temperature_tq5r2(chip_info, &temperature);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_temperature_tq5r2(chip_info, &temperature)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	tavsd_sink_printf(&sink, "\n Macro %02u temperature[%d] ",
			  chip_info->macro_id, temperature);
	for (mos_type = 0; mos_type < TQ5_MOS_TYPE_NUM; mos_type++) {
		/* No further corner is measured for a report that cannot show it. */
		if (tavsd_sink_overflow(&sink)) {
			return 1;
		}
		// A nonzero result, including a mere register write error, ends the report before this
		// corner is printed.
		ret = tavsd_get_mos_corner_sw_tq5r2(chip_info, mos_type,
						    temperature, &corner);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_mos_corner_sw_tq5r2(chip_info, mos_type, temperature, &corner)",
				ret);
			return SERDES_STEP(ret, 2);
		}
		tavsd_sink_printf(&sink, "(cmosCorner ");
		/* The value writes past this sink, so only after its label. */
		if (tavsd_sink_overflow(&sink)) {
			return 1;
		}
		(void)tavsd_float_value_str(corner, 100, 2, out_str, str_len,
					    str_offset);
		tavsd_sink_printf(&sink, ", type %u) ", mos_type);
	}
	return tavsd_sink_overflow(&sink) ? 1 : 0;
}
