/* The adaptation words of a lane's firmware API block: written whole (slot 55) or as CTLE and DFE
 * enables by the lane's PMA mode (slot 56). Both run with the lane in firmware soft reset, from a
 * cleared block, and release it at the end. */
#include "tavsd_adapt_tbl_tq5r2.h"

#define TQ5_ADAPT_CTRL_OFF 3U
#define TQ5_ADAPT_CTRL_END 4U
#define TQ5_DSAPI_CLR_NUM 8U
/* This class takes the first six of SERDES_ADAPT_API_CFG_S's eight words: DSAPI_CSR0 to DSAPI_CSR5. */
#define TQ5_ADAPT_API_WORD_NUM 6U
/* DSAPI_CSR5 holds the soft reset (DS_SOFT_RESET_API, bit 1), kept asserted in a word written whole. */
#define TQ5_DSAPI_SOFT_RESET_WORD 5U
#define TQ5_DSAPI_SOFT_RESET_ON 2U

/* The whole words DSAPI_CSR0 to DSAPI_CSR7, in order. */
static const TAVSD_REG_FIELD_S g_tq5_dsapi_words[TQ5_DSAPI_CLR_NUM] = {
	{ DSAPI_CSR0r, TQ5_DSAPI_CSR0_ALLf },
	{ DSAPI_CSR1r, TQ5_DSAPI_CSR1_ALLf },
	{ DSAPI_CSR2r, TQ5_DSAPI_CSR2_ALLf },
	{ DSAPI_CSR3r, TQ5_DSAPI_CSR3_ALLf },
	{ DSAPI_CSR4r, TQ5_DSAPI_CSR4_ALLf },
	{ DSAPI_CSR5r, TQ5_DSAPI_CSR5_ALLf },
	{ DSAPI_CSR6r, TQ5_DSAPI_CSR6_ALLf },
	{ DSAPI_CSR7r, TQ5_DSAPI_CSR7_ALLf },
};

/* Every word 0 but the soft reset, which stays asserted. */
static u32 tavsd_ds_api_clr_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 ret = 0;
	u32 i;

	for (i = 0; i < TQ5_DSAPI_CLR_NUM; i++) {
		ret |= tavsd_reg_write_ensure(chip_info, ds_id,
					      g_tq5_dsapi_words[i].reg_id,
					      g_tq5_dsapi_words[i].field_id,
					      (i == TQ5_DSAPI_SOFT_RESET_WORD) ?
						      TQ5_DSAPI_SOFT_RESET_ON :
						      0U);
	}
	return ret;
}

/* A lane never brought up is refused; otherwise the firmware runs, the lane is in soft reset and
 * its API block is cleared. */
static u32 tavsd_adapt_api_start_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 plan = 0;
	u32 ret;

	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
				    ds_id, &plan);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, ds_id, &plan)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (plan == 0) {
		osal_printf(
			"\nchip_id%u macro_id %u ds_id%u can't do adapt without init.\n",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 2;
	}
	ret = tavsd_release_mcu_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_release_mcu_tq5r2(chip_info)", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_set_ds_api_reset_tq5r2(chip_info, ds_id, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_ds_api_reset_tq5r2(chip_info, ds_id, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_ds_api_clr_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_ds_api_clr_tq5r2(chip_info, ds_id)", ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}

u32 tavsd_adapt_api_tq5r2(CTX_S *chip_info, u32 ds_id,
			  SERDES_ADAPT_API_CFG_S *adapt_cfg)
{
	u32 ret;
	u32 i;

	ret = tavsd_adapt_api_start_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		return ret;
	}
	ret = 0;
	for (i = 0; i < TQ5_ADAPT_API_WORD_NUM; i++) {
		u32 word = adapt_cfg->adapt_api_value[i];
		if (i == TQ5_DSAPI_SOFT_RESET_WORD) {
			word |= TQ5_DSAPI_SOFT_RESET_ON;
		}
		ret |= tavsd_reg_write_ensure(chip_info, ds_id,
					      g_tq5_dsapi_words[i].reg_id,
					      g_tq5_dsapi_words[i].field_id,
					      word);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	ret = tavsd_set_ds_api_reset_tq5r2(chip_info, ds_id, SERDES_UNDO_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_ds_api_reset_tq5r2(chip_info, ds_id, SERDES_UNDO_RESET)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	return 0;
}

/* The enable bit of an adaptation stage in the firmware API block, and the text a failed clear
 * logs. */
typedef struct {
	u32 reg_id;
	u32 field_id;
	const char *off_text;
} TQ5_ADAPT_EN_S;

static const TQ5_ADAPT_EN_S g_tq5_ctle_en = {
	.reg_id = DSAPI_CSR2r,
	.field_id = TQ5_DS_CTLE_EN_APIf,
	.off_text =
		"tavsd_write_reg(chip_info, ds_id, DSAPI_CSR2r, TQ5_DS_CTLE_EN_APIf, 0)",
};

static const TQ5_ADAPT_EN_S g_tq5_dfe_en = {
	.reg_id = DSAPI_CSR5r,
	.field_id = TQ5_DS_DFE_EN_APIf,
	.off_text =
		"tavsd_write_reg(chip_info, ds_id, DSAPI_CSR5r, TQ5_DS_DFE_EN_APIf, 0)",
};

/* A stage's control: 0 leaves it, OFF clears its enable, from END on it is refused, and the
 * controls between 0 and OFF switch it on. */
static bool tavsd_adapt_ctrl_on_tq5r2(u32 ctrl)
{
	return ctrl != 0 && ctrl < TQ5_ADAPT_CTRL_OFF;
}

/* The controls that do not switch a stage on: 0 leaves it (0), OFF clears its enable (0, or the
 * failed write's status, logged as func's), END and above are refused (1). */
static u32 tavsd_adapt_leave_clear_or_refuse_tq5r2(CTX_S *chip_info, u32 ds_id,
						   u32 ctrl,
						   const TQ5_ADAPT_EN_S *en,
						   const char *func)
{
	u32 ret;

	if (ctrl == 0) {
		return 0;
	}
	if (ctrl >= TQ5_ADAPT_CTRL_END) {
		return 1;
	}
	ret = tavsd_write_reg(chip_info, ds_id, en->reg_id, en->field_id, 0);
	if (ret != 0) {
		SERDES_CHK_ERR_AT(func, __LINE__, en->off_text, ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

static u32 tavsd_ds_ctle_enable_tq5r2(CTX_S *chip_info, u32 ds_id, u32 ctrl)
{
	u32 pma_mode = 0;
	u32 ret;
	u32 i;

	if (!tavsd_adapt_ctrl_on_tq5r2(ctrl)) {
		return tavsd_adapt_leave_clear_or_refuse_tq5r2(
			chip_info, ds_id, ctrl, &g_tq5_ctle_en, __func__);
	}
	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r, TQ5_PMA_MODEf,
			     &pma_mode);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r, TQ5_PMA_MODEf, &pma_mode)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	if (pma_mode > PMA_MODE_NORMAL) {
		SERDES_PARA_ERR("reg_val > PMA_MODE_NORMAL");
		return 3;
	}
	for (i = 0; i < TQ5_CTLE_EN_TBL_NUM; i++) {
		const TQ5_CTLE_EN_ROW_S *row = &g_tq5_ctle_en_tbl[i];
		ret = tavsd_reg_write_ensure(chip_info, ds_id, row->reg_id,
					     row->field_id,
					     row->value[pma_mode]);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_reg_write_ensure(chip_info, ds_id, row->reg_id, row->field_id, "
				"row->value[pma_mode])",
				ret);
			return SERDES_STEP(ret, 2);
		}
	}
	return 0;
}

static u32 tavsd_ds_dfe_enable_tq5r2(CTX_S *chip_info, u32 ds_id, u32 ctrl)
{
	u32 ret;

	if (!tavsd_adapt_ctrl_on_tq5r2(ctrl)) {
		return tavsd_adapt_leave_clear_or_refuse_tq5r2(
			chip_info, ds_id, ctrl, &g_tq5_dfe_en, __func__);
	}
	ret = tavsd_ensure_field_set(chip_info, ds_id, g_tq5_dfe_en_set,
				     TQ5_DFE_EN_SET_NUM);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_ctle_dfe_api_tq5r2(CTX_S *chip_info, u32 ds_id, u32 dfe_ctrl,
			     u32 ctle_ctrl)
{
	u32 ret;

	ret = tavsd_adapt_api_start_tq5r2(chip_info, ds_id);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_ds_ctle_enable_tq5r2(chip_info, ds_id, ctle_ctrl);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_ctle_enable_tq5r2(chip_info, ds_id, ctle_ctrl)",
			ret);
		return SERDES_STEP(ret, 6);
	}
	ret = tavsd_ds_dfe_enable_tq5r2(chip_info, ds_id, dfe_ctrl);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_dfe_enable_tq5r2(chip_info, ds_id, dfe_ctrl)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	ret = tavsd_set_ds_api_reset_tq5r2(chip_info, ds_id, SERDES_UNDO_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_ds_api_reset_tq5r2(chip_info, ds_id, SERDES_UNDO_RESET)",
			ret);
		return SERDES_STEP(ret, 8);
	}
	return 0;
}
