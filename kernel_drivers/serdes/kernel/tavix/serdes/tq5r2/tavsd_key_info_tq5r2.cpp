/* Slot 73: the lane's key registers as one brief line, the PCIe link log line, or the full key
 * report with the firmware's eye record and the lane supplies. Reads are made whether or not a
 * line fits the sink. */
#include <safemem.h>

#include "tavsd_sink.h"
#include "tavsd_tq5r2.h"

// Renders a lane's state as text in one of three forms, picked by the top two bits of data_rate_k.
// The entry point at the end of the file first reads five key registers, whatever the form; the
// brief line prints them, the full report takes them along with their status, and the PCIe log
// line makes its own readings. Text reaches the caller's buffer through a sink opened on out_str,
// str_len and str_offset. Read statuses are ORed together, so a failed read does not stop the
// later ones, and an overflowed sink replaces that status with 1.
#define TQ5_KEY_TYPE_SHIFT 30U
#define TQ5_KEY_BRIEF 1U
#define TQ5_KEY_PCIE_LOG 3U
// Each lane owns 28 bytes from this base, read as 16-bit words at even offsets. Lane 2 starts at
// 0x1FCE8 + 56 = 0x1FD20, and the highest offset used below is 0x18.
#define TQ5_EYE_RECORD 0x1FCE8U
#define TQ5_EYE_RECORD_STRIDE 28U
#define TQ5_LINK_LOG 0x1FC56U
#define TQ5_LINK_LOG_STRIDE 12U
#define TQ5_LINK_LOG_WORDS 9U
#define TQ5_RULE_LEN 144U

typedef struct {
	u32 cs_csr2, cs_csr5, tx_csr57, rxext_csr15, dsapi_csr11;
} TQ5_KEY_REGS_S;

// Sign-extends the low byte; the cast through u8 drops the higher bits, so a caller may pass a
// shifted word without masking it. 0x1F0 becomes 0xF0 and returns -16.
static s32 tavsd_s8_tq5r2(u32 byte)
{
	return (s32)(s8)(u8)byte;
}

// Exchanges the two low bytes and drops the rest: 0x1234 gives 0x3412. The result never exceeds
// 0xFFFF, so casting it to s32 keeps it positive.
static u32 tavsd_swap16_key_tq5r2(u32 word)
{
	return ((word & 0xFFU) << 8) | ((word >> 8) & 0xFFU);
}

static u32 tavsd_record_word_tq5r2(CTX_S *chip_info, u32 ds_id, u32 offset,
				   u32 *word)
{
	*word = 0;
	// The word was zeroed above, so it holds a defined value for printing even if the read stores
	// nothing.
	return tavsd_read_reg_by_addr(
		chip_info,
		TQ5_EYE_RECORD + TQ5_EYE_RECORD_STRIDE * ds_id + offset, word);
}

// Tries all five reads even after one fails. A non-zero result says that at least one failed, not
// which, and the caller still prints what was read.
static u32 tavsd_key_regs_tq5r2(CTX_S *chip_info, u32 ds_id, TQ5_KEY_REGS_S *r)
{
	u32 ret = 0;

	// The two CS registers are addressed through TAVIX_MCU_ID, the other three through the lane.
	ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR2r,
			      TQ5_CS_CSR2_ALLf, &r->cs_csr2);
	ret |= tavsd_read_reg(chip_info, TAVIX_MCU_ID, CS_CSR5r,
			      TQ5_CS_CSR5_ALLf, &r->cs_csr5);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR57r,
			      TQ5_DS_TX_CSR57_ALLf, &r->tx_csr57);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RXEXT_CSR15r,
			      TQ5_DS_RXEXT_CSR15_ALLf, &r->rxext_csr15);
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR11r,
			      TQ5_DSAPI_CSR11_ALLf, &r->dsapi_csr11);
	return ret;
}

static u32 tavsd_get_pcie_log_tq5r2(CTX_S *chip_info, u32 ds_id, char *out_str,
				    u32 str_len, u32 *str_offset)
{
	TAVIX_SERDES_CTLE_FIELD_S c;
	TAVIX_SERDES_RX_TAP_S taps;
	u32 tx57 = 0, rxext15 = 0, clkdiv = 0, api11 = 0, api12 = 0, losana = 0;
	u32 up = 0, down_right = 0, left = 0, pre = 0, main_tap = 0, post = 0;
	u32 log[TQ5_LINK_LOG_WORDS] = { 0 };
	TAVSD_SINK_S sink;
	u32 ret = 0;
	u32 i;

	// Cleared because both structures are printed even when the getters that fill them report an
	// error. A failure here returns before any register is read or the sink is opened.
	if (memset_s(&c, sizeof(c), 0, sizeof(c)) != EOK ||
	    memset_s(&taps, sizeof(taps), 0, sizeof(taps)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR57r,
			      TQ5_DS_TX_CSR57_ALLf, &tx57);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RXEXT_CSR15r,
			      TQ5_DS_RXEXT_CSR15_ALLf, &rxext15);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r,
			      TQ5_SIGDET_CLKDIVf, &clkdiv);
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR11r,
			      TQ5_DSAPI_CSR11_ALLf, &api11);
	ret |= tavsd_read_reg(chip_info, ds_id, DSAPI_CSR12r,
			      TQ5_DSAPI_CSR12_ALLf, &api12);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR13r, TQ5_LOSANAf,
			      &losana);
	ret |= tavsd_get_rx_para_tq5r2(chip_info, ds_id, &c);
	ret |= tavsd_get_rx_tap_tq5r2(chip_info, ds_id, &taps);
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	// The gain, boost and squelch codes are each run together without separators: gains 5, 6, 7
	// and 7 show as 5677.
	tavsd_sink_printf(
		&sink,
		"\n[m%02ud%u]%04x %04x %u %04x %04x %u %u%u%u%u %u%u%u %u%u%u %3d_%3d",
		chip_info->macro_id, ds_id, tx57, rxext15, clkdiv, api11, api12,
		losana, c.CTLEACTGN1, c.CTLEACTGN2, c.CTLEACTGN3, c.CTLEACTGN4,
		c.CTLEBST1, c.CTLEBST2, c.CTLEBST3, c.CTLESQH1, c.CTLESQH2,
		c.CTLESQH3, taps.tap_value[0], taps.tap_value[1]);
	/* The link log is read only for a report that can show it. */
	if (tavsd_sink_overflow(&sink)) {
		return 1;
	}
	// The word at 0x12 holds the upper eye point in its low byte, 0x10 the lower point in its high
	// byte and the right one in its low byte, and 0x0E the left point in its high byte.
	ret |= tavsd_record_word_tq5r2(chip_info, ds_id, 0x12, &up);
	ret |= tavsd_record_word_tq5r2(chip_info, ds_id, 0x10, &down_right);
	ret |= tavsd_record_word_tq5r2(chip_info, ds_id, 0x0E, &left);
	for (i = 0; i < TQ5_LINK_LOG_WORDS; i++) {
		ret |= tavsd_read_reg_by_addr(
			chip_info,
			TQ5_LINK_LOG + TQ5_LINK_LOG_STRIDE * ds_id + 2 * i,
			&log[i]);
	}
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR28r,
			      TQ5_TX_TRAINING_FIRPRE1f, &pre);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR28r,
			      TQ5_TX_TRAINING_FIRMAINf, &main_tap);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR28r,
			      TQ5_TX_TRAINING_FIRPOST1f, &post);
	// The first two numbers are the eye's height (up minus down) and width (right minus left),
	// from signed bytes. With up 0x14, down_right 0xEC10 and a left high byte of 0xF0, they are 20
	// - (-20) = 40 and 16 - (-16) = 32. The nine log words are byte-swapped before printing.
	tavsd_sink_printf(
		&sink,
		" %03d %03d %03d %03d %03d %03d %03d %03d %03d %03d %03d %02d %02d %02d",
		tavsd_s8_tq5r2(up & 0xFFU) - tavsd_s8_tq5r2(down_right >> 8),
		tavsd_s8_tq5r2(down_right & 0xFFU) - tavsd_s8_tq5r2(left >> 8),
		(s32)tavsd_swap16_key_tq5r2(log[0]),
		(s32)tavsd_swap16_key_tq5r2(log[1]),
		(s32)tavsd_swap16_key_tq5r2(log[2]),
		(s32)tavsd_swap16_key_tq5r2(log[3]),
		(s32)tavsd_swap16_key_tq5r2(log[4]),
		(s32)tavsd_swap16_key_tq5r2(log[5]),
		(s32)tavsd_swap16_key_tq5r2(log[6]),
		(s32)tavsd_swap16_key_tq5r2(log[7]),
		(s32)tavsd_swap16_key_tq5r2(log[8]), (s32)pre, (s32)main_tap,
		(s32)post);
	return tavsd_sink_overflow(&sink) ? 1 : ret;
}

static u32 tavsd_get_offset_tq5r2(CTX_S *chip_info, u32 ds_id,
				  TAVSD_SINK_S *sink)
{
	/* Read in this order; EPHASE_SSC, read last, is printed first. */
	static const TAVSD_REG_FIELD_S fields[] = {
		{ DS_RX_CSR12r, TQ5_CPHSOFSTf },
		{ DS_RX_CSR28r, TQ5_CTLEOFST1f },
		{ DS_RX_CSR28r, TQ5_CTLEOFST2f },
		{ DS_RX_CSR28r, TQ5_CTLEOFST3f },
		{ DS_RX_CSR29r, TQ5_CTLEOFST4f },
		{ DS_RX_CSR29r, TQ5_CTLEOFST5f },
		{ DS_RX_CSR29r, TQ5_CTLEOFST6f },
		{ DS_RX_CSR30r, TQ5_CTLEOFST7f },
		{ DS_RX_CSR35r, TQ5_MEVNSNSAMPOFSTf },
		{ DS_RX_CSR35r, TQ5_MODDSNSAMPOFSTf },
		{ DS_RX_CSR51r, TQ5_EPHASE_SSCf },
	};
	// Indexed like fields, so the print below depends on the table's order: v[0] is CPHSOFST, v[1]
	// to v[7] are CTLEOFST1 to 7, v[10] is EPHASE_SSC. An entry inserted in the table shifts the
	// values under the wrong labels unless the arguments move too.
	int32 v[ARRAY_SIZE(fields)] = { 0 };
	u32 ret = 0;
	u32 i;

	for (i = 0; i < ARRAY_SIZE(fields); i++) {
		ret |= tavsd_read_reg_with_sign(chip_info, ds_id,
						fields[i].reg_id,
						fields[i].field_id, &v[i]);
	}
	tavsd_sink_printf(
		sink,
		"\nM%dDS%d EPHASE_SSC=%d,CPHSOFST=%d CTLEOFST1=%d OFST2=%d OFST3=%d OFST4=%d OFST5=%d OFST6=%d "
		"OFST7=%d MEVNOFST=%d MODDOFST=%d",
		(int32)chip_info->macro_id, (int32)ds_id, v[10], v[0], v[1],
		v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
	return ret;
}

static u32 tavsd_get_four_eye_from_sram_tq5r2(CTX_S *chip_info, u32 ds_id,
					      TAVSD_SINK_S *sink)
{
	// Thirteen words covering offsets 0 to 0x18. w[n] holds the word at byte offset 2n, which is
	// why later indexes are written as the offset divided by 2.
	u32 w[0x1A / 2] = { 0 };
	u32 spare = 0;
	u32 ret = 0;
	u32 macro = chip_info->macro_id;
	u32 i;

	for (i = 0; i <= 0x18 / 2; i++) {
		ret |= tavsd_record_word_tq5r2(chip_info, ds_id, 2 * i, &w[i]);
	}
	// The one value in the next line that comes from a lane register and not from the record.
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR47r, TQ5_TX_SPARE12f,
			      &spare);
	tavsd_sink_printf(
		sink,
		"\nM%uDS%u Sram dlev:%d, eye err:%u,TX_SPARE12:%d,upPoint:%d,downPoint:%d,leftPoint:%d,"
		"rightPoint:%d",
		macro, ds_id, tavsd_s8_tq5r2(w[0] >> 8),
		tavsd_swap16_key_tq5r2(w[0x18 / 2]),
		tavsd_s8_tq5r2(spare & 0xFFU),
		tavsd_s8_tq5r2(w[0x12 / 2] & 0xFFU),
		tavsd_s8_tq5r2(w[0x10 / 2] >> 8),
		tavsd_s8_tq5r2(w[0x0E / 2] >> 8),
		tavsd_s8_tq5r2(w[0x10 / 2] & 0xFFU));
	// Words 1 to 4 each pack two unsigned bytes, the low one being left or down and the high one
	// right or up; set b comes first, then set a. A w[3] of 0x2A1C prints left_a 28 and right_a
	// 42.
	tavsd_sink_printf(
		sink,
		"\nM%uDS%u, bst_eye_left_b:%u,bst_eye_right_b:%u,bst_eye_down_b:%u,bst_eye_up_b:%u,"
		"bst_eye_left_a:%u,bst_eye_right_a:%u,bst_eye_down_a:%u,bst_eye_up_a:%u",
		macro, ds_id, w[1] & 0xFFU, (w[1] >> 8) & 0xFFU, w[2] & 0xFFU,
		(w[2] >> 8) & 0xFFU, w[3] & 0xFFU, (w[3] >> 8) & 0xFFU,
		w[4] & 0xFFU, (w[4] >> 8) & 0xFFU);
	return ret;
}

/* regs_ret: the status of the key register reads, which joins the others'. */
static u32 tavsd_get_key_full_tq5r2(CTX_S *chip_info, u32 ds_id,
				    const TQ5_KEY_REGS_S *r, u32 regs_ret,
				    char *out_str, u32 str_len, u32 *str_offset)
{
	SERDES_PRBS_TYPE_E prbs = SERDES_PRBS_DISABLE;
	SERDES_LOOPBACK_TYPE_E loopback = SERDES_LOOPBACL_ALL_DISABLE;
	TAVIX_SERDES_CTLE_FIELD_S c;
	TAVIX_SERDES_RX_TAP_S t;
	u32 macro = chip_info->macro_id;
	u32 pre = 0, main_tap = 0, post = 0, alos = 0;
	u16 hvcc = 0, lvcc = 0;
	TAVSD_SINK_S sink;
	u32 ret = regs_ret;
	u32 i;

	if (memset_s(&c, sizeof(c), 0, sizeof(c)) != EOK ||
	    memset_s(&t, sizeof(t), 0, sizeof(t)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	/* A line that does not fit ends the text; the reads go on, and the report's status is then 1
	 * whatever they gave. */
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	ret |= tavsd_get_tx_prbs_tq5r2(chip_info, ds_id, &prbs);
	/* The pattern field holds 16 codes; the name table ten. */
	tavsd_sink_printf(&sink, "\nM%uDS%u tx_prbx_type: %s", macro, ds_id,
			  ((u32)prbs < SERDES_PRBS_END) ?
				  g_tavsd_prbs_name_tq5r2[prbs] :
				  "Undefined");
	tavsd_sink_printf(
		&sink,
		"\nM%uDS%u CS_CSR02=0x%04x CS_CSR05=0x%04x TX_CSR57=0x%04x RXEXT_CSR15=0x%04x DS_API11=0x%04x",
		macro, ds_id, r->cs_csr2, r->cs_csr5, r->tx_csr57,
		r->rxext_csr15, r->dsapi_csr11);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR28r,
			      TQ5_TX_TRAINING_FIRPRE1f, &pre);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR28r,
			      TQ5_TX_TRAINING_FIRMAINf, &main_tap);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR28r,
			      TQ5_TX_TRAINING_FIRPOST1f, &post);
	tavsd_sink_printf(&sink, "\nM%uDS%u pcs ffe: pre[%u] main[%u] post[%u]",
			  macro, ds_id, pre, main_tap, post);
	ret |= tavsd_get_alos_status_tq5r2(chip_info, ds_id, &alos);
	ret |= tavsd_get_loopback_tq5r2(chip_info, ds_id, &loopback);
	ret |= tavsd_get_rx_para_tq5r2(chip_info, ds_id, &c);
	/* The HFZEN members are not read by this model: they print 0. */
	tavsd_sink_printf(
		&sink,
		"\nM%uDS%u ALOS=%u LPBK=%u CTLE:ACTGN=%u%u%u%u BST=%u%u%u PASSGN=%u ZA=%u%u%u SQH=%u%u%u "
		"RMBAND=%u%u%u CMBAND=%u%u%u HFZEN=%u%u%u",
		macro, ds_id, alos, (u32)loopback, c.CTLEACTGN1, c.CTLEACTGN2,
		c.CTLEACTGN3, c.CTLEACTGN4, c.CTLEBST1, c.CTLEBST2, c.CTLEBST3,
		c.CTLEPASSGN, c.CTLEZA1, c.CTLEZA2, c.CTLEZA3, c.CTLESQH1,
		c.CTLESQH2, c.CTLESQH3, c.CTLERMBAND1, c.CTLERMBAND2,
		c.CTLERMBAND3, c.CTLECMBAND1, c.CTLECMBAND2, c.CTLECMBAND3, 0U,
		0U, 0U);
	ret |= tavsd_get_rx_tap_tq5r2(chip_info, ds_id, &t);
	tavsd_sink_printf(
		&sink,
		"\nM%uDS%u DFE Fix:Tap1=%d,Tap2=%d,Tap3=%d,Tap4=%d,Tap5=%d,Tap6=%d",
		macro, ds_id, t.tap_value[0], t.tap_value[1], t.tap_value[2],
		t.tap_value[3], t.tap_value[4], t.tap_value[5]);
	ret |= tavsd_get_offset_tq5r2(chip_info, ds_id, &sink);
	ret |= tavsd_get_four_eye_from_sram_tq5r2(chip_info, ds_id, &sink);
	ret |= tavsd_get_hvcc_lvcc_tq5r2(chip_info, ds_id, &hvcc, &lvcc);
	tavsd_sink_printf(&sink, "\nM%uDS%u HVCC:%u mV, LVCC:%u mV", macro,
			  ds_id, (u32)hvcc, (u32)lvcc);
	// The closing rule needs 145 characters, newline included. If only the rule fails to fit, the
	// whole report still returns 1.
	tavsd_sink_printf(&sink, "\n");
	for (i = 0; i < TQ5_RULE_LEN; i++) {
		tavsd_sink_printf(&sink, "-");
	}
	return tavsd_sink_overflow(&sink) ? 1U : ret;
}

u32 tavsd_get_key_info_tq5r2(CTX_S *chip_info, u32 ds_id, u32 data_rate_k,
			     char *out_str, u32 str_len, u32 *str_offset)
{
	TQ5_KEY_REGS_S r = { 0, 0, 0, 0, 0 };
	// Only the top two bits matter here: 0x40000000 gives 1, the brief line, and 0xC0000000 gives
	// 3, the PCIe log line. The lower 30 bits are ignored.
	u32 kind = data_rate_k >> TQ5_KEY_TYPE_SHIFT;
	TAVSD_SINK_S sink;
	u32 ret;

	ret = tavsd_key_regs_tq5r2(chip_info, ds_id, &r);
	if (kind == TQ5_KEY_BRIEF) {
		tavsd_sink_init(&sink, out_str, str_len, str_offset);
		// Unlike the other two forms this one has no leading newline; with 16-bit values it takes
		// 36 characters.
		tavsd_sink_printf(&sink, "[0x%04x,0x%04x,0x%04x,0x%04x,0x%04x]",
				  r.cs_csr2, r.cs_csr5, r.tx_csr57,
				  r.rxext_csr15, r.dsapi_csr11);
		return tavsd_sink_overflow(&sink) ? 1 : ret;
	}
	if (kind == TQ5_KEY_PCIE_LOG) {
		return tavsd_get_pcie_log_tq5r2(chip_info, ds_id, out_str,
						str_len, str_offset);
	}
	// Kinds 0 and 2 both end up here, so a plain data rate below 0x40000000 selects the full
	// report.
	return tavsd_get_key_full_tq5r2(chip_info, ds_id, &r, ret, out_str,
					str_len, str_offset);
}
