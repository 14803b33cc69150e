/* The key-register table: a brief one-row-per-lane table, or the model's own lane report. */
#include <safemem.h>

#include "chip_serdes_dfx.h"

// Rate and report type share one 32-bit word: the rate keeps the low 30 bits and the type takes
// the top two. A type above 3 would lose its upper bits in the shift.
#define TAVIX_KEY_RATE_MASK 0x3FFFFFFFU
#define TAVIX_KEY_TYPE_SHIFT 30U

#define TAVIX_KEY_RULE                                                                                           \
	"------------------------------------------------------------------------------------------------------" \
	"-"                                                                                                      \
	"------------------------------------------------"

// The legend and column titles are aligned by hand with the formats in
// chip_serdes_dfx_key_brief_row, so a change to a field's width or order there has to be made here
// too.
static const char g_key_brief_head[] =
	"Brief Data format\n"
	"FFE: [pre2 pre1 main post1 post2]\n"
	"CTLE: [ALOS,LPBK,ACTGN,BST,ZA,SQH,RMBAND,CMBAND,HFZEN,REFSEL,BIASTUNE,PASSGN]\n"
	"TQ7 DFE:[Tap1 CEN,EDG,Tap2,Tap3,Tap4,Tap5,Tap6,Tap7,Tap8,Tap9]\n"
	"TQ5 DFE:[Tap1,Tap2,Tap3,Tap4,Tap5,NA,NA,NA,NA,NA]\n"
	"FourEye:[downPoint,upPoint,leftPoint,rightPoint]\n"
	"key reg(only for TQ5):[CS_CSR02 CS_CSR05 TX_CSR57 RXEXT_CSR15 DS_API11]\n" TAVIX_KEY_RULE
	"\n"
	"                    [       FFE         ][                  CTLE                 ][                DFE  "
	"      "
	"           ][      FourEye      ][CS2,   CS5,  TX57, RXEXT15,DSAPI11]\n" TAVIX_KEY_RULE;
// The terminating null is taken off the size. The rule is joined from three literals, and a dash
// lost or added while editing any of them stops the build.
static_assert(sizeof(TAVIX_KEY_RULE) - 1 == 151, "key-register table rule");

/* The model's key-register text of one lane, written at the sink's offset; the lane's context and
 * rate come first. */
static u32
chip_serdes_dfx_key_reg_slot(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     const TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func,
			     u32 data_rate, u32 sub, TAVSD_SINK_S *sink)
{
	// For example, rate 10312500 (0x9D5B34) with type 1 gives 0x409D5B34. The mask keeps a larger
	// rate from spilling into the type bits.
	u32 word = (data_rate & TAVIX_KEY_RATE_MASK) |
		   (sub << TAVIX_KEY_TYPE_SHIFT);

	/* A lane that could not be looked up has no model table to call. */
	if (tavix_cfg_func == NULL) {
		return 0;
	}
	return TAVIX_CFG_CALL(tavix_cfg_func, tavsd_get_key_register_info,
			      chip_info, chip_info->ds_id, word, sink->out_str,
			      sink->str_len, sink->str_offset);
}

// Builds one table row in two stages: the common reads are all made and printed first, then the
// rate is read and the model adds its own columns. A failed read does not stop the table, it only
// adds a code at the end of the row. The row returns an error when a record cannot be cleared or
// the text does not fit.
static u32 chip_serdes_dfx_key_brief_row(u32 chip_id, u32 lane,
					 TAVSD_SINK_S *sink)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	TAVIX_SERDES_CTLE_FIELD_S c;
	TAVIX_TX_FIR_PARA_S fir;
	TAVIX_SERDES_RX_TAP_S taps;
	TAVIX_EYE_RESULT_S eye;
	SERDES_LOOPBACK_TYPE_E loopback = SERDES_LOOPBACL_ALL_DISABLE;
	// Only the address is taken here, so it does not matter that the taps are still unset; they
	// are cleared and read before t is used.
	const s32 *t = taps.tap_value;
	u32 data_rate = 0;
	u32 alos = 0;
	u32 ret = 0;

	// The row is printed even when a read fails, so the records must hold defined values
	// beforehand.
	if (memset_s(&c, sizeof(c), 0, sizeof(c)) != EOK ||
	    memset_s(&fir, sizeof(fir), 0, sizeof(fir)) != EOK ||
	    memset_s(&taps, sizeof(taps), 0, sizeof(taps)) != EOK ||
	    memset_s(&eye, sizeof(eye), 0, sizeof(eye)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	// The codes are merged with OR and every read still runs. Failures 0x2 and 0x5 show as
	// ret=0x7, so the printed value tells that something failed but not which read.
	ret |= chip_get_serdes_info_all(chip_id, lane, (void *)&chip_info,
					(void **)&tavix_cfg_func);
	ret |= chip_serdes_get_tx_fir(chip_id, lane, &fir);
	ret |= chip_serdes_get_rx_para(chip_id, lane, &c);
	ret |= chip_serdes_get_rx_tap(chip_id, lane, &taps);
	ret |= chip_serdes_eye_scan_four_point(chip_id, lane, &eye);
	ret |= chip_serdes_get_alos_status(chip_id, lane, &alos);
	ret |= chip_serdes_get_loopback(chip_id, lane, &loopback);
	/* Rows cut by the room end where the room ends; the lane is still read and scanned. */
	tavsd_sink_printf(sink,
			  "\nchip%usds%-2u(M%-2u,ds%u) [%3d,%3d,%3u,%3d,%3d]",
			  chip_id, lane, chip_info.macro_id, chip_info.ds_id,
			  fir.fir_pre2, fir.fir_pre1, fir.fir_main,
			  fir.fir_post1, fir.fir_post2);
	// Values of one group are printed without separators: gains 1, 2, 3 and 4 appear as 1234. The
	// field order has to follow the CTLE legend in the table head.
	tavsd_sink_printf(
		sink,
		"[%u,%u,%u%u%u%u,%u%u%u,%u%u%u,%u%u%u,%u%u%u,%u%u%u,%u%u%u,%u,%u,%u]",
		alos, (u32)loopback, c.CTLEACTGN1, c.CTLEACTGN2, c.CTLEACTGN3,
		c.CTLEACTGN4, c.CTLEBST1, c.CTLEBST2, c.CTLEBST3, c.CTLEZA1,
		c.CTLEZA2, c.CTLEZA3, c.CTLESQH1, c.CTLESQH2, c.CTLESQH3,
		c.CTLERMBAND1, c.CTLERMBAND2, c.CTLERMBAND3, c.CTLECMBAND1,
		c.CTLECMBAND2, c.CTLECMBAND3, c.CTLEHFZEN1, c.CTLEHFZEN2,
		c.CTLEHFZEN3, c.RXCTLEREFSEL, c.RXCTLEIBIASTUNE, c.CTLEPASSGN);
	tavsd_sink_printf(sink, "[%3d,%3d,%3d,%3d,%3d,%3d,%3d,%3d,%3d,%3d]",
			  t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
			  t[9]);
	tavsd_sink_printf(sink, "[%4d,%4d,%4d,%4d]", eye.iVn, eye.iVp, eye.iPn,
			  eye.iPp);
	/* A row that does not fit reads no rate and leaves out the model's part. */
	if (tavsd_sink_overflow(sink)) {
		return TAVIX_ERR_PRINT;
	}
	ret |= chip_serdes_get_data_rate(chip_id, lane, &data_rate);
	ret |= chip_serdes_dfx_key_reg_slot(&chip_info, tavix_cfg_func,
					    data_rate, TYPE_BRIEF_INFO, sink);
	if (ret != 0) {
		tavsd_sink_printf(sink, "ret=0x%x", ret);
	}
	// The merged read code is deliberately not passed on: a non-zero answer would make the caller
	// drop the remaining lanes.
	return tavix_report_status(sink, 0);
}

// The value in the report record picks the form: the brief table with its head, or the model's own
// report for each lane. The brief form stops when the buffer is full or a row returns an error,
// the other form visits all lanes of the range.
u32 chip_serdes_query_key_register_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
					TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	u32 sub = pst_data->value;
	TAVSD_SINK_S sink;
	u32 ret;
	u32 i;

	tavix_logout_sink_init(&sink, pst_data);
	if (sub == TYPE_BRIEF_INFO) {
		tavsd_sink_printf(&sink, "%s", g_key_brief_head);
		// The range is half open: start 4 with count 4 covers lanes 4 to 7, and a count of 0
		// leaves just the head.
		for (i = para->start_sds_id;
		     i < para->start_sds_id + para->sds_num &&
		     !tavsd_sink_overflow(&sink);
		     i++) {
			ret = chip_serdes_dfx_key_brief_row(para->chip_id, i,
							    &sink);
			if (ret != 0) {
				return ret;
			}
		}
		return tavix_report_status(&sink, 0);
	}
	// An unknown type is no error: the answer is 0 and no text is added.
	if (sub != TYPE_KEY_INFO && sub != TYPE_PCIE_LOG_INFO) {
		return 0;
	}
	/* The model writes the whole lane report; its status is not looked at. */
	for (i = para->start_sds_id; i < para->start_sds_id + para->sds_num;
	     i++) {
		// Declared inside the loop so that each lane starts with an empty table pointer. Moved
		// outside, a failed lookup could leave the previous lane's model table in use.
		CHIP_SERDES_INFO_ALL_S chip_info = {};
		TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
		u32 data_rate = 0;

		(void)chip_get_serdes_info_all(para->chip_id, i,
					       (void *)&chip_info,
					       (void **)&tavix_cfg_func);
		(void)chip_serdes_get_data_rate(para->chip_id, i, &data_rate);
		(void)chip_serdes_dfx_key_reg_slot(&chip_info, tavix_cfg_func,
						   data_rate, sub, &sink);
	}
	return 0;
}
