/* Temperature and process-corner (MOS) measurements of the 30G-class macro and the DPM information
 * report built on them. They change clock-slice state shared by every lane of the macro; keeping
 * other users away is the caller's task. */
#include "tavsd_sink.h"
#include "tavsd_tq7r2.h"

// Measures temperature and transistor corners through clock-slice detectors and formats them as
// report lines. The report function first checks that a PLL is powered, then prints the
// clock-slice corner and, on a macro with the shared sensor, the sensor's corner too. Each corner
// measurement reads the temperature, pauses the background fine tuning, takes a PMOS and an NMOS
// code, clears the detector settings and restarts the tuning. That order matters because the
// temperature read relies on the tuning state. Text is appended to the caller's buffer at a shared
// offset.
#define TQ7_TEMP_CODE_AT_MINUS_40 466
// Corner values are integers in hundredths, so 261 stands for 2.61.
#define TQ7_CORNER_HUNDREDTHS 100

/* Raw corner codes over one conversion. */
static const TAVIX_ADC_PARA_S g_cs_corner_adc_para_tq7 = {
	1, 7, 1, 2, 800, 1, 1
};
static const TAVIX_ADC_PARA_S g_ss_corner_adc_para_tq7 = {
	0, 4, 1, 2, 800, 1, 1
};

/* On lane id 0 of the context's macro; without a background measurement the task is started here. */
u32 tavsd_get_temperature_tq7(CTX_S *chip_info, int32 *temperature)
{
	u32 fine_tune = 0;
	u32 code = 0;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, 0, CS_CSR58r, TQ7_DPMFINETUNEENf,
			      &fine_tune);
	// With fine tuning on, the background task keeps the code up to date and must not be
	// disturbed. Otherwise one measurement is set up here, with the task selected before it is
	// started.
	if (ret == 0 && fine_tune == 0) {
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR39r,
				       TQ7_SSADCABSMEASENf, 1);
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR26r,
				       TQ7_DPMDETTASKSELf, 1);
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r,
				       TQ7_CSTOPFSM_CAL_TASK_SELf, 0);
		// The start bit is lowered before it is raised, so that a 1 left from an earlier run still
		// leads to a new start.
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r,
				       TQ7_CSTOPFSM_CAL_STARTf, 0);
		ret |= tavsd_write_reg(chip_info, 0, CS_CSR58r,
				       TQ7_CSTOPFSM_CAL_STARTf, 1);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Only a measurement started above has a completion to wait for.
	if (fine_tune == 0) {
		ret = tavsd_wait_reg_value(chip_info, 0, CS_CSR59r,
					   TQ7_CSTOPFSM_CAL_DONEf, 1,
					   LOOP_CNT_10K, TIMEOUT_50US);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_wait_reg_value(chip_info, 0, CS_CSR59r, TQ7_CSTOPFSM_CAL_DONEf, 1, LOOP_CNT_10K, "
				"TIMEOUT_50US)",
				ret);
			return SERDES_STEP(ret, 3);
		}
	}
	ret = tavsd_read_reg(chip_info, 0, CS_DEBUG_CSR51r, TQ7_TEMPRDf, &code);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, 0, CS_DEBUG_CSR51r, TQ7_TEMPRDf, &code)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	// The output is optional. Two codes make one degree, with 466 at -40: code 596 gives 130 / 2 -
	// 40 = 25. The signed cast keeps codes below 466 from wrapping to a huge value.
	if (temperature != NULL) {
		*temperature =
			((int32)code - TQ7_TEMP_CODE_AT_MINUS_40) / 2 - 40;
	}
	return 0;
}

// Switches the background loop off and waits until the start bit reads 0, so the running pass has
// ended before the detectors are rewired. The wait is made even if the write fails; either error
// is returned.
static u32 tavsd_stop_dpm_fine_tune_tq7(CTX_S *chip_info)
{
	u32 ret =
		tavsd_write_reg(chip_info, 0, CS_CSR58r, TQ7_DPMFINETUNEENf, 0);

	return ret | tavsd_wait_reg_value(chip_info, 0, CS_CSR58r,
					  TQ7_CSTOPFSM_CAL_STARTf, 0,
					  LOOP_CNT_10K, TIMEOUT_10US);
}

// The enable goes in before the start bit. It does not look at the earlier state, so fine tuning
// is on after each successful corner measurement.
static u32 tavsd_restart_dpm_fine_tune_tq7(CTX_S *chip_info)
{
	u32 ret =
		tavsd_write_reg(chip_info, 0, CS_CSR58r, TQ7_DPMFINETUNEENf, 1);

	return ret | tavsd_write_reg(chip_info, 0, CS_CSR58r,
				     TQ7_CSTOPFSM_CAL_STARTf, 1);
}

/* Hundredths from the raw codes: sums kept to 16 bits as the hardware's formula does. */
static int32 tavsd_corner_value_tq7(int32 temp, u16 code, u32 temp_weight,
				    int32 base, int32 slope)
{
	// The offset makes the lowest expected temperature, -40, count as 0.
	u16 t = (u16)(temp + 40);
	// For PMOS at 25 degrees with code 450: t is 65, and 45 * 65 + 100 * 450 = 47925. The cast
	// keeps the low 16 bits, so sums from 65536 wrap.
	u16 scaled = (u16)(temp_weight * t + TQ7_CORNER_HUNDREDTHS * (u32)code);

	// Signed arithmetic lets a sum below the base give a negative corner. The example continues as
	// (47925 - 44000) / 15 = 261.
	return ((int32)scaled - base) / slope;
}

/* A value printed by the fixed-point service, past the sink: only after its label fits. */
static u32 tavsd_corner_hundredths_tq7(const TAVSD_SINK_S *sink, int32 value)
{
	// Without this check the number could be printed behind a label that was cut off.
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	return tavsd_float_value_str(value, TQ7_CORNER_HUNDREDTHS, 2,
				     sink->out_str, sink->str_len,
				     sink->str_offset);
}

/* " macroNN xx_p = P, xx_n = N, xx_c = C, temp = T\n" from the raw PMOS and NMOS codes; without a
 * sink the values still pass through the fixed-point service, which then prints nothing. A failed
 * print ends the line: a shorter piece after it could still fit and would be glued to the cut text. */
static u32 tavsd_corner_line_tq7(CTX_S *chip_info, const char *tag, u16 pmos,
				 u16 nmos, int32 temp, char *out_str,
				 u32 str_len, u32 *str_offset)
{
	// Each transistor type has its own temperature weight, base and slope; swapping the codes
	// would give plausible but wrong numbers.
	const int32 p = tavsd_corner_value_tq7(temp, pmos, 45, 44000, 15);
	const int32 n = tavsd_corner_value_tq7(temp, nmos, 40, 37800, 14);
	TAVSD_SINK_S sink;

	// The sink and the number printer work on the same buffer and offset, so each piece continues
	// where the last one ended.
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	tavsd_sink_printf(&sink, " macro%02u %s_p = ", chip_info->macro_id,
			  tag);
	if (tavsd_corner_hundredths_tq7(&sink, p) != 0) {
		return 1;
	}
	tavsd_sink_printf(&sink, ", %s_n = ", tag);
	if (tavsd_corner_hundredths_tq7(&sink, n) != 0) {
		return 1;
	}
	tavsd_sink_printf(&sink, ", %s_c = ", tag);
	// The combined corner is the mean of both: 261 and 342 give 301 after integer division.
	if (tavsd_corner_hundredths_tq7(&sink, (p + n) / 2) != 0) {
		return 1;
	}
	tavsd_sink_printf(&sink, ", temp = %d\n", temp);
	return tavsd_sink_overflow(&sink) ? 1 : 0;
}

/* The clock-slice and shared-sensor corners measure through different detectors and ADCs, so their
 * sequences only look alike. */
u32 tavsd_get_cs_mos_corner_sw_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
				   u32 *str_offset)
{
	// A copy, so that macro_id can be redirected for the temperature read without changing the
	// caller's context.
	CHIP_SERDES_INFO_ALL_S ss_ctx = *chip_info;
	TAVIX_ADC_PARA_S para = g_cs_corner_adc_para_tq7;
	u32 ss_macro_flag = 0;
	u32 follow_ss_macro_id = 0;
	int32 temp = 0;
	u16 pmos = 0;
	u16 nmos = 0;
	u32 ret;

	ret = tavsd_get_follow_ss_macro_id(chip_info, 255, &ss_macro_flag,
					   &follow_ss_macro_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_follow_ss_macro_id(chip_info, 255, &ss_macro_flag, &follow_ss_macro_id)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// A macro without the shared sensor takes its temperature from the macro it follows. The
	// transistor codes below are still measured on the caller's own macro.
	if (ss_macro_flag == 0) {
		ss_ctx.macro_id = follow_ss_macro_id;
	}
	ret = tavsd_get_temperature_tq7(&ss_ctx, &temp);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_temperature_tq7(&ss_chip_info, &temp)", ret);
		return SERDES_STEP(ret, 2);
	}
	// Stopped only after the temperature is read: on a macro that measures its own, stopping first
	// would make that read start a separate task.
	ret = tavsd_stop_dpm_fine_tune_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	// Connects the detector to the test bus and powers it; oscillator setting 2 then gives the
	// PMOS code.
	ret = tavsd_write_reg(chip_info, 0, CS_CSR29r, TQ7_CSATBTOPSELf, 6);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR35r,
			       TQ7_MOSDETCML2CMOSPWRDBf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR48r, TQ7_MOSDETOSCATBCTRLf,
			       2);
	ret |= tavsd_cs_get_adc_data(chip_info, &para, &pmos);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	// Only the oscillator setting changes for NMOS; routing and power stay as they are.
	ret = tavsd_write_reg(chip_info, 0, CS_CSR48r, TQ7_MOSDETOSCATBCTRLf,
			      1);
	ret |= tavsd_cs_get_adc_data(chip_info, &para, &nmos);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	// The routing, power and oscillator settings are cleared before the background loop gets the
	// clock slice back.
	ret = tavsd_write_reg(chip_info, 0, CS_CSR29r, TQ7_CSATBTOPSELf, 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR35r,
			       TQ7_MOSDETCML2CMOSPWRDBf, 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR48r, TQ7_MOSDETOSCATBCTRLf,
			       0);
	ret |= tavsd_restart_dpm_fine_tune_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	return tavsd_corner_line_tq7(chip_info, "cs", pmos, nmos, temp, out_str,
				     str_len, str_offset);
}

u32 tavsd_get_ss_mos_corner_sw_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
				   u32 *str_offset)
{
	TAVIX_ADC_PARA_S para = g_ss_corner_adc_para_tq7;
	int32 temp = 0;
	u16 pmos = 0;
	u16 nmos = 0;
	u32 ret;

	// The macro's own sensor is read directly, because the report calls this function only for
	// macros that have one.
	ret = tavsd_get_temperature_tq7(chip_info, &temp);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_get_temperature_tq7(chip_info, &temp)",
			       ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_stop_dpm_fine_tune_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Enables the detector and feeds ADC input 1 with the PMOS setting before the conversion.
	ret = tavsd_write_reg(chip_info, 0, CS_CSR41r, TQ7_MOSDETENf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR41r, TQ7_MOSDETMOSTYPESELf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR48r, TQ7_MOSDETVGSATBCTRLf,
			       2);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR39r, TQ7_SSADCINPUTSELf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_ss_get_adc_data(chip_info, &para, &pmos);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ss_get_adc_data(chip_info, &adc_para, &pmos_code)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	// Unlike in the clock-slice sequence, the ADC input has to move along with the detector
	// setting for NMOS.
	ret = tavsd_write_reg(chip_info, 0, CS_CSR48r, TQ7_MOSDETVGSATBCTRLf,
			      1);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR39r, TQ7_SSADCINPUTSELf, 2);
	ret |= tavsd_ss_get_adc_data(chip_info, &para, &nmos);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	// Switches the detector off and clears its selections before fine tuning restarts.
	ret = tavsd_write_reg(chip_info, 0, CS_CSR41r, TQ7_MOSDETENf, 0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR41r, TQ7_MOSDETMOSTYPESELf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR48r, TQ7_MOSDETVGSATBCTRLf,
			       0);
	ret |= tavsd_write_reg(chip_info, 0, CS_CSR39r, TQ7_SSADCINPUTSELf, 0);
	ret |= tavsd_restart_dpm_fine_tune_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	return tavsd_corner_line_tq7(chip_info, "ss", pmos, nmos, temp, out_str,
				     str_len, str_offset);
}

// Appends one macro's report: a power-down line, or one or two corner lines. Because it stops and
// restarts fine tuning through the corner functions, it is not a passive read.
u32 tavsd_get_dpm_info_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
			   u32 *str_offset)
{
	u32 pll1 = 0;
	u32 pll0 = 0;
	u32 ss_macro_flag = 0;
	u32 follow_ss_macro_id = 0;
	TAVSD_SINK_S sink;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, 0, CS_CSR17r, TQ7_PLL1PWRDBf, &pll1);
	ret |= tavsd_read_reg(chip_info, 0, CS_CSR8r, TQ7_PLL0PWRDBf, &pll0);
	// With both PLLs off the measurements are skipped. Return 1 here means that the line did not
	// fit; otherwise the result of the two register reads is passed on.
	if (pll0 == 0 && pll1 == 0) {
		tavsd_sink_init(&sink, out_str, str_len, str_offset);
		tavsd_sink_printf(&sink, " macro%02u is power down\n",
				  chip_info->macro_id);
		return tavsd_sink_overflow(&sink) ? 1 : ret;
	}
	ret = tavsd_get_cs_mos_corner_sw_tq7(chip_info, out_str, str_len,
					     str_offset);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_cs_mos_corner_sw_tq7(chip_info, out_str, str_len, str_offset)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_get_follow_ss_macro_id(chip_info, 255, &ss_macro_flag,
					   &follow_ss_macro_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_follow_ss_macro_id(chip_info, 255, &ss_macro_flag, &follow_ss_macro_id)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// A macro that follows another's sensor gets only the clock-slice line.
	if (ss_macro_flag != 0) {
		ret = tavsd_get_ss_mos_corner_sw_tq7(chip_info, out_str,
						     str_len, str_offset);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_ss_mos_corner_sw_tq7(chip_info, out_str, str_len, str_offset)",
				ret);
			return SERDES_STEP(ret, 3);
		}
	}
	return 0;
}
