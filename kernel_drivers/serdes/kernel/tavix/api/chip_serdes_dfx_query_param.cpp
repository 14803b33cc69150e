/* Single-lane reports of one lane parameter: CDR, TX swing and FIR, RX CTLE and DFE, impedance and
 * voltage. A failed read shows in the text only; a piece that does not fit ends the text, and the
 * report then answers TAVIX_ERR_PRINT. */
#include "chip_serdes_dfx.h"

// This is the highest accepted type and not a count, hence the extra entry in the name table.
#define TAVIX_ADC_TYPE_MAX 5U
#define TAVIX_ADC_NAME_LEN 32U

/* A read that failed: its line ends the report, which still answers by the text's fit alone. The
 * reports keep their own bodies around it: each reads a value of its own type. */
static u32 chip_serdes_query_failed(TAVSD_SINK_S *sink, const char *what,
				    u32 ret)
{
	tavsd_sink_printf(sink, "get serdes %s fail, ret= 0x%x\n", what, ret);
	return tavix_report_status(sink, 0);
}

// Two kinds of failure end differently here: a lane that cannot be resolved returns its code with
// no text, while a failed CDR read puts its code in the text and answers by the fit alone.
u32 chip_serdes_query_cdr_cfg(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	TAVIX_SERDES_CDR_S cdr = {};
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = CHIP_SERDES_DFX_LANE_RESOLVE(para->chip_id, para->start_sds_id,
					   &chip_info, &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	ret = TAVIX_CFG_CALL(tavix_cfg_func, tavsd_get_cdr_cfg, &chip_info,
			     chip_info.ds_id, &cdr);
	if (ret != 0) {
		return chip_serdes_query_failed(&sink, "cdr_cfg", ret);
	}
	tavsd_sink_printf(
		&sink,
		"[chip%u sds%u] cdr cfg:\n cphsofst=%u\n ephsofst=%u\n phsgn   =%u\n freqgn_cdrmode=%u\n",
		para->chip_id, para->start_sds_id, cdr.cphsofst, cdr.ephsofst,
		cdr.phsgn, cdr.freqgn_cdrmode);
	return tavix_report_status(&sink, 0);
}

// Needs no model table: the lane getter takes chip and physical lane directly, so there is no
// resolve step and every failure of the read shows as text.
u32 chip_serdes_query_tx_swing(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	u32 swing = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = chip_serdes_get_tx_swing(para->chip_id, para->start_sds_id,
				       &swing);
	if (ret != 0) {
		return chip_serdes_query_failed(&sink, "tx_swing", ret);
	}
	tavsd_sink_printf(&sink, "[chip%u sds%u] tx_swing value: 0x%x\n",
			  para->chip_id, para->start_sds_id, swing);
	return tavix_report_status(&sink, 0);
}

u32 chip_serdes_query_tx_ffe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	TAVIX_TX_FIR_PARA_S fir = {};
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = chip_serdes_get_tx_fir(para->chip_id, para->start_sds_id, &fir);
	if (ret != 0) {
		return chip_serdes_query_failed(&sink, "tx_ffe", ret);
	}
	// The main tap is printed as unsigned, the four taps around it as signed values that may be
	// negative.
	tavsd_sink_printf(
		&sink,
		"\n TXFIRPRE2:  %3d\n TXFIRPRE1:  %3d\n TXFIRMAIN:  %3u\n TXFIRPOST1: %3d\n TXFIRPOST2: %3d\n",
		fir.fir_pre2, fir.fir_pre1, fir.fir_main, fir.fir_post1,
		fir.fir_post2);
	return tavix_report_status(&sink, 0);
}

// Reads all CTLE fields in one call and prints them in groups, one line each. The pieces are
// separate prints, so a full buffer can end the text between two groups; the final status then
// tells the caller.
u32 chip_serdes_query_rx_ctle(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	TAVIX_SERDES_CTLE_FIELD_S c = {};
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = chip_serdes_get_rx_para(para->chip_id, para->start_sds_id, &c);
	if (ret != 0) {
		return chip_serdes_query_failed(&sink, "rx_ctle", ret);
	}
	tavsd_sink_printf(&sink, "\nCTLE Gain1~4:       %2u  %2u  %2u  %2u  ",
			  c.CTLEACTGN1, c.CTLEACTGN2, c.CTLEACTGN3,
			  c.CTLEACTGN4);
	tavsd_sink_printf(&sink, "\nCTLE Boost1~3:      %2u  %2u  %2u  ",
			  c.CTLEBST1, c.CTLEBST2, c.CTLEBST3);
	tavsd_sink_printf(&sink, "\nCTLE Zero1~3:       %2u  %2u  %2u  ",
			  c.CTLEZA1, c.CTLEZA2, c.CTLEZA3);
	tavsd_sink_printf(&sink, "\nCTLE Squelch1~3:    %2u  %2u  %2u  ",
			  c.CTLESQH1, c.CTLESQH2, c.CTLESQH3);
	// The CMBAND line comes before the RMBAND line here, the reverse of the brief key-register
	// row, so the two outputs cannot be compared by position.
	tavsd_sink_printf(&sink, "\nCTLE mid Cap1~3:    %2u  %2u  %2u  ",
			  c.CTLECMBAND1, c.CTLECMBAND2, c.CTLECMBAND3);
	tavsd_sink_printf(&sink, "\nCTLE mid Res1~3:    %2u  %2u  %2u  ",
			  c.CTLERMBAND1, c.CTLERMBAND2, c.CTLERMBAND3);
	tavsd_sink_printf(&sink, "\nRXCTLEREFSEL:        %u", c.RXCTLEREFSEL);
	tavsd_sink_printf(&sink, "\nCTLEPASSGN:          %u", c.CTLEPASSGN);
	return tavix_report_status(&sink, 0);
}

// The macro is looked up first because its model decides how the taps are laid out. The taps are
// read next, and the switch then chooses the labels and the number of values to print.
u32 chip_serdes_query_rx_dfe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	const CHIP_SERDES_INFO_S *chip_info =
		(const CHIP_SERDES_INFO_S *)chip_get_serdes_info(para->chip_id);
	TAVIX_SERDES_RX_TAP_S taps = {};
	// Points into the record that the tap read fills later, so the prints below see the fresh
	// values.
	const s32 *t = taps.tap_value;
	u32 macro_id = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = chip_serdes_get_phy_2_macro(para->chip_id, para->start_sds_id,
					  &macro_id);
	// A failed lookup does not end the report: it leaves a line in the text, and the taps are then
	// shown in the layout of macro 0's model.
	if (ret != 0) {
		tavsd_sink_printf(
			&sink,
			"get serdes rx_dfe fail, get_phy_2_macro_info fail, ret= 0x%x\n",
			ret);
		macro_id = 0;
	}
	/* No taps for a report that cannot show them. */
	if (tavsd_sink_overflow(&sink)) {
		return TAVIX_ERR_PRINT;
	}
	ret = chip_serdes_get_rx_tap(para->chip_id, para->start_sds_id, &taps);
	if (ret != 0) {
		return chip_serdes_query_failed(&sink, "rx_dfe", ret);
	}
	/* The two classes keep different fixed and floating taps. */
	switch (chip_info->chip_macro_info[macro_id].tavix_model) {
	// Entries 0 and 1 are centre and edge of tap 1, entries 2 to 9 are taps 2 to 9, and entries 10
	// to 15 are the six floating taps, 16 values in all.
	case TAVIX_SERDES_MODEL_TQ7BP_V200:
		tavsd_sink_printf(
			&sink,
			"\nDFE Fix   Tap1 cen edg Tape2~9: %d %d %d %d %d %d %d %d %d %d\nDFE Float Tape1~6:"
			"              %d %d %d %d %d %d",
			t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
			t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
		break;
	// Here entries 0 to 4 are the fixed taps and 5 to 10 the floating ones, 11 values in all. The
	// same index thus means different things: entry 5 is fixed tap 5 on the other model but the
	// first floating tap here.
	case TAVIX_SERDES_MODEL_TQ5BP_V200:
		tavsd_sink_printf(
			&sink,
			"\nDFE Fix   Tap1~5:   %d %d %d %d %d\nDFE Float Tape1~6:  %d %d %d %d %d %d",
			t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
			t[9], t[10]);
		break;
	// Any other model adds no tap text, and the report still answers by the fit alone.
	default:
		break;
	}
	return tavix_report_status(&sink, 0);
}

// The direction in the key selects the RX side, the TX side or both, in that order. Any other
// direction reads nothing and gives an empty report with a good status.
u32 chip_serdes_query_impedance(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	TAVIX_SERDES_RX_IMPEDANCE_S rx = {};
	TAVIX_SERDES_TX_IMPEDANCE_S tx = {};
	u32 status = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = CHIP_SERDES_DFX_LANE_RESOLVE(para->chip_id, para->start_sds_id,
					   &chip_info, &tavix_cfg_func, 2);
	if (ret != 0) {
		return ret;
	}
	if (para->direction == SERDES_DIRECTION_RX ||
	    para->direction == SERDES_DIRECTION_TX_RX) {
		// The code is only collected at this point. The values are printed whatever it is, as
		// zeros if the read left the record alone, and the failure line follows after both sides.
		status |= TAVIX_CFG_CALL(tavix_cfg_func, tavsd_get_rx_impedance,
					 &chip_info, chip_info.ds_id, &rx);
		tavsd_sink_printf(
			&sink,
			"[chip%u sds%u] rxtermcal: 0x%x\n rxtermcaldir: 0x%x\n",
			para->chip_id, para->start_sds_id, rx.rxtermcal,
			rx.rxtermcaldir);
	}
	/* The TX side is read only for a report that can still show it. */
	if (tavsd_sink_overflow(&sink)) {
		return TAVIX_ERR_PRINT;
	}
	if (para->direction == SERDES_DIRECTION_TX ||
	    para->direction == SERDES_DIRECTION_TX_RX) {
		status |= TAVIX_CFG_CALL(tavix_cfg_func, tavsd_get_tx_impedance,
					 &chip_info, chip_info.ds_id, &tx);
		tavsd_sink_printf(
			&sink,
			"[chip%u sds%u] ncaldn: 0x%x\n ncalup: 0x%x\n txphsval: 0x%x\n",
			para->chip_id, para->start_sds_id, tx.ncaldn, tx.ncalup,
			tx.txphsval);
	}
	// Both sides share one code: with both directions asked for, RX failing with 0x1 and TX with
	// 0x4 gives a single line showing 0x5.
	if (status != 0) {
		return chip_serdes_query_failed(&sink, "impedance", status);
	}
	return tavix_report_status(&sink, 0);
}

// Indexed by the ADC type, so the order is fixed: 0 is ss_adc and 5 is all. A new type needs a
// name here and a higher maximum.
static const char g_adc_name[TAVIX_ADC_TYPE_MAX + 1][TAVIX_ADC_NAME_LEN] = {
	"ss_adc", "cs_adc", "ds_adc", "hvcc", "lvcc", "all",
};

// Checks the type, prints the measurement settings, then measures and prints the result. The
// settings come first, so they are still in the text when the measurement fails.
u32 chip_serdes_query_voltage(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	// A local copy, because the key is const and the ADC call takes a pointer to the settings.
	TAVIX_ADC_PARA_S adc = pst_key->adc_param;
	u16 voltage = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	// Type 5 passes and 6 is refused. The test must stay ahead of the name lookup at the end,
	// which has no check of its own.
	if (adc.adc_type > TAVIX_ADC_TYPE_MAX) {
		tavsd_sink_printf(
			&sink, "get serdes voltage fail, illegal adctype%u\n",
			adc.adc_type);
		return tavix_report_status(&sink, 1);
	}
	tavsd_sink_printf(
		&sink,
		" adc_type = 0x%x\n adc_freq = 0x%x\n use_vbg_as_ref = 0x%x\n decm_factor = 0x%x\n ref_vol = "
		"0x%x\n avg_time = 0x%x\n return_type = 0x%x\n",
		adc.adc_type, adc.adc_freq, adc.use_vbg_as_ref, adc.decm_factor,
		adc.ref_vol, adc.avg_time, adc.return_type);
	/* No measurement for a report that cannot show it. */
	if (tavsd_sink_overflow(&sink)) {
		return TAVIX_ERR_PRINT;
	}
	ret = chip_serdes_get_adc(para->chip_id, para->start_sds_id, &adc,
				  &voltage);
	if (ret != 0) {
		return chip_serdes_query_failed(&sink, "voltage", ret);
	}
	// The name is looked up with the key's type, not the copy's, so the index stays the one
	// checked above whatever the ADC call does with the copy.
	tavsd_sink_printf(&sink, "[chip%u sds%u] %s voltage value: %u mV\n",
			  para->chip_id, para->start_sds_id,
			  g_adc_name[pst_key->adc_param.adc_type], voltage);
	return tavix_report_status(&sink, 0);
}
