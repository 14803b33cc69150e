/* Slots 16 and 17: the lane's transmitter and receiver settings as text. Reads are made whether
 * or not a line fits; a text that overflowed ends the report with 1 at its next check. */
#include <safemem.h>

#include "tavsd_sink.h"
#include "tavsd_tq5r2.h"

// Turns a lane's transmitter and receiver settings into readable text. Each of the two entry
// points at the ends of their sections opens a sink on the caller's buffer and runs a table of
// report parts over it, so the text of one part continues that of the part before; the receiver
// entry writes a few lines of its own first. A part reads raw fields, collects their statuses in
// one variable and prints names looked up in the tables below. The first part that returns
// non-zero ends the report, and later parts are not run.
#define TQ5_FSM_STATE_NUM 15U

// Indexed by the raw field masked with 3, so the four entries cover every possible index. The
// other tables used with a mask rely on the same match; shortening one would let a field value
// read past its end.
static const char *const g_tq5_use_mode_name[] = { "PCIE mode",
						   "SAS and SATA mode",
						   "Normal mode", "Undefined" };
// The reset bits are active low: 0 means the side is held in reset.
static const char *const g_tq5_reset_name[] = { "RESET", "UNDO_RESET" };
static const char *const g_tq5_power_name[] = { "down", "up" };
static const char *const g_tq5_rate_name[] = { "Full Rate", "1/2 Rate",
					       "1/4 Rate", "1/8 Rate" };
static const char *const g_tq5_width_name[] = { "16 bit", "20 bit", "32 bit",
						"40 bit" };
static const char *const g_tq5_txclk_name[] = { "TXDCLK", "RXDCLK", "MCLK",
						"TXWCLK" };
static const char *const g_tq5_enable_name[] = { "Disable", "Enable" };
static const char *const g_tq5_bitorder_name[] = { "LSB for CPRI/SCPRI/GE",
						   "MSB for SRIO" };
// Deadband in UI for field values 0 and 1.
static const u32 g_tq5_deadband_ui[] = { 2, 4 };
// Eight entries to match the mask of 7; codes 6 and 7 have no mode.
static const char *const g_tq5_align_name[] = { "Self-align",
						"Plesio-synchronous self align",
						"Copy",
						"Freeze",
						"Jitter generation for test",
						"Synchronous master",
						"Undefined",
						"Undefined" };
// The last entry, index 9, doubles as the fallback: both users clamp larger codes to it.
static const char *const g_tq5_pattern_name[] = {
	"PRBS7",  "PRBS9",  "PRBS10", "PRBS11", "PRBS15",
	"PRBS20", "PRBS23", "PRBS31", "Custom", "Undefined"
};
// Indexed with a mask of 7; codes 4, 6 and 7 have no loopback name.
static const char *const g_tq5_loopback_name[] = {
	"disable",   "tx2rx_par",	  "rx2tx_par", "tx2rx_ser",
	"Undefined", "tx2rx_ser_pre_drv", "Undefined", "Undefined"
};
static const char *const g_tq5_couple_name[] = { "AC", "DC" };
// Field value 0 divides by 8, 1 by 16.
static const u32 g_tq5_rxoclk_div[] = { 8, 16 };
// Sized by the same constant that guards the lookup. Raising the constant without adding a name
// would leave a null pointer for %s to print.
static const char *const g_tq5_fsm_name[TQ5_FSM_STATE_NUM] = {
	"No Handling",	"DS_SSCDR_CHK",	 "DS_CALIB_CLK_INIT",
	"DS_CALIB_CLK", "DS_CALIB_INIT", "DS_CALIB_FSM",
	"CTLE INIT",	"CTLE FSM",	 "CTLE DONE",
	"DFE INIT",	"DFE FSM",	 "DFE PAUSE",
	"DPM_INIT",	"DMP_FSM",	 "DONE",
};

/* The end of a report part: a text that overflowed ends the report with 1, else a failed read is
 * logged as func's and ends it with the part's step. */
static u32 tavsd_part_end_tq5r2(const TAVSD_SINK_S *sink, u32 ret,
				const char *func, u32 step)
{
	// Checked before ret, so when the text overflowed, a failed read in the same part is not
	// logged.
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	if (ret != 0) {
		// The function name is the calling part's, while the line number is that of this helper.
		SERDES_CHK_ERR_AT(func, __LINE__, "ret", ret);
		return SERDES_STEP(ret, step);
	}
	return 0;
}

/* A part of a lane's report and the text its failure logs. */
typedef struct {
	// Parts take the open sink instead of the buffer, so they all append to one text and share its
	// overflow state.
	u32 (*part)(CTX_S *chip_info, u32 ds_id, TAVSD_SINK_S *sink);
	const char *call_text;
} TQ5_REPORT_PART_S;

/* Runs the parts in order; the first that fails is logged as func's and ends the report with its
 * step, first_step counting from the first part. */
static u32 tavsd_run_parts_tq5r2(CTX_S *chip_info, u32 ds_id,
				 TAVSD_SINK_S *sink, const char *func,
				 const TQ5_REPORT_PART_S *parts, u32 num,
				 u32 first_step)
{
	u32 ret;
	u32 i;

	for (i = 0; i < num; i++) {
		ret = parts[i].part(chip_info, ds_id, sink);
		// An overflow and a failed read look alike here: whatever non-zero code the part returned
		// is logged and passed to SERDES_STEP. With first_step 3, a failure in the second part is
		// step 4.
		if (ret != 0) {
			SERDES_CHK_ERR_AT(func, __LINE__, parts[i].call_text,
					  ret);
			return SERDES_STEP(ret, first_step + i);
		}
	}
	return 0;
}

// Returns the field directly and ORs the status into *ret, so a part can make a run of reads and
// judge them once at its end. The caller must have initialised *ret, as it is only added to.
static u32 tavsd_lane_field_tq5r2(CTX_S *chip_info, u32 ds_id, u32 reg_id,
				  u32 field_id, u32 *ret)
{
	u32 value = 0;

	*ret |= tavsd_read_reg(chip_info, ds_id, reg_id, field_id, &value);
	return value;
}

static u32 tavsd_get_tx_ffe_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
				      TAVSD_SINK_S *sink)
{
	TAVIX_TX_FIR_PARA_S fir;
	u32 ret;
	u32 pma;
	u32 txrst;
	u32 rxrst;
	u32 raw;

	// Cleared first so that no tap is printed from uninitialised memory.
	if (memset_s(&fir, sizeof(fir), 0, sizeof(fir)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	/* The taps in use: on a PCIe or SAS lane those the link training left in the training fields. */
	ret = tavsd_get_tx_fir_tq5r2(chip_info, ds_id, NULL, &fir);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_tx_fir_tq5r2(chip_info, ds_id, NULL, &fir)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = 0;
	pma = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR48r,
				     TQ5_PMA_MODEf, &ret);
	txrst = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r,
				       TQ5_TXRSTBf, &ret);
	rxrst = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR10r,
				       TQ5_RXRSTBf, &ret);
	// The mask keeps the index within the four names; code 3 shows as Undefined.
	tavsd_sink_printf(sink, "    USE MODE: %s",
			  g_tq5_use_mode_name[pma & 3U]);
	tavsd_sink_printf(sink, "\n TX rst: %s", g_tq5_reset_name[txrst & 1U]);
	tavsd_sink_printf(sink, " RX rst: %s", g_tq5_reset_name[rxrst & 1U]);
	// In the tap lines the hex number is the raw register field and the signed number is the tap
	// in use. As the taps in use may come from the training fields, the two can differ without
	// either being misread.
	raw = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR0r,
				     TQ5_TXFIRPRE2f, &ret);
	tavsd_sink_printf(sink, "\n TXFIRPRE2:   0x%02x(%3d)", raw,
			  (int32)fir.fir_pre2);
	raw = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR0r,
				     TQ5_TXFIRPRE1f, &ret);
	tavsd_sink_printf(sink, "\n TXFIRPRE1:   0x%02x(%3d)", raw,
			  (int32)fir.fir_pre1);
	// No raw field is read for the main tap: both the hex and the decimal number come from fir.
	tavsd_sink_printf(sink, "\n TXFIRMAIN:   0x%02x(%2u)",
			  (u32)fir.fir_main, (u32)fir.fir_main);
	raw = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR1r,
				     TQ5_TXFIRPOST1f, &ret);
	tavsd_sink_printf(sink, "\n TXFIRPOST1:  0x%02x(%3d)", raw,
			  (int32)fir.fir_post1);
	raw = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR1r,
				     TQ5_TXFIRPOST2f, &ret);
	tavsd_sink_printf(sink, "\n TXFIRPOST2:  0x%02x(%3d)", raw,
			  (int32)fir.fir_post2);
	return tavsd_part_end_tq5r2(sink, ret, __func__, 3);
}

static u32 tavsd_get_tx_other_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
					TAVSD_SINK_S *sink)
{
	SERDES_POWER_TYPE_E power = SERDES_POWER_DOWN;
	u32 ret;
	u32 a;
	u32 b;
	u32 c;

	// The status starts from the power read, and the field reads that follow add theirs to it. A
	// powered transmitter in a lane that is off shows as down, because the getter checks the lane
	// first.
	ret = tavsd_get_tx_power_tq5r2(chip_info, ds_id, &power);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r,
				   TQ5_TXRATEMODEf, &ret);
	b = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXDWIDTHf,
				   &ret);
	// A rate code of 1 and a width code of 2 read as 1/2 Rate and 32 bit.
	tavsd_sink_printf(sink,
			  "\n Tx is : power %s, rate mode %s, %s DataWidth!",
			  g_tq5_power_name[(u32)power & 1U],
			  g_tq5_rate_name[a & 3U], g_tq5_width_name[b & 3U]);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXCLKSELf,
				   &ret);
	b = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r,
				   TQ5_TXPOLARITYf, &ret);
	tavsd_sink_printf(sink, "\n TxClk Select %s, PN is %u",
			  g_tq5_txclk_name[a & 3U], b);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR4r,
				   TQ5_PRBSGENPATSELf, &ret);
	c = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR4r,
				   TQ5_PRBSGENENf, &ret);
	// Codes 0 to 8 print their own name, 8 being Custom; 9 and above all print Undefined.
	tavsd_sink_printf(sink, "\n Tx pattern is %s! PRBS en is %s!",
			  g_tq5_pattern_name[(a > 9U) ? 9U : a],
			  g_tq5_enable_name[c & 1U]);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r,
				   TQ5_TXBITORDERf, &ret);
	tavsd_sink_printf(sink, "\n Tx BITORDER is %s!",
			  g_tq5_bitorder_name[a & 1U]);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r,
				   TQ5_TXDEADBANDSELf, &ret);
	tavsd_sink_printf(sink, "\n Tx DEADBAND_SEL is %uUI!",
			  g_tq5_deadband_ui[a & 1U]);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_TX_CSR2r,
				   TQ5_TXALIGNMODEf, &ret);
	tavsd_sink_printf(sink, "\n Tx ALIGNMODE is %s mode!",
			  g_tq5_align_name[a & 7U]);
	return tavsd_part_end_tq5r2(sink, ret, __func__, 3);
}

// The order here is the order of the text and fixes the step numbers, 1 for the first part and 2
// for the second. The call texts serve only the error log.
static const TQ5_REPORT_PART_S g_tq5_tx_parts[] = {
	{ .part = tavsd_get_tx_ffe_cfg_tq5r2,
	  .call_text =
		  "tavsd_get_tx_ffe_cfg_tq5r2(chip_info, ds_id, out_str, str_len, str_offset)" },
	{ .part = tavsd_get_tx_other_cfg_tq5r2,
	  .call_text =
		  "tavsd_get_tx_other_cfg_tq5r2(chip_info, ds_id, out_str, str_len, str_offset)" },
};

u32 tavsd_get_tx_cfg_tq5r2(CTX_S *chip_info, u32 ds_id, char *out_str,
			   u32 str_len, u32 *str_offset)
{
	TAVSD_SINK_S sink;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	return tavsd_run_parts_tq5r2(chip_info, ds_id, &sink, __func__,
				     g_tq5_tx_parts,
				     TAVSD_SET_NUM(g_tq5_tx_parts), 1);
}

static u32 tavsd_get_rx_ctle_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
				       TAVSD_SINK_S *sink)
{
	TAVIX_DS_CTLE_DFE_CFG_S raw = { { 0 } };
	TAVIX_SERDES_CTLE_FIELD_S c;
	TAVIX_SERDES_RX_TAP_S t;
	SERDES_RESET_TYPE_E mcu = SERDES_RESET;
	u32 api[6] = { 0 };
	u32 passgn = 0, top = 0, fsm = 0, api12 = 0;
	u32 ret;

	// A failure here returns 1 before any register is read.
	if (memset_s(&c, sizeof(c), 0, sizeof(c)) != EOK ||
	    memset_s(&t, sizeof(t), 0, sizeof(t)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	ret = tavsd_get_ctle_data_cfg_tq5r2(chip_info, ds_id, &raw);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_ctle_data_cfg_tq5r2(chip_info, ds_id, &serdes_ctle_cfg)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	/* One snapshot: the CTLE and DFE lines decode the registers read above. */
	tavsd_ctle_from_raw_tq5r2(chip_info, &raw, &c);
	// Taps are decoded now but printed further down, after the pass gain, so they still belong to
	// the same snapshot as the CTLE lines.
	tavsd_rx_tap_from_raw_tq5r2(chip_info, &raw, &t);
	tavsd_sink_printf(sink, "\nCTLE    Gain1-4 : %2d  %2d  %2d  %2d  ",
			  c.CTLEACTGN1, c.CTLEACTGN2, c.CTLEACTGN3,
			  c.CTLEACTGN4);
	tavsd_sink_printf(sink, "\nCTLE   Boost1-3 : %2d  %2d  %2d  ",
			  c.CTLEBST1, c.CTLEBST2, c.CTLEBST3);
	tavsd_sink_printf(sink, "\nCTLE    Zero1-3 : %2d  %2d  %2d  ",
			  c.CTLEZA1, c.CTLEZA2, c.CTLEZA3);
	tavsd_sink_printf(sink, "\nCTLE Squelch1-3 : %2d  %2d  %2d  ",
			  c.CTLESQH1, c.CTLESQH2, c.CTLESQH3);
	tavsd_sink_printf(sink, "\nCTLE mid Cap1-3 : %2d  %2d  %2d  ",
			  c.CTLECMBAND1, c.CTLECMBAND2, c.CTLECMBAND3);
	tavsd_sink_printf(sink, "\nCTLE mid Res1-3 : %2d  %2d  %2d  ",
			  c.CTLERMBAND1, c.CTLERMBAND2, c.CTLERMBAND3);
	// Read on its own from DS_RX_CSR0 and not taken from the decoded structure, so it is not part
	// of the snapshot.
	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR0r, TQ5_CTLEPASSGNf,
			     &passgn);
	// A check halfway through the part: if the CTLE text overflowed or this read failed, the DFE
	// and firmware status lines are not produced and their registers are not read.
	ret = tavsd_part_end_tq5r2(sink, ret, __func__, 2);
	if (ret != 0) {
		return ret;
	}
	tavsd_sink_printf(sink, "\nCTLEPASSGN      : %2u  ", passgn);
	// The tap array holds the five fixed taps at indexes 0 to 4 and the six floating ones at 5 to
	// 10.
	tavsd_sink_printf(sink, "\nDFE   Fix Tap1-5: %2d  %2d  %2d  %2d  %2d",
			  t.tap_value[0], t.tap_value[1], t.tap_value[2],
			  t.tap_value[3], t.tap_value[4]);
	tavsd_sink_printf(sink,
			  "\nDFE Float Tap1-6: %2d  %2d  %2d  %2d  %2d  %2d",
			  t.tap_value[5], t.tap_value[6], t.tap_value[7],
			  t.tap_value[8], t.tap_value[9], t.tap_value[10]);
	// Starts a new run of reads, whose statuses are judged together at the end of the part; the
	// earlier ones are known to be 0 by now.
	ret = tavsd_get_mcu_reset_tq5r2(chip_info, &mcu);
	// Addressed through TAVIX_MCU_ID, unlike the DSAPI registers after it, which belong to the
	// lane.
	top = tavsd_lane_field_tq5r2(chip_info, TAVIX_MCU_ID, TOPAPI_CSR0r,
				     TQ5_TOPAPI_CSR0_ALLf, &ret);
	fsm = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR11r,
				     TQ5_DS_TOP_FSM_APIf, &ret);
	api12 = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR12r,
				       TQ5_DSAPI_CSR12_ALLf, &ret);
	api[0] = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR0r,
					TQ5_DSAPI_CSR0_ALLf, &ret);
	api[1] = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR1r,
					TQ5_DSAPI_CSR1_ALLf, &ret);
	api[2] = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR2r,
					TQ5_DSAPI_CSR2_ALLf, &ret);
	api[3] = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR3r,
					TQ5_DSAPI_CSR3_ALLf, &ret);
	api[4] = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR4r,
					TQ5_DSAPI_CSR4_ALLf, &ret);
	api[5] = tavsd_lane_field_tq5r2(chip_info, ds_id, DSAPI_CSR5r,
					TQ5_DSAPI_CSR5_ALLf, &ret);
	// The state is a raw register value, so it is compared with the table size before the lookup:
	// 14 prints DONE, while 15 and above print the error text next to the number.
	tavsd_sink_printf(
		sink,
		"\nmcu_reset %u TOPAPI_CSR0: 0x%04x  DS_TOP_FSM_API: %u [%s] ",
		(u32)mcu, top, fsm,
		(fsm < TQ5_FSM_STATE_NUM) ? g_tq5_fsm_name[fsm] :
					    "ERR FSM VALUE!");
	// The four flags are cut out of the api12 value already read, so they agree with the hex word
	// printed before them.
	tavsd_sink_printf(
		sink,
		"\nDSAPI_CSR12 0x%04x[ALOS:%u, DLOS:%u, EYE_LOS:%u, BAD_EYE:%u] ",
		api12, tavsd_get_field(chip_info, api12, TQ5_ALOS_STATUES_APIf),
		tavsd_get_field(chip_info, api12, TQ5_DLOS_STATUES_APIf),
		tavsd_get_field(chip_info, api12, TQ5_EYE_LOS_STATUES_APIf),
		tavsd_get_field(chip_info, api12, TQ5_BAD_EYE_STATUS_APIf));
	tavsd_sink_printf(
		sink,
		"\nDSAPI_CSR0-5: 0x%04x 0x%04x 0x%04x 0x%04x 0x%04x 0x%04x",
		api[0], api[1], api[2], api[3], api[4], api[5]);
	return tavsd_part_end_tq5r2(sink, ret, __func__, 4);
}

static u32 tavsd_get_rx_other_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
					TAVSD_SINK_S *sink)
{
	SERDES_POWER_TYPE_E power = SERDES_POWER_DOWN;
	SERDES_LOOPBACK_TYPE_E loopback = SERDES_LOOPBACL_ALL_DISABLE;
	u32 ret;
	u32 a;
	u32 b;

	ret = tavsd_get_rx_power_tq5r2(chip_info, ds_id, &power);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR10r,
				   TQ5_RXRATEMODEf, &ret);
	b = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR10r,
				   TQ5_RXDWIDTHf, &ret);
	tavsd_sink_printf(sink,
			  "\n Rx is : power %s, rate mode %s! %s DataWidth!",
			  g_tq5_power_name[(u32)power & 1U],
			  g_tq5_rate_name[a & 3U], g_tq5_width_name[b & 3U]);
	// ORed in, as ret already carries the statuses of the reads above.
	ret |= tavsd_get_loopback_tq5r2(chip_info, ds_id, &loopback);
	// A loopback code of 5 prints tx2rx_ser_pre_drv.
	tavsd_sink_printf(sink, "\n Loopback is %s",
			  g_tq5_loopback_name[(u32)loopback & 7U]);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR0r, TQ5_RXMUTEf,
				   &ret);
	b = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR10r,
				   TQ5_RXPOLARITYf, &ret);
	tavsd_sink_printf(sink, "\n Rx Mute is %s  PN is %u",
			  g_tq5_enable_name[a & 1U], b);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR14r,
				   TQ5_PRBSCHKPATSELf, &ret);
	b = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR14r,
				   TQ5_PRBSCHKENf, &ret);
	// Masked to four bits and then clamped to the last name: 3 prints PRBS11, 12 becomes 9 and
	// prints Undefined. The transmitter's line clamps without masking.
	tavsd_sink_printf(sink, "\n Rx pattern is %s!  PRBS Chk en is %s",
			  g_tq5_pattern_name[((a & 15U) > 9U) ? 9U : (a & 15U)],
			  g_tq5_enable_name[b & 1U]);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR10r,
				   TQ5_RXBITORDERf, &ret);
	tavsd_sink_printf(sink, "\nRx BITORDER is %s  ",
			  g_tq5_bitorder_name[a & 1U]);
	return tavsd_part_end_tq5r2(sink, ret, __func__, 1);
}

// These two parts follow the receiver's head lines, which use steps 1 and 2, so they report as
// steps 3 and 4.
static const TQ5_REPORT_PART_S g_tq5_rx_parts[] = {
	{ .part = tavsd_get_rx_ctle_cfg_tq5r2,
	  .call_text =
		  "tavsd_get_rx_ctle_cfg_tq5r2(chip_info, ds_id, out_str, str_len, str_offset)" },
	{ .part = tavsd_get_rx_other_cfg_tq5r2,
	  .call_text =
		  "tavsd_get_rx_other_cfg_tq5r2(chip_info, ds_id, out_str, str_len, str_offset)" },
};

u32 tavsd_get_rx_cfg_tq5r2(CTX_S *chip_info, u32 ds_id, char *out_str,
			   u32 str_len, u32 *str_offset)
{
	TAVSD_SINK_S sink;
	u32 spine = 0;
	u32 alos = 0;
	u32 ret;
	u32 a;
	u32 b;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);

	// The only read whose failure ends the report at once, before any text is written; the later
	// ones are gathered until the check at the end of the head lines.
	ret = tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ5_CLKSPINESELf,
			     &spine);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	tavsd_sink_printf(&sink, "\nPLL sel %u  ", spine);
	ret = tavsd_get_alos_status_tq5r2(chip_info, ds_id, &alos);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR60r,
				   TQ5_SIGDET_ENABLEf, &ret);
	b = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR0r,
				   TQ5_RXCAPBYPASSf, &ret);
	// The capacitor bypass bit gives the coupling: 0 prints AC, 1 prints DC.
	tavsd_sink_printf(&sink,
			  "\nA_Los is : %u  SIG_DET_EN is : %u  Couple : %s",
			  alos, a, g_tq5_couple_name[b & 1U]);
	a = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR0r,
				   TQ5_WORDCLKDIV_PWRDNBf, &ret);
	b = tavsd_lane_field_tq5r2(chip_info, ds_id, DS_RX_CSR31r,
				   TQ5_WORDCLK_DIVSELf, &ret);
	// The line appears only while the word clock divider is powered, so the report is one line
	// shorter otherwise. The divider select is read in both cases, and a failure there counts even
	// when nothing is printed.
	if (a == 1) {
		tavsd_sink_printf(&sink, "\nRxoclk div enable, div is %u ",
				  g_tq5_rxoclk_div[b & 1U]);
	}
	// Settles the head lines before the parts run, so an overflow or a failed read up to here
	// keeps both parts from starting.
	ret = tavsd_part_end_tq5r2(&sink, ret, __func__, 2);
	if (ret != 0) {
		return ret;
	}
	return tavsd_run_parts_tq5r2(chip_info, ds_id, &sink, __func__,
				     g_tq5_rx_parts,
				     TAVSD_SET_NUM(g_tq5_rx_parts), 3);
}
