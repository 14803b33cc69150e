/* Lane half of a 16G-class bring-up: each used lane configured and its calibration requested while
 * the MCU is held (step 2), then the firmware's answers checked, the lane settings saved, the use
 * mode applied and adaptation started (step 3). Lane reset reuses the single-lane pieces. */
#include <safemem.h>
#include "tavsd_tq5r2.h"

// Takes the used lanes of a macro through calibration in two calls that share the macro_init_info
// record. The first holds the MCU, writes clock, receiver and transmitter settings lane by lane,
// leaves a calibration request for each and releases the MCU. The second waits for the answers,
// holds the MCU again, clears the requests, saves the settings and starts adaptation before the
// last release. Both skip lanes whose serdes_rate_type is 0, so the record must stay the same
// between the calls.
#define TQ5_SPECIAL_CHIP 0U
#define TQ5_SPECIAL_MACRO \
	6U /* its board routing wants the other termination and driver resistors */

static const CHIP_MACRO_INFO_S *tavsd_ds_macro_tq5r2(CTX_S *chip_info)
{
	return &chip_info->chip_info->chip_macro_info[chip_info->macro_id];
}

// One value serves both the receiver termination and the transmitter driver resistor: chip 0 with
// macro 6 gives 1, while chip 0 with macro 5, or chip 1 with macro 6, gives 2.
static u32 tavsd_ressel_tq5r2(CTX_S *chip_info)
{
	return (chip_info->chip_id == TQ5_SPECIAL_CHIP &&
		chip_info->macro_id == TQ5_SPECIAL_MACRO) ?
		       1U :
		       2U;
}

// Fills *rate_mode from the register after the whole receiver word is written, so the caller gets
// the mode the lane now has. Errors are OR-ed and the later writes still run: codes 1 and 2 would
// come back as 3.
static u32 tavsd_ds_rx_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
				 const TAVIX_DS_USE_S *ds_info, u32 *rate_mode)
{
	u32 factor = tavsd_adc_prediv_factor_tq5r2(ds_info->use_mode);
	u32 rx_cfg = ds_info->rx_cfg_csr;
	u32 ret = 0;

	// Integer division drops the remainder and the 1 is added afterwards, so an exact 3200000
	// gives 2, not 1. With a factor of 40 and 156250 kHz, 31250000 / 3200000 gives 9 and the field
	// gets 10. Multiplying first keeps precision, but the product must fit the integer type.
	ret |= tavsd_reg_write_ensure(
		chip_info, ds_id, DSCLK_CSR19r, TQ5_DSADCCOMPCLKPREDIVf,
		factor * ds_info->refclk_khz * 5 / 3200000 + 1);
	osal_ms_delay(1);
	(void)tavsd_set_field(chip_info, &rx_cfg, TQ5_RXPOLARITYf,
			      ds_info->rx_pn);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR10r,
				      TQ5_DS_RX_CSR10_ALLf, rx_cfg);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_RXRATEMODEf,
			      rate_mode);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR12r,
				      TQ5_CPHSOFSTf,
				      (*rate_mode == 0) ? 32U : 0U);
	return ret;
}

static u32 tavsd_ds_ctle_cfg_tq5r2(CTX_S *chip_info, u32 ds_id,
				   const TAVIX_DS_USE_S *ds_info)
{
	static const TAVSD_FIELD_VALUE_S pcie_gains[] = {
		{ DS_RX_CSR41r, TQ5_CTLEACTGN1f, 0 },
		{ DS_RX_CSR41r, TQ5_CTLEACTGN2f, 0 },
		{ DS_RX_CSR41r, TQ5_CTLEACTGN3f, 4 },
		{ DS_RX_CSR41r, TQ5_CTLEACTGN4f, 7 },
	};
	u32 ret;

	ret = tavsd_set_rx_para_tq5r2(chip_info, ds_id, &ds_info->rx_ctle_cfg);
	// The PCIe gains go in after the lane's own CTLE settings, so they win wherever both set the
	// same field. use_mode is tested as a bit mask, so other mode bits may be set beside it.
	if ((ds_info->use_mode & TAVIX_USE_MODE_PCIE) != 0) {
		ret |= tavsd_ensure_field_set(chip_info, ds_id, pcie_gains,
					      TAVSD_SET_NUM(pcie_gains));
	}
	return ret;
}

/* Transmit FIR start values by the receiver's rate mode. */
static u32 tavsd_ds_tx_fir_start_tq5r2(CTX_S *chip_info, u32 ds_id,
				       u32 rate_mode)
{
	u32 pre2 = 0;
	u32 pre1 = 0;
	u32 main_tap = 63;
	u32 ret = 0;

	// Rate mode 0 puts the 26 on pre1 and rate mode 1 puts it on pre2, both with a main tap of 53;
	// other modes keep 63 with no pre tap.
	if (rate_mode == 0) {
		pre1 = 26;
		main_tap = 53;
	} else if (rate_mode == 1) {
		pre2 = 26;
		main_tap = 53;
	}
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR0r,
				      TQ5_TXFIRPRE2f, pre2);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR0r,
				      TQ5_TXFIRPRE1f, pre1);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR1r,
				      TQ5_TXFIRMAINf, main_tap);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR1r,
				      TQ5_TXFIRPOST1f, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR1r,
				      TQ5_TXFIRPOST2f, 0);
	return ret;
}

// The receiver part must run before the transmit FIR part, since it reads back the rate_mode that
// picks the taps. The receive and transmit words are built in local copies of the record's base
// values, so ds_info stays unchanged. Each group of writes returns its own step number on failure,
// which shows how far the set-up came.
u32 tavsd_ds_cfg_before_calib_tq5r2(CTX_S *chip_info, u32 ds_id,
				    const TAVIX_DS_USE_S *ds_info)
{
	u32 ressel = tavsd_ressel_tq5r2(chip_info);
	u32 tx_cfg = ds_info->tx_cfg_csr;
	u32 rate_mode = 0;
	u32 ret = 0;

	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR0r,
				      TQ5_CLKSPINESELf, ds_info->cs_sel);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR0r,
				      TQ5_TXBYPASSENf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSCLK_CSR0r,
				      TQ5_TXCLKSPINESELf, ds_info->cs_sel);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_ds_rx_cfg_tq5r2(chip_info, ds_id, ds_info, &rate_mode);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_rx_cfg_tq5r2(chip_info, ds_id, ds_info, &rate_mode)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR31r,
				     TQ5_RXTERM_RESSELf, ressel);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR31r, TQ5_RXTERM_RESSELf, ressel)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	ret = tavsd_ds_ctle_cfg_tq5r2(chip_info, ds_id, ds_info);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_ctle_cfg_tq5r2(chip_info, ds_id, ds_info)",
			ret);
		return SERDES_STEP(ret, 6);
	}
	(void)tavsd_set_field(chip_info, &tx_cfg, TQ5_TXPOLARITYf,
			      ds_info->tx_pn);
	(void)tavsd_set_field(chip_info, &tx_cfg, TQ5_TXDEADBANDSELf, 1);
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR2r,
				     TQ5_DS_TX_CSR2_ALLf, tx_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR2r, TQ5_DS_TX_CSR2_ALLf, tx_cfg)",
			ret);
		return SERDES_STEP(ret, 7);
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR33r,
				     TQ5_PICODEIN_SELf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR34r,
				      TQ5_TXDRV_RESSELf, ressel);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 9);
	}
	ret = tavsd_ds_tx_fir_start_tq5r2(chip_info, ds_id, rate_mode);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_tx_fir_start_tq5r2(chip_info, ds_id, rate_mode)",
			ret);
		return SERDES_STEP(ret, 10);
	}
	ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR15r,
				     TQ5_TXDRVREGLVLf, 5);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, ds_id, DS_TX_CSR15r, TQ5_TXDRVREGLVLf, 5)",
			ret);
		return SERDES_STEP(ret, 11);
	}
	return 0;
}

// Returns 1 for a null record and 0 when lane init is not asked for. A failure returns at once, so
// the lanes after it are neither configured nor given a request.
u32 tavsd_macro_cfg_before_ds_calib_tq5r2(CTX_S *chip_info,
					  TAVIX_MACRO_INIT_S *macro_init_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_ds_macro_tq5r2(chip_info);
	u32 started = 0;
	u32 ds_id;
	u32 ret;

	if (macro_init_info == NULL) {
		SERDES_PARA_ERR("macro_init_info == NULL");
		return 1;
	}
	if (macro_init_info->macro_ds_init_flag == 0) {
		return 0;
	}
	// Both limits are needed: ds_num is the macro's lane count, and CHIP_MACRO_DS_MAX bounds the
	// index into ds_info.
	for (ds_id = 0; ds_id < macro->ds_num && ds_id < CHIP_MACRO_DS_MAX;
	     ds_id++) {
		const TAVIX_DS_USE_S *ds = &macro_init_info->ds_info[ds_id];

		if (ds->serdes_rate_type == 0) {
			continue;
		}
		// The MCU is put in reset once, at the first used lane, so a macro without used lanes
		// leaves its firmware undisturbed. With the MCU held, the firmware cannot act on
		// half-written settings.
		if (started == 0) {
			ret = tavsd_set_mcu_reset_tq5r2(chip_info,
							SERDES_RESET);
			if (ret != 0) {
				SERDES_CHK_ERR(
					"tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET)",
					ret);
				return SERDES_STEP(ret, 1);
			}
			started = 1;
		}
		ret = tavsd_ds_cfg_before_calib_tq5r2(chip_info, ds_id, ds);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_ds_cfg_before_calib_tq5r2(chip_info, ds_id, ds)",
				ret);
			return SERDES_STEP(ret, 2);
		}
		ret = tavsd_ds_calib_start_tq5r2(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_ds_calib_start_tq5r2(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 3);
		}
	}
	// Released only after the last lane, so the firmware finds all the requests in place when it
	// starts.
	if (started != 0) {
		ret = tavsd_release_mcu_tq5r2(chip_info);
		if (ret != 0) {
			SERDES_CHK_ERR("tavsd_release_mcu_tq5r2(chip_info)",
				       ret);
			return SERDES_STEP(ret, 4);
		}
	}
	return 0;
}

/* What a later lane re-init rebuilds its record from. */
static u32 tavsd_ds_save_tq5r2(CTX_S *chip_info, u32 ds_id,
			       const TAVIX_DS_USE_S *ds)
{
	const CHIP_SERDES_INFO_S *topo = chip_info->chip_info;
	TAVIX_SAVE_DATA_U data;
	u32 ret = 0;

	// This runs with the MCU held. The enable and then the whole request word are cleared, so the
	// firmware does not find the old calibration request when it is released.
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ5_DS_CALIB_EN_APIf, 0);
	ret |= tavsd_write_reg(chip_info, ds_id, DSAPI_CSR0r,
			       TQ5_DSAPI_CSR0_ALLf, 0);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_TX_PN, ds_id,
				     ds->tx_pn);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RX_PN, ds_id,
				     ds->rx_pn);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_CDR_FREEZE,
				     ds_id, ds->cdr_freeze_en);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID,
				     ds_id, ds->serdes_rate_type);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL,
				     ds_id, ds->txclk_sel);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_ALIGNMODE,
				     ds_id, ds->txalignmode);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_PICODE_SEL,
				     ds_id, ds->tx_picode_sel);
	if (memset_s(&data, sizeof(data), 0, sizeof(data)) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return 1;
	}
	data.ctle_data = ds->rx_ctle_cfg;
	ret |= topo->save_process_ptr(chip_info->chip_id, chip_info->macro_id,
				      TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_RX_PARA,
				      ds_id, &data);
	// Zeroed again because the union still holds the receiver data, which could otherwise remain
	// in bytes that tx_fir does not cover.
	if (memset_s(&data, sizeof(data), 0, sizeof(data)) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return 1;
	}
	data.tx_fir = ds->ds_pre_post;
	ret |= topo->save_process_ptr(chip_info->chip_id, chip_info->macro_id,
				      TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_TX_PARA,
				      ds_id, &data);
	return ret;
}

// Works in separate passes over the lanes because they share one MCU. Each used lane must have
// answered before the MCU is held again; a reset after the first answer could cut off the
// calibration of the next lane. A timeout on one lane ends the call before any settings are saved.
u32 tavsd_macro_chk_ds_calib_tq5r2(CTX_S *chip_info,
				   TAVIX_MACRO_INIT_S *macro_init_info)
{
	const CHIP_MACRO_INFO_S *macro = tavsd_ds_macro_tq5r2(chip_info);
	u32 lanes;
	u32 ds_id;
	u32 ret;

	if (macro_init_info == NULL) {
		SERDES_PARA_ERR("macro_init_info == NULL");
		return 1;
	}
	if (macro_init_info->macro_ds_init_flag == 0) {
		return 0;
	}
	lanes = (macro->ds_num < CHIP_MACRO_DS_MAX) ? macro->ds_num :
						      CHIP_MACRO_DS_MAX;
	osal_printf("ds_calib_tq5\n");
	for (ds_id = 0; ds_id < lanes; ds_id++) {
		if (macro_init_info->ds_info[ds_id].serdes_rate_type == 0) {
			continue;
		}
		ret = tavsd_ds_api_chk_tq5r2(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_ds_api_chk_tq5r2(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 1);
		}
	}
	// Here the MCU is held even when no lane is in use, unlike in the first call, where a used
	// lane is needed to trigger it.
	ret = tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	for (ds_id = 0; ds_id < lanes; ds_id++) {
		if (macro_init_info->ds_info[ds_id].serdes_rate_type == 0) {
			continue;
		}
		ret = tavsd_ds_save_tq5r2(chip_info, ds_id,
					  &macro_init_info->ds_info[ds_id]);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 4);
		}
	}
	// A separate pass, so all used lanes are saved and their requests cleared before the first one
	// gets its use mode. Within a lane the use mode comes before the start of adaptation.
	for (ds_id = 0; ds_id < lanes; ds_id++) {
		const TAVIX_DS_USE_S *ds = &macro_init_info->ds_info[ds_id];

		if (ds->serdes_rate_type == 0) {
			continue;
		}
		ret = tavsd_macro_chk_after_ds_calib_tq5r2(
			chip_info, ds_id, ds->serdes_rate_type, ds->use_mode);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_macro_chk_after_ds_calib_tq5r2(chip_info, ds_id, serdes_rate_type, use_mode)",
				ret);
			return SERDES_STEP(ret, 5);
		}
		ret = tavsd_adapt_run_fw_com_tq5r2(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_adapt_run_fw_com_tq5r2(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 6);
		}
	}
	ret = tavsd_release_mcu_tq5r2(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_release_mcu_tq5r2(chip_info)", ret);
		return SERDES_STEP(ret, 7);
	}
	return 0;
}
