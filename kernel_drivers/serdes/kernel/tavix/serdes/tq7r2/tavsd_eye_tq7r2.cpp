/* Receiver eye measurements of a 30G-class lane through its hardware eye monitor: the admission
 * check, the firmware preparation (DFE adaptation paused around a scan) and its counterpart, one
 * measurement, the four-point eye and the full sweeps as text or records. A failed measurement
 * leaves the monitor as it was set; TAP1 enable and polarity stay as the scans leave them. */
#include "tavsd_sink.h"
#include "tavsd_tq7r2.h"

// Verdict of tavsd_eye_mcu_cfg_tq7 on what its caller must do. RECOVER_DFE has to be passed on to
// the recover call after the scan, and CTLE_RET_ZERO means no scan is run and the answer is zeros.
typedef enum {
	TQ7_FUNC_ATC_DO_NOTHING = 0,
	TQ7_FUNC_ATC_RECOVER_DFE = 1,
	TQ7_FUNC_ATC_ERR_RET = 2,
	TQ7_FUNC_ATC_CTLE_RET_ZERO = 3
} TAVIX_TQ7_FUNC_ATC_E;

// Values of the receiver's rate mode field. Half rate limits the usable channels, and modes above
// TQ7_RATE_EIGHTH are refused by the scans.
#define TQ7_RATE_HALF 1U
#define TQ7_RATE_EIGHTH 3U
// Scan modes 1 and 3 are handled as vertical, with results in voltage steps. Other modes are
// handled as horizontal.
#define TQ7_EYE_MODE_VER_INNER 1U
#define TQ7_EYE_MODE_VER_OUTER 3U
#define TQ7_EYE_FOUR_POINT_WIN 15U
// The full sweep repeats for windows 5, 10, 15, 20, 25 and 30.
#define TQ7_EYE_WIN_STEP 5U
#define TQ7_EYE_WIN_LAST 30U
// Horizontal sweeps cover voltage offsets -159 to 159, which is 319 points per window.
#define TQ7_EYE_HOR_SPAN 159
#define TQ7_EYE_SWEEP_MIN (-256)
#define TQ7_EYE_SWEEP_MAX 255

/* Monitor channel of the four-point eye by rate mode. */
static const u32 g_four_point_chnl_tq7[5] = { 0, 3, 1, 1, 1 };

// Reads the low nine bits as two's complement: 0x0FF gives 255, 0x100 gives -256 and 0x1FF gives
// -1. Higher bits are dropped first.
static int32 tavsd_signed9_tq7(u32 v)
{
	v &= 0x1FFU;
	return (v & 0x100U) ? (int32)v - 512 : (int32)v;
}

static int32 tavsd_eye_max_tq7(int32 a, int32 b)
{
	return (a > b) ? a : b;
}
static int32 tavsd_eye_min_tq7(int32 a, int32 b)
{
	return (a < b) ? a : b;
}

static bool tavsd_eye_vertical_tq7(u32 scan_mode)
{
	return scan_mode == TQ7_EYE_MODE_VER_INNER ||
	       scan_mode == TQ7_EYE_MODE_VER_OUTER;
}

// Refuses a scan that could not give a result: no data rate, receiver powered down or receiver in
// reset. Refusals return 1, 3 or 5 as they are, while failed register reads carry step 2 or 4. The
// rate is tested for 0 and not used otherwise.
u32 tavsd_eye_rx_power_reset_check_tq7(CTX_S *chip_info, u32 ds_id,
				       u32 data_rate_k)
{
	u32 value = 0;
	u32 ret;

	if (data_rate_k == 0) {
		osal_printf(
			"\nchip_id%u macro %u ds %u please enter data rate(khz)",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 1;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR48r, TQ7_RXEDGPWRDBf,
			     &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_RX_CSR48r, TQ7_RXEDGPWRDBf, &value)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	if (value == 0) {
		osal_printf(
			"\nchip_id%u macro %u ds %u can not get eye OR run adapt when rx power down",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 3;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXRSTBf,
			     &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXRSTBf, &value)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	// The reset field is active low, so 0 means the receiver is held in reset.
	if (value == 0) {
		osal_printf(
			"\nchip_id%u macro %u ds %u can not get eye OR run adapt when rx reset",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 5;
	}
	return 0;
}

/* Pauses the lane's DFE adaptation when it runs; a CTLE adaptation still running makes the scan
 * answer zeros. */
u32 tavsd_eye_mcu_cfg_tq7(CTX_S *chip_info, u32 ds_id, u32 *follow_up)
{
	// Starts as SERDES_RESET and is replaced by the state read below.
	SERDES_RESET_TYPE_E mcu = SERDES_RESET;
	u32 value = 0;
	u32 ctle_done = 0;
	u32 ret;

	*follow_up = TQ7_FUNC_ATC_DO_NOTHING;
	ret = tavsd_lane_power_guard_tq7(chip_info, ds_id, "act");
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_get_mcu_reset_tq7(chip_info, &mcu);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_get_mcu_reset_tq7(chip_info, &mcu)", ret);
		return SERDES_STEP(ret, 5);
	}
	// With the MCU in reset no firmware adapts the lane, so there is nothing to pause and the scan
	// may go ahead.
	if (mcu == SERDES_RESET) {
		return 0;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r,
			     TQ7_DS_SOFT_RESET_APIf, &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_SOFT_RESET_APIf, &value)",
			ret);
		return SERDES_STEP(ret, 6);
	}
	// The lane's soft reset is already requested. Once its status confirms it, the scan can run
	// without a pause or a later recovery.
	if (value == 1) {
		ret = tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r,
					   TQ7_DS_SOFT_RESET_STATUS_APIf, 1,
					   LOOP_CNT_1K, TIMEOUT_10US);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_wait_reg_value(chip_info, ds_id, DSAPI_CSR14r, TQ7_DS_SOFT_RESET_STATUS_APIf, 1, "
				"LOOP_CNT_1K, TIMEOUT_10US)",
				ret);
			return SERDES_STEP(ret, 7);
		}
		return 0;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_CTLE_EN_APIf,
			     &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_CTLE_EN_APIf, &value)",
			ret);
		return SERDES_STEP(ret, 8);
	}
	if (value == 1) {
		ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR14r,
				     TQ7_CTLE_DONE_STATUS_APIf, &ctle_done);
		// A failed read is not reported here. ret keeps the error and is joined with the DFE read
		// below, where it comes back as step 10.
		if (ret == 0 && ctle_done == 0) {
			*follow_up = TQ7_FUNC_ATC_CTLE_RET_ZERO;
			osal_printf(
				"\nchip_id%u macro_id%u ds_id%u, eye scan ret 0 as ctle!",
				chip_info->chip_id, chip_info->macro_id, ds_id);
			return 0;
		}
	}
	// value still holds the CTLE enable, so it is cleared to keep a failed read from passing it
	// off as the DFE state.
	value = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf,
			      &value);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 10);
	}
	if (value == 0) {
		return 0;
	}
	*follow_up = TQ7_FUNC_ATC_RECOVER_DFE;
	ret = tavsd_pause_dfe_tq7(chip_info, ds_id);
	if (ret != 0) {
		return ret;
	}
	// The monitor may still be busy with a scan begun earlier. Its start bit must read 0 before
	// new settings are written.
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR17r,
				   TQ7_EYESCANSTARTf, 0, LOOP_CNT_1K,
				   TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR17r, TQ7_EYESCANSTARTf, 0, LOOP_CNT_1K, "
			"TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, 13);
	}
	return 0;
}

/* Run after a scan whatever its outcome: the DFE adaptation back on; a failure joins the scan's. */
u32 tavsd_eye_mcu_cfg_recover_tq7(CTX_S *chip_info, u32 ds_id, u32 follow_up,
				  u32 scan_ret)
{
	u32 ret;

	if (follow_up != TQ7_FUNC_ATC_RECOVER_DFE) {
		return scan_ret;
	}
	// Writing 1 restores the old state, because RECOVER_DFE is set only after this enable was read
	// as non-zero.
	ret = tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf,
			      1);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf, para_save)",
			ret);
		return scan_ret | SERDES_STEP(ret, 1);
	}
	return scan_ret;
}

// Switches both monitor power fields to the same value, then waits for the power sequence. The
// done flag is expected to be 1 after switching off as well as after switching on.
static u32 tavsd_eye_monitor_power_tq7(CTX_S *chip_info, u32 ds_id, u32 on)
{
	u32 ret = 0;

	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR17r, TQ7_EYEMONPWRDBf,
			       on);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR48r, TQ7_RXMONPWRDBf,
			       on);
	ret |= tavsd_wait_reg_value(chip_info, ds_id, DSCLK_CSR0r,
				    TQ7_DSPWRSQDONEf, 1, LOOP_CNT_50,
				    TIMEOUT_2US);
	return ret;
}

// Takes one measurement at a phase and voltage offset and returns its two edges: voltages relative
// to the centre for vertical modes, the signed raw results otherwise. Both outputs are zeroed
// first, so an early error leaves zeros. The lane's adaptation should already be paused by
// tavsd_eye_mcu_cfg_tq7.
u32 tavsd_eye_scan_phase_tq7(CTX_S *chip_info, u32 ds_id, u32 scan_mode,
			     u32 eye_scan_win, int32 phase, int32 vol_ofst,
			     u32 chnl_sel, int32 *eye_cor0, int32 *eye_cor1)
{
	u32 rate = 0;
	u32 spare = 0;
	u32 r0 = 0;
	u32 r1 = 0;
	int32 middle;
	int32 v0;
	int32 v1;
	u32 wait_ret;
	u32 ret = 0;

	*eye_cor0 = 0;
	*eye_cor1 = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXRATEMODEf,
			      &rate);
	// At half rate channels 0 and 2 cannot be measured, so the caller has to choose another one.
	if (rate == TQ7_RATE_HALF && (chnl_sel == 0 || chnl_sel == 2)) {
		osal_printf(
			"\n ERROR: I/Ib cahnnel is not support in half rate mode!");
		return 1;
	}
	if (rate > TQ7_RATE_EIGHTH) {
		osal_printf(
			"\n ERROR: Eye check is not support in hex rate mode!");
		return 1;
	}
	// Modes 2 and 3 are measured on channel 1, and the caller's choice is overridden.
	if (rate > TQ7_RATE_HALF) {
		chnl_sel = 1;
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RXEXT_CSR46r, TQ7_DSSPARE3f,
			      &spare);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// The lane's voltage centre, kept as a signed nine-bit value in the spare register. Offsets
	// are written, and vertical results read, relative to it.
	middle = tavsd_signed9_tq7(spare);
	// The monitor is powered before its settings are written.
	ret = tavsd_eye_monitor_power_tq7(chip_info, ds_id, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR17r,
			       TQ7_EYESCANWINSELf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR17r, TQ7_EYESCANMODEf,
			       scan_mode);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR17r, TQ7_EYESCANWINf,
			       eye_scan_win);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR18r, TQ7_MPHSOFSTf,
			       (u32)phase & 0x1FFU);
	// The register counts downwards from the centre and holds nine bits. With a centre of 10 and
	// an offset of 30 the value is -20, written as 492.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR22r, TQ7_MVOLOFSTf,
			       (u32)(middle - vol_ofst) & 0x1FFU);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR27r, TQ7_EMTASKAVRGf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR19r, TQ7_MONSLCSELf,
			       chnl_sel);
	// Coarse alignment is on only while the monitor gets ready. It is switched off again below,
	// before the scan starts.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR58r,
			       TQ7_MCOARSEALIGNENf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR17r, TQ7_EMREADYf,
				   1, LOOP_CNT_1K, TIMEOUT_10US);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR17r, TQ7_EMREADYf, 1, LOOP_CNT_1K, "
			"TIMEOUT_10US)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR58r,
			      TQ7_MCOARSEALIGNENf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR17r,
			       TQ7_EYESCANSTARTf, 1);
	// The start bit reads 0 again when the scan is over. The wait has its own variable, so that a
	// failed write before it is still in ret when the results are judged.
	wait_ret = tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR17r,
					TQ7_EYESCANSTARTf, 0, LOOP_CNT_2K,
					TIMEOUT_1MS);
	if (wait_ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_RX_CSR17r, TQ7_EYESCANSTARTf, 0, LOOP_CNT_2K, "
			"TIMEOUT_1MS)",
			wait_ret);
		return SERDES_STEP(wait_ret, 7);
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR23r, TQ7_EMRESULT0f,
			      &r0);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR24r, TQ7_EMRESULT1f,
			      &r1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 8);
	}
	v0 = tavsd_signed9_tq7(r0);
	v1 = tavsd_signed9_tq7(r1);
	*eye_cor0 = v0;
	*eye_cor1 = v1;
	if (tavsd_eye_vertical_tq7(scan_mode)) {
		// This raw pair is treated as a closed eye and answered with 0 and 0. With a centre of 10,
		// the conversion below would turn it into 10 and 11.
		if (v1 == 0 && v0 == -1) {
			*eye_cor0 = 0;
			*eye_cor1 = 0;
		} else {
			*eye_cor0 = middle - v1;
			*eye_cor1 = middle - v0;
		}
	}
	// Reached by successful measurements only. The outputs are already filled in, so a failure
	// here returns step 9 with the values present.
	ret = tavsd_eye_monitor_power_tq7(chip_info, ds_id, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 9);
	}
	return 0;
}

/* t, the DFE tap 1 centre, and x, the eye reference offset in DSSPARE2 15:8, both sign-magnitude. */
static u32 tavsd_eye_tap_ref_tq7(CTX_S *chip_info, u32 ds_id, int32 *t,
				 int32 *x)
{
	u32 spare = 0;
	u32 ret;

	*t = 0;
	ret = tavsd_read_reg_with_sign(chip_info, ds_id, DS_RX_CSR51r,
				       TQ7_DFEFXTAP1CENf, t);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RXEXT_CSR45r, TQ7_DSSPARE2f,
			      &spare);
	*x = tavsd_abs_unsigned_to_signed((spare >> 8) & 0xFFU, 8);
	return ret;
}

// Measures the eye with TAP1 polarity 1 and then 0, one vertical and one horizontal scan each, and
// keeps the part open in both. Window 15 and phase 0 are used throughout.
static u32 tavsd_eye_online_scan_process_tq7(CTX_S *chip_info, u32 ds_id,
					     TAVIX_EYE_RESULT_S *rslt)
{
	int32 a0, a1, h0, h1, b0, b1, g0, g1;
	int32 t = 0;
	int32 x = 0;
	int32 d;
	u32 chnl;
	u32 rate = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXRATEMODEf,
			     &rate);
	// Must come before the channel lookup, since it bounds the index.
	if (rate > TQ7_RATE_EIGHTH) {
		osal_printf("Illegal ratemode\n");
		return 1;
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// Half rate maps to channel 3, because the scan refuses channels 0 and 2 in that mode.
	chnl = g_four_point_chnl_tq7[rate];
	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_TAP1ENf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_TAP1POLf, 1);
	ret |= tavsd_eye_tap_ref_tq7(chip_info, ds_id, &t, &x);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Voltage distance from the tap 1 centre to the reference. The scans use +d with polarity 1
	// and -d with polarity 0.
	d = x - t;
	ret = tavsd_eye_scan_phase_tq7(chip_info, ds_id, 1,
				       TQ7_EYE_FOUR_POINT_WIN, 0, d, chnl, &a0,
				       &a1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_eye_scan_phase_tq7(chip_info, ds_id, 0,
				       TQ7_EYE_FOUR_POINT_WIN, 0, d, chnl, &h0,
				       &h1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_TAP1POLf, 0);
	ret |= tavsd_eye_scan_phase_tq7(chip_info, ds_id, 1,
					TQ7_EYE_FOUR_POINT_WIN, 0, -d, chnl,
					&b0, &b1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	ret = tavsd_eye_scan_phase_tq7(chip_info, ds_id, 0,
				       TQ7_EYE_FOUR_POINT_WIN, 0, -d, chnl, &g0,
				       &g1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	// A caller may pass NULL. The scans still run and their status is returned, without results.
	if (rslt != NULL) {
		// Removes each scan's offset, then keeps the tighter edge. With d = 10, a0 = -30 and b0 =
		// -45 the candidates are -40 and -35, so iVn is -35. With a1 = 55 and b1 = 30 they are 45
		// and 40, so iVp is 40.
		rslt->iVn = tavsd_eye_max_tq7(a0 - d, b0 + d);
		rslt->iVp = tavsd_eye_min_tq7(a1 - d, b1 + d);
		// The horizontal edges need no correction, as d is a voltage offset. The larger lower edge
		// and the smaller upper edge bound the common opening.
		rslt->iPn = tavsd_eye_max_tq7(h0, g0);
		rslt->iPp = tavsd_eye_min_tq7(h1, g1);
	}
	return 0;
}

/* chnl_sel is accepted and not used: the channel follows the rate mode. */
u32 tavsd_eye_online_scan_tq7(CTX_S *chip_info, u32 ds_id,
			      TAVIX_EYE_RESULT_S *rslt, u32 data_rate_k,
			      u32 chnl_sel)
{
	u32 follow_up = TQ7_FUNC_ATC_DO_NOTHING;
	u32 ret = 0;

	(void)chnl_sel;
	if (data_rate_k == 0) {
		osal_printf(" please enter data rate(khz)\n");
		return 1;
	}
	// The monitor's task fields are cleared before the firmware preparation. The full sweep clears
	// them too, but after its preparation.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR25r, TQ7_EMTASKCTRLf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR25r, TQ7_EYEMONTASKf,
			       0);
	ret |= tavsd_eye_mcu_cfg_tq7(chip_info, ds_id, &follow_up);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// CTLE adaptation is still running, so the four points are zero and the call succeeds. The
	// return value alone does not tell this from a measured eye.
	if (follow_up == TQ7_FUNC_ATC_CTLE_RET_ZERO) {
		if (rslt != NULL) {
			rslt->iVn = 0;
			rslt->iVp = 0;
			rslt->iPn = 0;
			rslt->iPp = 0;
		}
		return 0;
	}
	ret = tavsd_eye_online_scan_process_tq7(chip_info, ds_id, rslt);
	// Called even when the scan failed, since the DFE adaptation may be paused. The scan's status
	// goes in and comes back, joined with a recovery failure.
	ret = tavsd_eye_mcu_cfg_recover_tq7(chip_info, ds_id, follow_up, ret);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

/* Where a full sweep's points go: text lines or records. */
typedef struct {
	// Text destination, used when eye_data is NULL.
	char *out_str;
	u32 str_len;
	u32 *str_offset;
	// A non-NULL pointer selects records, and the three text fields are then not used.
	TAVIX_FULL_EYE_POINT_S *eye_data;
	u32 buf_len;
	// Count of records stored, owned by the caller and also the index of the next free slot.
	u32 *valid_len;
} TQ7_EYE_SINK_S;

/* A running middle: the two edges summed to 16 bits, halved toward zero. */
static int32 tavsd_eye_middle_tq7(int32 c0, int32 c1)
{
	// Edges -45 and 20 sum to -25 and give -12. The sweep uses this as the voltage offset of the
	// next phase.
	return (int32)(s16)(c0 + c1) / 2;
}

// Emits one sweep point as a record or a text line. A non-zero return ends the sweep: 8 for a full
// record array, 1 for a text overflow.
static u32 tavsd_eye_point_out_tq7(const TQ7_EYE_SINK_S *sink,
				   const TAVIX_FULL_EYE_POINT_S *p)
{
	TAVSD_SINK_S text;

	if (sink->eye_data != NULL) {
		/* Checked before every store, so a full array is never written past. */
		if (*sink->valid_len >= sink->buf_len) {
			return 8;
		}
		sink->eye_data[*sink->valid_len] = *p;
		*sink->valid_len += 1;
		// Reports full right after filling the last slot. With buf_len 3 and two records present,
		// the third is stored and 8 is returned, so an exact fit also ends with 8.
		return (*sink->valid_len >= sink->buf_len) ? 8 : 0;
	}
	tavsd_sink_init(&text, sink->out_str, sink->str_len, sink->str_offset);
	tavsd_sink_printf(&text, "%d,%d,%u,%d,%d\n", (int)p->scan_mode,
			  p->phase, p->scan_win, p->eye_cor0, p->eye_cor1);
	return tavsd_sink_overflow(&text) ? 1 : 0;
}

/* The sweep's phase (vertical) or voltage offset (horizontal) for counter i; false to skip i. */
static bool tavsd_eye_sweep_pos_tq7(bool vertical, int32 limit, int32 i,
				    int32 *pos)
{
	// The counter is the voltage offset itself. Values beyond the span are skipped.
	if (!vertical) {
		*pos = i;
		return i >= -TQ7_EYE_HOR_SPAN && i <= TQ7_EYE_HOR_SPAN;
	}
	// The first half runs outwards from the centre. With limit 32, i = -32 gives phase 0, -31
	// gives -1 and 0 gives -32. Phases 1 to 32 follow, so each half can track the eye's middle
	// from its start.
	if (i >= -limit && i <= 0) {
		*pos = -limit - i;
		return true;
	}
	*pos = i;
	return i >= 1 && i <= limit;
}

// Measures one sweep point. tap1_type 0 scans with polarity 0, type 2 scans with both polarities
// and combines them, and another value scans with polarity 1. m1 and m2 carry the middle of each
// polarity's last eye to the next point.
static u32 tavsd_eye_sweep_point_tq7(CTX_S *chip_info, u32 ds_id,
				     const TAVIX_EYE_MODE_SEL_S *sel, u32 win,
				     int32 pos, int32 *m1, int32 *m2,
				     TAVIX_FULL_EYE_POINT_S *p)
{
	bool vertical = tavsd_eye_vertical_tq7((u32)sel->scan_mode);
	u32 tap1_type = sel->eye_mode.tap1_type;
	int32 phase = vertical ? pos : 0;
	int32 t = 0;
	int32 x = 0;
	int32 s;
	int32 start;
	int32 c0 = 0;
	int32 c1 = 0;
	int32 e0 = 0;
	int32 e1 = 0;
	u32 ret = 0;

	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_TAP1ENf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_TAP1POLf,
			       (tap1_type != 0) ? 1 : 0);
	ret |= tavsd_eye_tap_ref_tq7(chip_info, ds_id, &t, &x);
	s = t + x;
	start = (tap1_type != 0) ? -s : s;
	// A vertical scan aims at the middle found at the previous phase. Phases 0 and 1 begin a half
	// and use the computed start, because at phase 1 the last middle belongs to the far end of the
	// other half.
	ret |= tavsd_eye_scan_phase_tq7(
		chip_info, ds_id, (u32)sel->scan_mode, win, phase,
		!vertical ? pos : ((pos == 0 || pos == 1) ? start : *m1),
		sel->eye_mode.chnl_sel, &c0, &c1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	*m1 = tavsd_eye_middle_tq7(c0, c1);
	if (tap1_type == 2) {
		ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
				      TQ7_TAP1POLf, 0);
		// The second polarity starts from s where the first started from -s, and follows its own
		// middle in m2.
		ret |= tavsd_eye_scan_phase_tq7(
			chip_info, ds_id, (u32)sel->scan_mode, win, phase,
			!vertical ? pos : ((pos == 0 || pos == 1) ? s : *m2),
			sel->eye_mode.chnl_sel, &e0, &e1);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 6);
		}
		*m2 = tavsd_eye_middle_tq7(e0, e1);
		// Brings both eyes to a common centre and keeps their overlap. With s = 8, c0 = -40 and e0
		// = -20 become -32 and -28, giving -28, while c1 = 24 and e1 = 44 become 32 and 36, giving
		// 32.
		c0 = tavsd_eye_max_tq7(c0 + s, e0 - s);
		c1 = tavsd_eye_min_tq7(c1 + s, e1 - s);
		// TAP1 is switched off after a combined point. The next point turns it on again before
		// scanning.
		ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r,
				      TQ7_TAP1ENf, 0);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 6);
		}
	}
	// The output holds 0 for mode 1 and 1 for other modes, not the scan mode itself.
	p->scan_mode = ((u32)sel->scan_mode == TQ7_EYE_MODE_VER_INNER) ? 0 : 1;
	// A phase in vertical sweeps, a voltage offset in horizontal ones.
	p->phase = pos;
	p->scan_win = win;
	p->eye_cor0 = c0;
	p->eye_cor1 = c1;
	return 0;
}

static u32 tavsd_eye_scan_full_process_tq7(CTX_S *chip_info, u32 ds_id,
					   const TAVIX_EYE_MODE_SEL_S *sel,
					   const TQ7_EYE_SINK_S *sink)
{
	bool vertical = tavsd_eye_vertical_tq7((u32)sel->scan_mode);
	TAVIX_FULL_EYE_POINT_S p;
	u32 rate = 0;
	int32 limit;
	// Declared outside the loops, because each vertical point needs the middle left by the one
	// before it.
	int32 m1 = 0;
	int32 m2 = 0;
	int32 pos;
	int32 i;
	u32 win;
	u32 ret = 0;

	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR25r, TQ7_EMTASKCTRLf,
			       0);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR25r, TQ7_EYEMONTASKf,
			       0);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXRATEMODEf,
			      &rate);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// The phase range doubles with each rate mode: 16, 32, 64 and 128 for modes 0 to 3. The mask
	// bounds the shift. A half-rate vertical sweep has 65 phases per window, 390 points over the
	// six windows.
	limit = (int32)(16U << (rate & 7U));
	for (win = TQ7_EYE_WIN_STEP; win <= TQ7_EYE_WIN_LAST;
	     win += TQ7_EYE_WIN_STEP) {
		for (i = TQ7_EYE_SWEEP_MIN; i <= TQ7_EYE_SWEEP_MAX; i++) {
			if (!tavsd_eye_sweep_pos_tq7(vertical, limit, i,
						     &pos)) {
				continue;
			}
			ret = tavsd_eye_sweep_point_tq7(chip_info, ds_id, sel,
							win, pos, &m1, &m2, &p);
			// The first failure ends the sweep. Points already written stay in the caller's
			// buffer.
			if (ret != 0) {
				return ret;
			}
			ret = tavsd_eye_point_out_tq7(sink, &p);
			if (ret != 0) {
				return ret;
			}
		}
	}
	return 0;
}

/* Admission, firmware preparation, the sweep and the firmware counterpart, for both forms. */
static u32 tavsd_eye_scan_full_run_tq7(CTX_S *chip_info, u32 ds_id,
				       const TAVIX_EYE_MODE_SEL_S *sel,
				       const TQ7_EYE_SINK_S *sink)
{
	u32 follow_up = TQ7_FUNC_ATC_DO_NOTHING;
	TAVSD_SINK_S text;
	u32 ret;

	ret = tavsd_eye_rx_power_reset_check_tq7(chip_info, ds_id,
						 sel->data_rate_k);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_eye_rx_power_reset_check_tq7(chip_info, ds_id, eye_cfg->data_rate_k)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_eye_mcu_cfg_tq7(chip_info, ds_id, &follow_up);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_eye_mcu_cfg_tq7(chip_info, ds_id, &follow_up)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// No sweep is run while CTLE adapts. The record form reports success with a count of 0, and
	// the text form writes a notice in place of points.
	if (follow_up == TQ7_FUNC_ATC_CTLE_RET_ZERO) {
		if (sink->eye_data != NULL) {
			*sink->valid_len = 0;
			return 0;
		}
		tavsd_sink_init(&text, sink->out_str, sink->str_len,
				sink->str_offset);
		tavsd_sink_printf(
			&text,
			"\nchip_id%u macro_id%u ds_id%u, eye scan ret 0 as ctle!",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return tavsd_sink_overflow(&text) ? 1 : 0;
	}
	ret = tavsd_eye_scan_full_process_tq7(chip_info, ds_id, sel, sink);
	// The sweep's status passes through here so that the DFE enable is restored after a failure or
	// a full buffer as well.
	ret = tavsd_eye_mcu_cfg_recover_tq7(chip_info, ds_id, follow_up, ret);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

u32 tavsd_eye_scan_full_tq7(CTX_S *chip_info, u32 ds_id,
			    TAVIX_EYE_MODE_SEL_S *eye_cfg, char *out_str,
			    u32 str_len, u32 *str_offset)
{
	// The NULL eye_data selects text output, and the record fields stay unused.
	TQ7_EYE_SINK_S sink = { out_str, str_len, str_offset, NULL, 0, NULL };

	return tavsd_eye_scan_full_run_tq7(chip_info, ds_id, eye_cfg, &sink);
}

/* Records appended from index *valid_len; an array already full is answered before any access. */
u32 tavsd_eye_scan_full_data_tq7(CTX_S *chip_info, u32 ds_id,
				 TAVIX_EYE_MODE_SEL_S *eye_cfg,
				 TAVIX_FULL_EYE_POINT_S *eye_data, u32 buf_len,
				 u32 *valid_len)
{
	TQ7_EYE_SINK_S sink = { NULL, 0, NULL, eye_data, buf_len, valid_len };

	if (*valid_len >= buf_len) {
		// The same code the run gives when the array fills during the sweep (8, then step 4), so a
		// caller can test for one value.
		return SERDES_STEP(8, 4);
	}
	return tavsd_eye_scan_full_run_tq7(chip_info, ds_id, eye_cfg, &sink);
}
