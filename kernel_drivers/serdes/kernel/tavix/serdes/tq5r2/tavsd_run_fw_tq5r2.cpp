/* A lane's firmware API words for its PMA mode, then DFE adaptation on: what bring-up, lane reset and
 * the run-firmware action leave the firmware to work with. */
#include "tavsd_adapt_tbl_tq5r2.h"

// Prepares a lane's firmware API fields in two stages, with tavsd_adapt_run_fw_com_tq5r2 as the
// entry. It reads the PMA mode from the lane, writes the normal set or the set for the other
// modes, and then writes the DFE enables from the table shared with adaptation. The stages run in
// that order and the first one to fail ends the run, so the DFE enables are not reached after a
// failed mode set.
u32 tavsd_run_fw_com_normal_tq5(CTX_S *chip_info, u32 ds_id)
{
	// The two mode sets do not cover the same fields: SSCDR_RST_EN, for one, is only in the other
	// set, and CTLE_ZERO_ADJ_EN only in this one. A field missing from a set is not written by it.
	static const TAVSD_FIELD_VALUE_S set[] = {
		{ DSAPI_CSR2r, TQ5_DS_CTLE_EN_APIf, 1 },
		{ DSAPI_CSR6r, TQ5_CTLE_EYE_METRIC_APIf, 0 },
		{ DSAPI_CSR2r, TQ5_DS_FAST_CTLE_EN_APIf, 0 },
		{ DSAPI_CSR5r, TQ5_DS_BOOST_SQUELCH_EN_APIf, 0 },
		{ DSAPI_CSR4r, TQ5_FLOAT_DLEV_TARGET_EN_APIf, 0 },
		{ DSAPI_CSR4r, TQ5_DS_OFFSET_EN_APIf, 1 },
		{ DSAPI_CSR4r, TQ5_CTLE_TAP1_BYPASS_APIf, 0 },
		{ DSAPI_CSR4r, TQ5_CTLE_LATCHOFST_EN_APIf, 1 },
		{ DSAPI_CSR5r, TQ5_CTLE_EYELOS_PROTECT_EN_APIf, 0 },
		{ DSAPI_CSR2r, TQ5_DLEV_TARGET_APIf, 1 },
		{ DSAPI_CSR2r, TQ5_CTLE_ZERO_ADJ_EN_APIf, 0 },
		{ DSAPI_CSR4r, TQ5_CTLE_CENTER_EN_APIf, 1 },
		{ DSAPI_CSR2r, TQ5_CTLE_COARSE_TUNE_EN_APIf, 0 },
	};

	return tavsd_write_field_set(chip_info, ds_id, set, TAVSD_SET_NUM(set));
}

u32 tavsd_run_fw_com_pma01_tq5(CTX_S *chip_info, u32 ds_id, u32 pma_mode)
{
	// Offset, centring and latch offset are on for SAS/SATA and off for the other modes that come
	// here; the remaining values are fixed.
	u32 sas = (pma_mode == PMA_MODE_SAS_SATA) ? 1 : 0;
	const TAVSD_FIELD_VALUE_S set[] = {
		{ DSAPI_CSR2r, TQ5_DS_CTLE_EN_APIf, 0 },
		{ DSAPI_CSR2r, TQ5_CTLE_COARSE_TUNE_EN_APIf, 1 },
		{ DSAPI_CSR2r, TQ5_SSCDR_RST_EN_APIf, 1 },
		{ DSAPI_CSR2r, TQ5_FINE_TUNE_START_EN_APIf, 0 },
		{ DSAPI_CSR2r, TQ5_DLEV_TARGET_APIf, 1 },
		{ DSAPI_CSR2r, TQ5_COARSE_TUNE_START_EN_APIf, 0 },
		{ DSAPI_CSR2r, TQ5_DS_FAST_CTLE_EN_APIf, 1 },
		{ DSAPI_CSR4r, TQ5_DS_OFFSET_EN_APIf, sas },
		{ DSAPI_CSR4r, TQ5_FLOAT_DLEV_TARGET_EN_APIf, 1 },
		{ DSAPI_CSR4r, TQ5_CTLE_CENTER_EN_APIf, sas },
		{ DSAPI_CSR4r, TQ5_CTLE_TEMP_CFG_SQUELCH_EN_APIf, 1 },
		{ DSAPI_CSR4r, TQ5_CTLE_TAP1_BYPASS_APIf, 1 },
		{ DSAPI_CSR4r, TQ5_CTLE_ALOS_PROTECT_EN_APIf, 0 },
		{ DSAPI_CSR4r, TQ5_CTLE_LATCHOFST_EN_APIf, sas },
		{ DSAPI_CSR5r, TQ5_CTLE_EYELOS_PROTECT_EN_APIf, 0 },
		{ DSAPI_CSR6r, TQ5_CTLE_EYE_METRIC_APIf, 2 },
	};

	return tavsd_write_field_set(chip_info, ds_id, set, TAVSD_SET_NUM(set));
}

/* Adaptation's DFE enables but the temperature boost and the DFE squelch, which run-firmware leaves
 * as they are; written without read-back. */
static u32 tavsd_run_fw_com_dfe_tq5(CTX_S *chip_info, u32 ds_id)
{
	const TAVSD_FIELD_VALUE_S *row;
	u32 ret = 0;
	u32 i;

	// A failed write does not stop the loop; the codes are ORed together. A row added to the
	// shared table is written here too, unless it is added to the skip below.
	for (i = 0; i < TQ5_DFE_EN_SET_NUM; i++) {
		row = &g_tq5_dfe_en_set[i];
		if (row->field_id == TQ5_DS_TEMP_TRIG_BOOST_EN_APIf ||
		    row->field_id == TQ5_DFE_SQUELCH_EN_APIf) {
			continue;
		}
		ret |= tavsd_write_reg(chip_info, ds_id, row->reg_id,
				       row->field_id, row->value);
	}
	return ret;
}

u32 tavsd_adapt_run_fw_com_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 pma_mode = 0;
	u32 ret;

	/* Without a PMA mode read back, no set fits the lane: nothing is written. */
	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r, TQ5_PMA_MODEf,
			     &pma_mode);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_TX_CSR48r, TQ5_PMA_MODEf, &pma_mode)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Only the normal mode is tested for, so every other value read back takes the second set.
	if (pma_mode == PMA_MODE_NORMAL) {
		ret = tavsd_run_fw_com_normal_tq5(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_run_fw_com_normal_tq5(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 1);
		}
	} else {
		ret = tavsd_run_fw_com_pma01_tq5(chip_info, ds_id, pma_mode);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_run_fw_com_pma01_tq5(chip_info, ds_id, pma_mode)",
				ret);
			return SERDES_STEP(ret, 2);
		}
	}
	ret = tavsd_run_fw_com_dfe_tq5(chip_info, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}
