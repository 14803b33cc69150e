/* The full eye scan: for six windows, a vertical sweep up and down the phases, three measurements
 * per phase with the voltage centre carried on, each point out as text or into an array. Phases
 * outside the 8-bit offset are not measured (they would wrap). */
#include "tavsd_sink.h"
#include "tavsd_tq5r2.h"

// Scans the eye of one lane and hands the averaged corners of each phase to one of two outputs.
// The two public calls only build a sink and enter a common path: check the receiver, pause
// adaptation, scan, then restore. Within a window the sweeps run outwards from phase 0, and the
// voltage centre found at one point is the starting offset of the next. The count in the sink
// belongs to the caller and is shared by all exports of a scan.
#define TQ5_EYE_PASSES 3
#define TQ5_EYE_PHASE_MAX 127
#define TQ5_EYE_PHASE_MIN (-128)
#define TQ5_EYE_NO_SINK 21U
#define TQ5_EYE_SCAN_VER 1U
#define TQ5_EYE_SCAN_OUTER_VER 3U

static const u32 g_tq5_eye_windows[] = { 5, 7, 9, 11, 13, 15 };

// A non-null out_str selects text output, and the points array is then not looked at; count is
// required in both cases.
typedef struct {
	char *out_str;
	u32 str_len;
	TAVIX_FULL_EYE_POINT_S *points;
	u32 points_len;
	u32 *count; /* the text offset, or the number of points */
} TQ5_EYE_SINK_S;

/* A point stored only while the array has room; filling its last entry is a failure too. */
static u32 tavsd_eye_scan_data_export(const TAVIX_FULL_EYE_POINT_S *point,
				      TQ5_EYE_SINK_S *sink)
{
	TAVSD_SINK_S text;

	if (sink->out_str != NULL) {
		tavsd_sink_init(&text, sink->out_str, sink->str_len,
				sink->count);
		tavsd_sink_printf(&text, "%u,%d,%u,%d,%d\n", point->scan_mode,
				  point->phase, point->scan_win,
				  point->eye_cor0, point->eye_cor1);
		return tavsd_sink_overflow(&text) ? 1 : 0;
	}
	// With points_len 10 and a count of 0, nine points return 0, and the tenth is stored but
	// returns 2, which ends the scan. The array thus needs one entry more than the scan yields:
	// rate mode 0 gives 6 windows of 33 + 33 points, 396 in all, so 397 entries.
	if (*sink->count >= sink->points_len) {
		return 2;
	}
	sink->points[*sink->count] = *point;
	(*sink->count)++;
	return (*sink->count >= sink->points_len) ? 2U : 0U;
}

/* Three measurements at one phase; the voltage centre moves to each measurement's middle. */
static u32 tavsd_eye_point_tq5r2(CTX_S *chip_info, u32 ds_id, u32 scan_mode,
				 u32 win, int32 phase, int32 *voltage,
				 TAVIX_FULL_EYE_POINT_S *point)
{
	int32 sum0 = 0;
	int32 sum1 = 0;
	int32 cor0 = 0;
	int32 cor1 = 0;
	u32 ret;
	int i;

	// Corners of -40 and 44 move the centre to 2 for the next pass, and the last centre goes on to
	// the next phase. The averages truncate towards zero: a sum of -100 gives -33.
	for (i = 0; i < TQ5_EYE_PASSES; i++) {
		ret = tavsd_eye_scan_phase_tq5r2(chip_info, ds_id, scan_mode,
						 win, phase, *voltage, &cor0,
						 &cor1);
		if (ret != 0) {
			return ret;
		}
		sum0 += cor0;
		sum1 += cor1;
		*voltage = (cor0 + cor1) / 2;
	}
	point->phase = phase;
	point->scan_win = win;
	point->eye_cor0 = sum0 / TQ5_EYE_PASSES;
	point->eye_cor1 = sum1 / TQ5_EYE_PASSES;
	return 0;
}

// Walks from 0 to end inclusive, with the sign of end as direction: 32 yields 33 points and -32
// another 33, so both sweeps report phase 0. A failed measurement returns under step and a failed
// export under step + 1, which is why the callers pass 4 and 6.
static u32 tavsd_eye_sweep_tq5r2(CTX_S *chip_info, u32 ds_id, u32 scan_mode,
				 u32 win, int32 end, int32 *voltage,
				 TAVIX_FULL_EYE_POINT_S *point,
				 TQ5_EYE_SINK_S *sink, u32 step)
{
	int32 dir = (end >= 0) ? 1 : -1;
	int32 phase;
	u32 ret;

	for (phase = 0; phase != end + dir; phase += dir) {
		ret = tavsd_eye_point_tq5r2(chip_info, ds_id, scan_mode, win,
					    phase, voltage, point);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, step);
		}
		if ((sink->out_str == NULL && sink->points == NULL) ||
		    sink->count == NULL) {
			return TQ5_EYE_NO_SINK;
		}
		ret = tavsd_eye_scan_data_export(point, sink);
		if (ret != 0) {
			return SERDES_STEP(ret, step + 1);
		}
	}
	return 0;
}

static u32 tavsd_eye_scan_full_process_tq5r2(CTX_S *chip_info, u32 ds_id,
					     u32 scan_mode,
					     TQ5_EYE_SINK_S *sink)
{
	TAVIX_FULL_EYE_POINT_S point = { 0, 0, 0, 0, 0 };
	int32 cor0 = 0;
	int32 cor1 = 0;
	int32 voltage;
	int32 limit;
	u32 rate_mode = 0;
	u32 ret;
	u32 w;

	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR61r,
				     TQ5_REMOTETXf, 0);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_RXRATEMODEf,
			      &rate_mode);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// Rate modes 0 to 3 give 32, 64, 128 and 256 phases each way, and the mask keeps the shift in
	// that range. The sweeps clamp 128 to 127 upwards, while -128 still fits downwards.
	limit = (int32)(32U << (rate_mode & 3U));
	point.scan_mode = (scan_mode == TQ5_EYE_SCAN_VER) ? 0U : 1U;
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR15r,
				     TQ5_EYEMONPWRDBf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	for (w = 0; w < ARRAY_SIZE(g_tq5_eye_windows); w++) {
		u32 win = g_tq5_eye_windows[w];

		// A trial measurement at the centre shows whether the monitor answers with this window;
		// its corners are not used.
		if (tavsd_eye_scan_phase_tq5r2(chip_info, ds_id, scan_mode, win,
					       0, 0, &cor0, &cor1) != 0) {
			osal_printf(
				"\nChip %u Macro %u Ds %u eyescan failed!\n",
				chip_info->chip_id, chip_info->macro_id, ds_id);
			return 3;
		}
		if (scan_mode != TQ5_EYE_SCAN_VER &&
		    scan_mode != TQ5_EYE_SCAN_OUTER_VER) {
			osal_printf(
				"\nChip %u Macro %u Ds %u eyescan failed!, Only support Vertical Scan\n",
				chip_info->chip_id, chip_info->macro_id, ds_id);
			return 4;
		}
		(void)tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR26r,
					     TQ5_TAPXENf, 0);
		// Each window starts again from centre 0, but the downward sweep goes on with the centre
		// that the upward one left.
		voltage = 0;
		ret = tavsd_eye_sweep_tq5r2(
			chip_info, ds_id, scan_mode, win,
			(limit > TQ5_EYE_PHASE_MAX) ? TQ5_EYE_PHASE_MAX : limit,
			&voltage, &point, sink, 4);
		if (ret != 0) {
			return ret;
		}
		ret = tavsd_eye_sweep_tq5r2(chip_info, ds_id, scan_mode, win,
					    (-limit < TQ5_EYE_PHASE_MIN) ?
						    TQ5_EYE_PHASE_MIN :
						    -limit,
					    &voltage, &point, sink, 6);
		if (ret != 0) {
			return ret;
		}
	}
	return 0;
}

static u32 tavsd_eye_scan_full_com_tq5r2(CTX_S *chip_info, u32 ds_id,
					 TAVIX_EYE_MODE_SEL_S *eye_cfg,
					 TQ5_EYE_SINK_S *sink)
{
	u32 para_save = 0;
	u32 scan;
	u32 ret;

	ret = tavsd_eye_pre_check_tq5r2(chip_info, ds_id, eye_cfg->data_rate_k);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_eye_pre_check_tq5r2(chip_info, ds_id, eye_cfg->data_rate_k)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_eye_mcu_cfg_tq5r2(chip_info, ds_id, &para_save);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_eye_mcu_cfg_tq5r2(chip_info, ds_id, &para_save)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// The result is kept rather than returned here, so that adaptation is restored after a failed
	// scan too.
	scan = tavsd_eye_scan_full_process_tq5r2(chip_info, ds_id,
						 (u32)eye_cfg->scan_mode, sink);
	return tavsd_eye_scan_end_tq5r2(
		chip_info, ds_id, para_save, __func__, scan,
		"tavsd_eye_scan_full_process_tq5r2(chip_info, ds_id, scan_mode, sink)",
		4);
}

u32 tavsd_eye_scan_full_tq5r2(CTX_S *chip_info, u32 ds_id,
			      TAVIX_EYE_MODE_SEL_S *eye_cfg, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	TQ5_EYE_SINK_S sink = { out_str, str_len, NULL, 0, str_offset };

	return tavsd_eye_scan_full_com_tq5r2(chip_info, ds_id, eye_cfg, &sink);
}

u32 tavsd_eye_scan_full_data_tq5r2(CTX_S *chip_info, u32 ds_id,
				   TAVIX_EYE_MODE_SEL_S *eye_cfg,
				   TAVIX_FULL_EYE_POINT_S *eye_data,
				   u32 buf_len, u32 *valid_len)
{
	// valid_len is both the index of the first entry to fill and the resulting count, so the
	// caller must set it beforehand, to 0 for filling from the start.
	TQ5_EYE_SINK_S sink = { NULL, 0, eye_data, buf_len, valid_len };

	return tavsd_eye_scan_full_com_tq5r2(chip_info, ds_id, eye_cfg, &sink);
}
