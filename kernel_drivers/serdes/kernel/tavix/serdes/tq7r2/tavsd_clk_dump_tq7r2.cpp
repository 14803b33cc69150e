/* Clock-slice configuration report with its PLL divider arithmetic, a lane's clock-spine select, and
 * the register dumps of the 30G-class macro: clock slice, lane, the combined dump with the firmware
 * API words (resumable across sections) and the MCU RAM. */
#include "tavsd_sink.h"
#include "tavsd_tq7r2.h"

/* Field-id sections of the map. */
#define TQ7_DUMP_CS_START 0U
#define TQ7_DUMP_DS_START 602U
#define TQ7_DUMP_CSAPI_START 1472U
#define TQ7_DUMP_DSAPI_START 1553U
#define TQ7_DUMP_END TQ7_REG_NUM
#define TQ7_RAM_DUMP_WORDS_PER_LINE 8U

static const u32 g_j40b_tq7[4] = { 10, 20, 8, 16 };
static const u32 g_j32b_tq7[4] = { 8, 16, 10, 20 };

u32 tavsd_get_ds_spine_sel_tq7(CTX_S *chip_info, u32 ds_id, u32 *spine_pll_sel)
{
	return tavsd_read_reg(chip_info, ds_id, DSCLK_CSR0r, TQ7_CLKSPINESELf,
			      spine_pll_sel);
}

/* hsclk, mclk and mclk_32b in units of 0.1 kHz; m and Na_div come from the caller. */
void tavsd_clk_calc_tq7(CTX_S *chip_info, u32 div_word0, u32 div_word1,
			u32 ref_clk_rate, TAVIX_CLK_RLT_VAL_S *rlt)
{
	u32 q = ((div_word1 >> 9) & 1U) ? 1U : 2U;
	u32 den;

	rlt->kb =
		tavsd_get_field(chip_info, div_word1, TQ7_PLL0HSCLKDIVf) % 4U +
		1U;
	rlt->j40b = g_j40b_tq7[tavsd_get_field(chip_info, div_word1,
					       TQ7_PLL0MCLKDIV40Bf) &
			       3U];
	rlt->j32b = g_j32b_tq7[tavsd_get_field(chip_info, div_word1,
					       TQ7_PLL0MCLKDIV32Bf) &
			       3U];
	rlt->S = 1;
	rlt->Nb = tavsd_get_field(chip_info, div_word0, TQ7_PLL0FBDIVSf) +
		  4U * tavsd_get_field(chip_info, div_word0, TQ7_PLL0FBDIVPf) +
		  6U;
	den = rlt->S * rlt->m * rlt->kb;
	if (den * rlt->j40b * rlt->j32b == 0) {
		return;
	}
	rlt->hsclk = (rlt->Nb * rlt->Na_div * ref_clk_rate * 10U) / den;
	rlt->mclk = rlt->hsclk / (rlt->j40b * q);
	rlt->mclk_32b = rlt->hsclk / (rlt->j32b * q);
}

typedef struct {
	u32 word0_reg, word0_field;
	u32 word1_reg, word1_field;
	u32 lock_reg, lock_field;
	u32 sel_reg, sel_field;
} TQ7_PLL_WORDS_S;

static const TQ7_PLL_WORDS_S g_pll_words_tq7[2] = {
	{ CS_CSR0r, TQ7_CS_CSR0_ALLf, CS_CSR1r, TQ7_CS_CSR1_ALLf, CS_CSR2r,
	  TQ7_PLL0OUTOFLOCKf, CS_CSR0r, TQ7_PLL0REFCLKSELf },
	{ CS_CSR3r, TQ7_CS_CSR3_ALLf, CS_CSR4r, TQ7_CS_CSR4_ALLf, CS_CSR5r,
	  TQ7_PLL1OUTOFLOCKf, CS_CSR3r, TQ7_PLL1REFCLKSELf },
};

/* The arithmetic runs also without a text sink. */
u32 tavsd_get_clk_cfg_tq7(CTX_S *chip_info, u32 pll_id, u32 ref_clk_rate_khz,
			  char *out_str, u32 str_len, u32 *str_offset)
{
	const TQ7_PLL_WORDS_S *w = &g_pll_words_tq7[(pll_id == 0) ? 0 : 1];
	TAVIX_CLK_RLT_VAL_S rlt = {};
	u32 lock = 0;
	u32 word0 = 0;
	u32 word1 = 0;
	u32 refdiv;
	u32 na;
	u32 ref_clk_sel = 0;
	TAVSD_SINK_S sink;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, 0, w->lock_reg, w->lock_field, &lock);
	ret |= tavsd_read_reg(chip_info, 0, w->word0_reg, w->word0_field,
			      &word0);
	ret |= tavsd_read_reg(chip_info, 0, w->word1_reg, w->word1_field,
			      &word1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	refdiv = (pll_id == 0) ?
			 tavsd_get_field(chip_info, word1, TQ7_PLL0REFCLKDIVf) :
			 tavsd_get_field(chip_info, word0, TQ7_PLL1REFCLKDIVf);
	na = tavsd_get_field(chip_info, word0, TQ7_PLL0VCODIVNAf);
	rlt.Na_div = (na == 3) ? 2 : na + 1;
	rlt.m = (refdiv == 0) ? 1 : refdiv;
	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	tavsd_sink_printf(&sink, "\nPLL%u is %s", pll_id,
			  (lock == 1) ? "out of lock" : "locked");
	/* The reference selection is read only after the lock state is shown. */
	if (tavsd_sink_overflow(&sink)) {
		return 1;
	}
	tavsd_clk_calc_tq7(chip_info, word0, word1, ref_clk_rate_khz, &rlt);
	ret = tavsd_read_reg(chip_info, 0, w->sel_reg, w->sel_field,
			     &ref_clk_sel);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_cs_refclk_sel_tq7(chip_info, pll_id, &ref_clk_sel)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	tavsd_sink_printf(
		&sink,
		"\nDIV CSR is 0x%04x  0x%04x\nHSCLK = REF%u * Na_div * Nb / (S * M * Kb)\n      = %u(khz) "
		"* %u * %u / (%u * %u * %u)\n      = %u\n mclk = %u   mclk_32b = %u\nSerial clk = HSCLK * "
		"2 * MODE",
		word0, word1, ref_clk_sel, ref_clk_rate_khz, rlt.Na_div, rlt.Nb,
		rlt.S, rlt.m, rlt.kb, rlt.hsclk / 10U, rlt.mclk / 10U,
		rlt.mclk_32b / 10U);
	return tavsd_sink_overflow(&sink) ? 1 : 0;
}

static bool tavsd_dump_has_room_tq7(const TAVIX_SERDES_DUMP_S *dump_data)
{
	return dump_data->out_str != NULL &&
	       dump_data->ptr_str_offset != NULL &&
	       *dump_data->ptr_str_offset < dump_data->str_len;
}

/* The header of a section in the value-only format; 1 when its print failed. */
static u32 tavsd_dump_header_tq7(CTX_S *chip_info,
				 const TAVIX_SERDES_DUMP_S *dump_data,
				 const char *slice, u32 id, const char *what)
{
	TAVSD_SINK_S sink;

	if (dump_data->log_type != TAVIX_DUMP_LOG_ONLY_VALUE ||
	    !tavsd_dump_has_room_tq7(dump_data)) {
		return 0;
	}
	tavsd_sink_init(&sink, dump_data->out_str, dump_data->str_len,
			dump_data->ptr_str_offset);
	tavsd_sink_printf(&sink, "\nChip%u Macro%u %s%u %s", chip_info->chip_id,
			  chip_info->macro_id, slice, id, what);
	return tavsd_sink_overflow(&sink) ? 1 : 0;
}

/* Resumes at the current-field word when it lies in [start, end). */
static u32 tavsd_dump_from_tq7(const TAVIX_SERDES_DUMP_S *dump_data, u32 start,
			       u32 end)
{
	u32 cur = *dump_data->ptr_cur_field_id;

	return (cur > start && cur < end) ? cur : start;
}

void tavsd_dump_cs_reg_tq7(CTX_S *chip_info, u32 cs_id,
			   TAVIX_SERDES_DUMP_S *dump_data)
{
	if (tavsd_dump_header_tq7(chip_info, dump_data, "CS", cs_id,
				  "RegValue") != 0) {
		return;
	}
	(void)tavsd_dump_reg(chip_info, 0,
			     tavsd_dump_from_tq7(dump_data, TQ7_DUMP_CS_START,
						 TQ7_DUMP_DS_START),
			     TQ7_DUMP_DS_START, dump_data);
}

void tavsd_dump_ds_reg_tq7(CTX_S *chip_info, u32 ds_id,
			   TAVIX_SERDES_DUMP_S *dump_data)
{
	if (tavsd_dump_header_tq7(chip_info, dump_data, "DS", ds_id,
				  "RegValue") != 0) {
		return;
	}
	(void)tavsd_dump_reg(chip_info, ds_id,
			     tavsd_dump_from_tq7(dump_data, TQ7_DUMP_DS_START,
						 TQ7_DUMP_CSAPI_START),
			     TQ7_DUMP_CSAPI_START, dump_data);
}

/* Sections in order; a section that stops early (its word left non-zero) ends the dump, and the
 * next call resumes in it. */
void tavsd_dump_csds_reg_tq7(CTX_S *chip_info, u32 ds_id,
			     TAVIX_SERDES_DUMP_S *dump_data)
{
	u32 cur = *dump_data->ptr_cur_field_id;

	if (cur < TQ7_DUMP_DS_START) {
		tavsd_dump_cs_reg_tq7(chip_info, 0, dump_data);
		if (*dump_data->ptr_cur_field_id != 0) {
			return;
		}
	}
	if (cur < TQ7_DUMP_CSAPI_START) {
		tavsd_dump_ds_reg_tq7(chip_info, ds_id, dump_data);
		if (*dump_data->ptr_cur_field_id != 0) {
			return;
		}
	}
	if (cur < TQ7_DUMP_DSAPI_START) {
		if (tavsd_dump_header_tq7(chip_info, dump_data, "CS", 0,
					  "APIValue") == 0) {
			(void)tavsd_dump_reg(
				chip_info, 0,
				tavsd_dump_from_tq7(dump_data,
						    TQ7_DUMP_CSAPI_START,
						    TQ7_DUMP_DSAPI_START),
				TQ7_DUMP_DSAPI_START, dump_data);
			if (*dump_data->ptr_cur_field_id != 0) {
				return;
			}
		}
	}
	if (tavsd_dump_header_tq7(chip_info, dump_data, "DS", ds_id,
				  "APIValue") != 0) {
		return;
	}
	(void)tavsd_dump_reg(chip_info, ds_id,
			     tavsd_dump_from_tq7(dump_data,
						 TQ7_DUMP_DSAPI_START,
						 TQ7_DUMP_END),
			     TQ7_DUMP_END, dump_data);
}

/* Without a sink the words are only read. */
u32 tavsd_dump_ram_reg_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
			   u32 *str_offset)
{
	TAVSD_SINK_S sink;
	u32 addr;
	u32 value;

	tavsd_sink_init(&sink, out_str, str_len, str_offset);
	for (addr = TAVSD_MCU_RAM_BASE; addr <= MCU_RAM_API_END_TQ7BP;
	     addr += 2) {
		value = 0;
		(void)tavsd_read_reg_by_addr(chip_info, addr, &value);
		if (out_str == NULL || str_offset == NULL) {
			continue;
		}
		if ((addr % 16U) == 0) {
			tavsd_sink_printf(&sink, "\n%x:", addr);
		}
		tavsd_sink_printf(&sink, "%04x ", value);
		/* No further word is read for a dump that cannot show it. */
		if (tavsd_sink_overflow(&sink)) {
			return 1;
		}
	}
	return 0;
}
