/* The key-register report of one 30G-class lane: TX pattern and FIR, loss of signal, loopback, CTLE,
 * DFE taps and a four-point eye. Only the key-information type prints; every read runs even when
 * the text has no room. */
#include "tavsd_sink.h"
#include "tavsd_tq7r2.h"

// The caller packs two things into data_rate_k: the report type in bits 30 and 31, and the rate in
// bits 0 to 28. For example 0x80000000 | 25781250 is type 2 with rate 25781250. Bit 29 belongs to
// neither.
#define TQ7_REPORT_TYPE_SHIFT 30U
#define TQ7_DATA_RATE_MASK 0x1FFFFFFFU
#define TQ7_TYPE_KEY_INFO 2U

// Indexed by the SERDES_PRBS_TYPE_E value, so the order must follow that enum.
static const char *const g_key_prbs_name_tq7[] = {
	"DISABLE", "PRBS7",  "PRBS9",  "PRBS10", "PRBS11",
	"PRBS15",  "PRBS20", "PRBS23", "PRBS31", "USERDEFINE"
};

typedef struct {
	SERDES_PRBS_TYPE_E prbs;
	TAVIX_TX_FIR_PARA_S fir;
	u32 alos;
	SERDES_LOOPBACK_TYPE_E lpbk;
	TAVIX_SERDES_CTLE_FIELD_S ctle;
	TAVIX_SERDES_RX_TAP_S taps;
	TAVIX_EYE_RESULT_S eye;
} TQ7_KEY_INFO_S;

// Each read runs even if one before it failed, so a single bad register costs one item and not the
// whole report. The caller must pass a zeroed record.
static u32 tavsd_key_info_reads_tq7(CTX_S *chip_info, u32 ds_id,
				    u32 data_rate_k, TQ7_KEY_INFO_S *k)
{
	u32 ret = 0;

	ret |= tavsd_get_tx_prbs_tq7(chip_info, ds_id, &k->prbs);
	// NULL skips the FIR mode, which the report does not print.
	ret |= tavsd_get_tx_fir_tq7(chip_info, ds_id, NULL, &k->fir);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR40r, TQ7_SIGDETLOSf,
			      &k->alos);
	ret |= tavsd_get_loopback_tq7(chip_info, ds_id, &k->lpbk);
	ret |= tavsd_get_rx_para_tq7(chip_info, ds_id, &k->ctle);
	ret |= tavsd_get_rx_tap_tq7(chip_info, ds_id, &k->taps);
	// The type bits are masked off, since the scan expects a bare rate.
	ret |= tavsd_eye_online_scan_tq7(chip_info, ds_id, &k->eye,
					 data_rate_k & TQ7_DATA_RATE_MASK, 1);
	return ret;
}

// For another report type it returns 0 without touching the text or the lane. Otherwise the lines
// are written even after a failed read, and the status tells of it.
u32 tavsd_get_key_info_tq7(CTX_S *chip_info, u32 ds_id, u32 data_rate_k,
			   char *out_str, u32 str_len, u32 *str_offset)
{
	TQ7_KEY_INFO_S k = {};
	const TAVIX_SERDES_CTLE_FIELD_S *c = &k.ctle;
	const int32 *t = k.taps.tap_value;
	u32 m = chip_info->macro_id;
	TAVSD_SINK_S sink;
	u32 ret;

	if ((data_rate_k >> TQ7_REPORT_TYPE_SHIFT) != TQ7_TYPE_KEY_INFO) {
		return 0;
	}
	ret = tavsd_key_info_reads_tq7(chip_info, ds_id, data_rate_k, &k);
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	// A pattern value beyond the table falls back to entry 0 and prints as DISABLE.
	tavsd_sink_printf(
		&sink, "\nM%uDS%u tx_prbx_type: %s", m, ds_id,
		g_key_prbs_name_tq7[((u32)k.prbs <
				     ARRAY_SIZE(g_key_prbs_name_tq7)) ?
					    (u32)k.prbs :
					    0]);
	tavsd_sink_printf(
		&sink,
		"\nM%uDS%u TX_FFE: pre2=%d,pre1=%d,main=%u,post1=%d,post2=%d",
		m, ds_id, k.fir.fir_pre2, k.fir.fir_pre1, k.fir.fir_main,
		k.fir.fir_post1, k.fir.fir_post2);
	// Grouped digits have no separator: gains 3, 2, 1, 0 print as 3210. The fourth gain digit is 0
	// on this lane type, because tavsd_get_rx_para_tq7 sets it so.
	tavsd_sink_printf(
		&sink,
		"\nM%uDS%u ALOS=%u LPBK=%u CTLE:ACTGN=%u%u%u%u BST=%u%u%u PASSGN=%u ZA=%u%u%u SQH=%u%u%u "
		"RMBAND=%u%u%u CMBAND=%u%u%u HFZEN=%u%u%u",
		m, ds_id, k.alos, (u32)k.lpbk, c->CTLEACTGN1, c->CTLEACTGN2,
		c->CTLEACTGN3, c->CTLEACTGN4, c->CTLEBST1, c->CTLEBST2,
		c->CTLEBST3, c->CTLEPASSGN, c->CTLEZA1, c->CTLEZA2, c->CTLEZA3,
		c->CTLESQH1, c->CTLESQH2, c->CTLESQH3, c->CTLERMBAND1,
		c->CTLERMBAND2, c->CTLERMBAND3, c->CTLECMBAND1, c->CTLECMBAND2,
		c->CTLECMBAND3, c->CTLEHFZEN1, c->CTLEHFZEN2, c->CTLEHFZEN3);
	// Shows entries 0 to 9, the fixed taps; the moving taps in 10 to 15 are read but not printed.
	tavsd_sink_printf(
		&sink,
		"\nM%uDS%u DFE Fix:Tap1 cen=%d,Tap1 edg=%d,Tap2=%d,Tap3=%d,Tap4=%d,Tap5=%d,Tap6=%d,Tap7=%d,"
		"Tap8=%d,Tap9=%d",
		m, ds_id, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
		t[9]);
	tavsd_sink_printf(
		&sink,
		"\nM%uDS%u four eye:upPoint:%d,downPoint:%d,leftPoint:%d,rightPoint:%d",
		m, ds_id, k.eye.iVp, k.eye.iVn, k.eye.iPn, k.eye.iPp);
	// Overflow wins over a read failure: the caller gets 1 and the read status is dropped.
	if (tavsd_sink_overflow(&sink)) {
		return 1;
	}
	return ret;
}
