/* The TX and RX configuration reports of one 30G-class lane for the SerDes tool, and the loopback
 * read-back they and the per-lane layer use. Every field is read even when the text has no room,
 * so a report's status is the reads' whatever the sink. */
#include "tavsd_sink.h"
#include "tavsd_tq7r2.h"

// Builds the TX and RX text reports by reading one register field after another, turning codes
// into words through the name tables and printing into a text sink. The two public report
// functions wrap the caller's buffer in a sink and hand it to their helpers, so each section
// continues where the last one ended. A full sink ends a report at once with status 1, and the
// fields after that point are not read. The loopback read-back stands apart from the sink and
// decodes four register bits into one type.
static const char *const g_power_name_tq7[] = { "power down", "power up" };
// Indexed through TQ7_NAME, so rate code 4 and anything above it prints "NotSupported".
static const char *const g_rate_name_tq7[] = { "Full Rate", "1/2 Rate",
					       "1/4 Rate", "1/8 Rate",
					       "NotSupported" };
static const char *const g_width_name_tq7[] = { "1x", "2x", "4x", "undefined" };
// Has just two entries and no bound check at its uses, so a value must be masked with 1U before
// indexing.
static const char *const g_enable_name_tq7[] = { "Disable", "Enable" };
static const char *const g_bitorder_name_tq7[] = { "LSB for CPRI/SCPRI/GE",
						   "MSB for SRIO" };
// There is no closing "undefined" entry here: TQ7_NAME would print a code above 3 as "TXWCLK".
static const char *const g_txclk_name_tq7[] = { "TXDCLK", "RXDCLK", "MCLK",
						"TXWCLK" };
static const char *const g_tx_pattern_name_tq7[] = {
	"PRBS7",  "PRBS9",  "PRBS10", "PRBS11", "PRBS15",
	"PRBS20", "PRBS23", "PRBS31", "Custom", "undefined"
};
// Unlike the TX table this one ends at "Custom", so a checker code of 9 or more also prints
// "Custom" instead of "undefined".
static const char *const g_rx_pattern_name_tq7[] = {
	"PRBS7",  "PRBS9",  "PRBS10", "PRBS11", "PRBS15",
	"PRBS20", "PRBS23", "PRBS31", "Custom"
};
// Dead band in UI by field value: 0 gives 4 and 1 gives 8.
static const u32 g_deadband_ui_tq7[] = { 4, 8 };
static const char *const g_alignmode_name_tq7[] = {
	"Self-align",
	"Plesio-synchronous self align",
	"Copy",
	"Freeze",
	"Jitter generation for test",
	"Synchronous master",
	"undefined",
	"undefined"
};
// The position is the numeric SERDES_LOOPBACK_TYPE_E value, so the order must follow that enum.
// Values above 5 fall on the last name.
static const char *const g_loopback_name_tq7[] = {
	"disable",   "tx2rx_par", "rx2tx_par",
	"tx2rx_ser", "undefine",  "tx2rx_ser_pre_drv"
};

/* The name of a field value from its table of names. Values past the table's end take its last
 * name. */
#define TQ7_NAME(table, index)                            \
	(table)[((index) < ARRAY_SIZE(table)) ? (index) : \
						(ARRAY_SIZE(table) - 1U)]

// On a failed read *loopback_type is left unwritten, which is why callers preset their variable
// before the call.
u32 tavsd_get_loopback_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_LOOPBACK_TYPE_E *loopback_type)
{
	u32 par = 0;
	u32 datasel = 0;
	u32 ser = 0;
	u32 sersel = 0;
	u32 ret = 0;

	// The statuses are ORed so that the four reads run regardless of an earlier failure. The
	// merged value says that something failed, not which read.
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r,
			      TQ7_TXRXPARLPBKENf, &par);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXDATASELf,
			      &datasel);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR35r,
			      TQ7_TXRXSERLPBKENf, &ser);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR35r,
			      TQ7_TXRXSERLPBKSELf, &sersel);
	// Checked before decoding, so a failed read cannot be turned into a loopback type that the
	// lane is not in.
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	/* select 1 is the plain serial loopback, any other the pre-driver one */
	*loopback_type =
		tavsd_loopback_from_bits(par, datasel, ser, sersel != 1);
	return 0;
}

// Clears the output before the read because the FFE report uses one variable for several taps.
// Without it a failed read could print the previous tap's value under the next tap's name.
static u32 tavsd_read_signed_tq7(CTX_S *chip_info, u32 ds_id, u32 reg_id,
				 u32 field_id, int32 *value)
{
	*value = 0;
	return tavsd_read_reg_with_sign(chip_info, ds_id, reg_id, field_id,
					value);
}

// Reads, prints and checks the sink tap by tap. A failed read does not stop the report: its line
// is still printed and the status comes back at the end, whereas a full sink returns 1
// immediately.
static u32 tavsd_get_tx_ffe_cfg_tq7(CTX_S *chip_info, u32 ds_id,
				    TAVSD_SINK_S *sink)
{
	int32 sv = 0;
	u32 uv = 0;
	u32 ret = 0;

	ret |= tavsd_read_signed_tq7(chip_info, ds_id, DS_TX_CSR0r,
				     TQ7_TXFIRPRE2f, &sv);
	tavsd_sink_printf(sink, "\n TXFIRPRE2:  %3d", sv);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	ret |= tavsd_read_signed_tq7(chip_info, ds_id, DS_TX_CSR0r,
				     TQ7_TXFIRPRE1f, &sv);
	tavsd_sink_printf(sink, "\n TXFIRPRE1:  %3d", sv);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	// The main tap is read and printed as unsigned, while the other four taps go through the
	// signed read.
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR1r, TQ7_TXFIRMAINf,
			      &uv);
	tavsd_sink_printf(sink, "\n TXFIRMAIN:  %2u", uv);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	ret |= tavsd_read_signed_tq7(chip_info, ds_id, DS_TX_CSR1r,
				     TQ7_TXFIRPOST1f, &sv);
	tavsd_sink_printf(sink, "\n TXFIRPOST1: %3d", sv);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	ret |= tavsd_read_signed_tq7(chip_info, ds_id, DS_TX_CSR1r,
				     TQ7_TXFIRPOST1Xf, &sv);
	tavsd_sink_printf(sink, "\n TXFIRPOST1X:%3d", sv);
	// Overflow takes precedence: a full sink returns 1 even if a read failed earlier with another
	// code.
	return tavsd_sink_overflow(sink) ? 1 : ret;
}

// Prints the TX settings in groups, reusing v[] as scratch space. Slots are zeroed before reuse so
// that a failed read shows code 0 and not a value from the group before.
static u32 tavsd_get_tx_other_cfg_tq7(CTX_S *chip_info, u32 ds_id,
				      TAVSD_SINK_S *sink)
{
	u32 v[3] = { 0, 0, 0 };
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR0r, TQ7_TXPWRDBf,
			      &v[0]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXRATEMODEf,
			      &v[1]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXDWIDTHf,
			      &v[2]);
	// One-bit fields are masked and wider codes are bounded by TQ7_NAME, so no register value
	// indexes outside a table. Codes 1, 1 and 2 print "Tx is : power up, 1/2 Rate! 4x DataWidth!".
	tavsd_sink_printf(sink, "\n Tx is : %s, %s! %s DataWidth!",
			  g_power_name_tq7[v[0] & 1U],
			  TQ7_NAME(g_rate_name_tq7, v[1]),
			  TQ7_NAME(g_width_name_tq7, v[2]));
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	v[0] = 0;
	v[1] = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXCLKSELf,
			      &v[0]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXPOLARITYf,
			      &v[1]);
	// Polarity has no name table and is printed as the raw field value.
	tavsd_sink_printf(sink, "\n TxClk Select %s, PN is %u ",
			  TQ7_NAME(g_txclk_name_tq7, v[0]), v[1]);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	v[0] = 0;
	v[1] = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR4r, TQ7_PRBSGENPATSELf,
			      &v[0]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR4r, TQ7_PRBSGENENf,
			      &v[1]);
	tavsd_sink_printf(sink, "\n Tx pattern is %s! PRBS EN is %s!",
			  TQ7_NAME(g_tx_pattern_name_tq7, v[0]),
			  g_enable_name_tq7[v[1] & 1U]);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	v[0] = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXBITORDERf,
			      &v[0]);
	tavsd_sink_printf(sink, "\n Tx BITORDER is %s!",
			  g_bitorder_name_tq7[v[0] & 1U]);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	v[0] = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXDEADBANDSELf,
			      &v[0]);
	tavsd_sink_printf(sink, "\n Tx DEADBAND_SEL is %uUI!",
			  g_deadband_ui_tq7[v[0] & 1U]);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	v[0] = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ7_TXALIGNMODEf,
			      &v[0]);
	// Mode 5, for example, prints "Synchronous master mode!", while 6, 7 and anything larger print
	// "undefined mode!".
	tavsd_sink_printf(sink, "\n Tx ALIGNMODE is %s mode!",
			  TQ7_NAME(g_alignmode_name_tq7, v[0]));
	return tavsd_sink_overflow(sink) ? 1 : ret;
}

// Runs the FFE section and then the other settings on one sink. A failure in the first section,
// including a mere read error, ends the report before the second starts; the step number, 1 or 2,
// tells which section failed.
u32 tavsd_get_tx_cfg_tq7(CTX_S *chip_info, u32 ds_id, char *out_str,
			 u32 str_len, u32 *str_offset)
{
	TAVSD_SINK_S sink;
	u32 ret;

	// Must come before the first print, since both helpers write through this sink and not through
	// out_str directly.
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	ret = tavsd_get_tx_ffe_cfg_tq7(chip_info, ds_id, &sink);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_tx_ffe_cfg_tq7(chip_info, ds_id, out_str, str_len, str_offset)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_get_tx_other_cfg_tq7(chip_info, ds_id, &sink);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_tx_other_cfg_tq7(chip_info, ds_id, out_str, str_len, str_offset)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// Reports CTLE, DFE taps and firmware state in three stages. In contrast to the TX helpers, the
// reads of a stage are checked before its text is printed, so a failed stage adds no lines of its
// own.
static u32 tavsd_get_rx_ctle_cfg_tq7(CTX_S *chip_info, u32 ds_id,
				     TAVSD_SINK_S *sink)
{
	// Entry i is read with field i of api_fields into api[i], so both tables and the array must
	// keep the same order and length. The prints below also rely on the order: 0 and 1 go on the
	// "mcu" line, 2 to 9 on the "adapt" line.
	static const u32 api_regs[] = { DSAPI_CSR12r, DSAPI_CSR14r, DSAPI_CSR0r,
					DSAPI_CSR1r,  DSAPI_CSR4r,  DSAPI_CSR5r,
					DSAPI_CSR6r,  DSAPI_CSR8r,  DSAPI_CSR9r,
					DSAPI_CSR10r };
	static const u32 api_fields[] = {
		TQ7_DSAPI_CSR12_ALLf, TQ7_DSAPI_CSR14_ALLf, TQ7_DSAPI_CSR0_ALLf,
		TQ7_DSAPI_CSR1_ALLf,  TQ7_DSAPI_CSR4_ALLf,  TQ7_DSAPI_CSR5_ALLf,
		TQ7_DSAPI_CSR6_ALLf,  TQ7_DSAPI_CSR8_ALLf,  TQ7_DSAPI_CSR9_ALLf,
		TQ7_DSAPI_CSR10_ALLf
	};
	TAVIX_SERDES_CTLE_FIELD_S c = {};
	TAVIX_SERDES_RX_TAP_S taps = {};
	SERDES_RESET_TYPE_E mcu = SERDES_RESET;
	// Points into taps, so t[] shows the tap values once tavsd_get_rx_tap_tq7 has filled the
	// structure.
	const int32 *t = taps.tap_value;
	u32 api[10] = {};
	u32 top = 0;
	u32 csr8 = 0;
	u32 cphsofst = 0;
	u32 ret = 0;
	u32 i;

	ret |= tavsd_get_rx_para_tq7(chip_info, ds_id, &c);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r, TQ7_CPHSOFSTf,
			      &cphsofst);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// CPHSOFST is cut to its low byte and sign-extended for printing: a field value of 0xF0 shows
	// as -16, and 0x10 as 16.
	tavsd_sink_printf(
		sink,
		"\nCTLE Gain1~3:    %2u  %2u  %2u\nCTLE Boost1~3:   %2u  %2u  %2u\nCTLE Zero1~3:    %2u  %2u  "
		"%2u\nCTLE Squelch1~3: %2u  %2u  %2u\nCTLE mid Cap1~3: %2u  %2u  %2u\nCTLE mid Res1~3: %2u  "
		"%2u  %2u\nRXCTLEREFSEL:    %2u\nCTLEPASSGN: %u\n CPHSOFST: %d ",
		c.CTLEACTGN1, c.CTLEACTGN2, c.CTLEACTGN3, c.CTLEBST1,
		c.CTLEBST2, c.CTLEBST3, c.CTLEZA1, c.CTLEZA2, c.CTLEZA3,
		c.CTLESQH1, c.CTLESQH2, c.CTLESQH3, c.CTLECMBAND1,
		c.CTLECMBAND2, c.CTLECMBAND3, c.CTLERMBAND1, c.CTLERMBAND2,
		c.CTLERMBAND3, c.RXCTLEREFSEL, c.CTLEPASSGN,
		(int)(s8)(u8)cphsofst);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	ret = tavsd_get_rx_tap_tq7(chip_info, ds_id, &taps);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// tap_value is laid out as tap 1 centre, tap 1 edge, fixed taps 2 to 9 at indexes 2 to 9, then
	// the six floating taps at 10 to 15.
	tavsd_sink_printf(
		sink,
		"\nDFE Fix  Tap1 cen edg Tape2~9: %d %d %d %d %d %d %d %d %d %d",
		t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
	tavsd_sink_printf(sink, "\nDFE Float  Tape1~6: %d %d %d %d %d %d",
			  t[10], t[11], t[12], t[13], t[14], t[15]);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	ret = tavsd_get_mcu_reset_tq7(chip_info, &mcu);
	// This register and CSAPI_CSR8 are read with index 0 whatever lane is reported, so their
	// values are the same in the reports of different lanes.
	ret |= tavsd_read_reg(chip_info, 0, TOPAPI_CSR0r, TQ7_TOPAPI_CSR0_ALLf,
			      &top);
	ret |= tavsd_read_reg(chip_info, 0, CSAPI_CSR8r, TQ7_CSAPI_CSR8_ALLf,
			      &csr8);
	for (i = 0; i < ARRAY_SIZE(api_regs); i++) {
		ret |= tavsd_read_reg(chip_info, ds_id, api_regs[i],
				      api_fields[i], &api[i]);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	tavsd_sink_printf(
		sink,
		"\nmcu %u top: macro %x  csapi_csr8 %x dsapi_csr12 %x dsapi_csr14 %x ",
		(u32)mcu, top, csr8, api[0], api[1]);
	tavsd_sink_printf(sink, "\nadapt %x %x %x %x %x %x %x %x ", api[2],
			  api[3], api[4], api[5], api[6], api[7], api[8],
			  api[9]);
	// ret is known to be 0 here because the reads were checked above, so the sink alone decides
	// the result.
	return tavsd_sink_overflow(sink) ? 1 : 0;
}

static u32 tavsd_get_rx_other_cfg_tq7(CTX_S *chip_info, u32 ds_id,
				      TAVSD_SINK_S *sink)
{
	SERDES_LOOPBACK_TYPE_E lb = (SERDES_LOOPBACK_TYPE_E)0;
	u32 v[3] = { 0, 0, 0 };
	u32 csr16 = 0;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR48r, TQ7_RXEDGPWRDBf,
			      &v[0]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXRATEMODEf,
			      &v[1]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXDWIDTHf,
			      &v[2]);
	tavsd_sink_printf(sink, "\nRx is : %s, %s  %s DataWidth",
			  g_power_name_tq7[v[0] & 1U],
			  TQ7_NAME(g_rate_name_tq7, v[1]),
			  TQ7_NAME(g_width_name_tq7, v[2]));
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	// A failed loopback read does not fail the report: the line then says "disable" and the error
	// is not merged into ret.
	if (tavsd_get_loopback_tq7(chip_info, ds_id, &lb) != 0) {
		lb = (SERDES_LOOPBACK_TYPE_E)0;
	}
	tavsd_sink_printf(sink, "\nLoopback is %s",
			  TQ7_NAME(g_loopback_name_tq7, (u32)lb));
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	v[0] = 0;
	v[1] = 0;
	v[2] = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR0r, TQ7_RXMUTEf,
			      &v[0]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXPOLARITYf,
			      &v[1]);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR32r,
			      TQ7_RXTERMFLOATINGf, &v[2]);
	tavsd_sink_printf(sink,
			  "\nRx Mute is %s,  PN is %u  rxtermfloating is %u",
			  g_enable_name_tq7[v[0] & 1U], v[1], v[2]);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	// The register is read once and both PRBS fields are cut from that copy, so the pattern and
	// the enable belong to the same moment.
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR16r,
			      TQ7_DS_RX_CSR16_ALLf, &csr16);
	tavsd_sink_printf(
		sink, "\nRx pattern is %s  PRBS Chk en is %s",
		TQ7_NAME(g_rx_pattern_name_tq7,
			 tavsd_get_field(chip_info, csr16, TQ7_PRBSCHKPATSELf)),
		g_enable_name_tq7[tavsd_get_field(chip_info, csr16,
						  TQ7_PRBSCHKENf) &
				  1U]);
	if (tavsd_sink_overflow(sink)) {
		return 1;
	}
	v[0] = 0;
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_RXBITORDERf,
			      &v[0]);
	tavsd_sink_printf(sink, "\nRx BITORDER is %s",
			  g_bitorder_name_tq7[v[0] & 1U]);
	return tavsd_sink_overflow(sink) ? 1 : ret;
}

// Prints the PLL selection and loss-of-signal line, then the CTLE section, then the other
// settings. Steps 1, 2 and 3 in the status name these parts in that order.
u32 tavsd_get_rx_cfg_tq7(CTX_S *chip_info, u32 ds_id, char *out_str,
			 u32 str_len, u32 *str_offset)
{
	TAVSD_SINK_S sink;
	u32 spine = 0;
	u32 los = 0;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_CLKSPINESELf,
			      &spine);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR40r, TQ7_SIGDETLOSf,
			      &los);
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	tavsd_sink_printf(&sink, "\nPll sel : %u\nALOS : %u  ", spine, los);
	// Tested before ret, so a full buffer answers 1 even when one of the two reads failed. With
	// room left, the line stays in the text although the function then returns the read error.
	if (tavsd_sink_overflow(&sink)) {
		return 1;
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_get_rx_ctle_cfg_tq7(chip_info, ds_id, &sink);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_rx_ctle_cfg_tq7(chip_info, ds_id, out_str, str_len, str_offset)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_get_rx_other_cfg_tq7(chip_info, ds_id, &sink);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_rx_other_cfg_tq7(chip_info, ds_id, out_str, str_len, str_offset)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}
