/* Settings of a calibrated lane by its use mode: signal detect, eye monitor defaults, the PMA mode
 * the firmware adapts by, and the PMA mode's own receiver and transmitter settings. Plain field
 * writes; only a failed write can fail them. */
#include "tavsd_tq5r2.h"

// Applies the register settings a lane needs once its calibration is done, chosen by use mode.
// tavsd_macro_chk_after_ds_calib_tq5r2 drives it: signal detect first, then the eye monitor
// defaults together with the PMA mode, then the settings special to that mode. Results are ORed
// throughout, so a failed write does not stop the rest. PCIe and SAS/SATA lanes end with the pin
// enable and ready fields, which come after everything else.
static u32 tavsd_sigdet_set_tq5r2(CTX_S *chip_info, u32 ds_id, u32 bld_dly_sel)
{
	// Not static, unlike the constant tables below: it holds an argument, and a static table would
	// keep the first caller's value for every later lane.
	const TAVSD_FIELD_VALUE_S set[] = {
		{ DS_RX_CSR42r, TQ5_RX_SIGDET_BLD_DLY_SELf, bld_dly_sel },
		{ DS_RX_CSR59r, TQ5_SIGDET_VLVf, 27 },
		{ DS_RX_CSR60r, TQ5_SIGDET_WINf, 5 },
		{ DS_RX_CSR61r, TQ5_SIGDET_THR_S2f, 32 },
		{ DS_RX_CSR27r, TQ5_SIGDET_WIN_PCIEf, 5 },
		{ DS_RX_CSR60r, TQ5_SIGDET_THR_S1f, 32 },
		{ DS_RX_CSR60r, TQ5_SIGDET_ENABLEf, 1 },
		{ DS_TX_CSR10r, TQ5_TXTAPPWRDBf, 255 },
	};

	return tavsd_write_field_set(chip_info, ds_id, set, TAVSD_SET_NUM(set));
}

u32 tavsd_chk_after_ds_calib_for_pcie(CTX_S *chip_info, u32 ds_id)
{
	static const TAVSD_FIELD_VALUE_S gains[] = {
		{ DS_RX_CSR41r, TQ5_CTLEACTGN1f, 3 },
		{ DS_RX_CSR41r, TQ5_CTLEACTGN2f, 7 },
		{ DS_RX_CSR41r, TQ5_CTLEACTGN3f, 7 },
		{ DS_RX_CSR41r, TQ5_CTLEACTGN4f, 7 },
	};
	u32 ret;

	ret = tavsd_sigdet_set_tq5r2(chip_info, ds_id, 0);
	ret |= tavsd_write_field_set(chip_info, ds_id, gains,
				     TAVSD_SET_NUM(gains));
	return ret;
}

// Differs from the PCIe variant in the build delay select, 1 instead of 0, and in leaving the CTLE
// gains alone.
u32 tavsd_chk_after_ds_calib_for_sas_sata(CTX_S *chip_info, u32 ds_id)
{
	return tavsd_sigdet_set_tq5r2(chip_info, ds_id, 1);
}

static u32 tavsd_eye_and_pma_mode_tq5r2(CTX_S *chip_info, u32 ds_id,
					u32 pma_mode)
{
	// Built on each call because its last entry carries pma_mode.
	const TAVSD_FIELD_VALUE_S set[] = {
		{ DS_RX_CSR26r, TQ5_EYESCANMODE_TYPEf, 0 },
		{ DS_RX_CSR61r, TQ5_REMOTETXf, 1 },
		{ DS_RX_CSR15r, TQ5_EYEMONPWRDBf, 1 },
		{ DS_RX_CSR54r, TQ5_EYEMETRIC_SCANMODEf, 0 },
		{ DS_RX_CSR54r, TQ5_EYEMETRIC_SCANWINf, 9 },
		{ DS_RX_CSR55r, TQ5_MPHSOFST_FSTf, 10 },
		{ DS_RX_CSR55r, TQ5_MVOLOFST_FSTf, 0 },
		{ DS_RX_CSR56r, TQ5_MPHSOFST_SECf, 10 },
		{ DS_RX_CSR56r, TQ5_MVOLOFST_SECf, 20 },
		{ DS_RX_CSR10r, TQ5_CDR_MODEf, 1 },
		{ DS_TX_CSR48r, TQ5_PMA_MODEf, pma_mode },
	};

	return tavsd_write_field_set(chip_info, ds_id, set, TAVSD_SET_NUM(set));
}

u32 tavsd_chk_after_ds_calib_pma(CTX_S *chip_info, u32 ds_id, u32 pma_mode)
{
	static const TAVSD_FIELD_VALUE_S sas_sata[] = {
		{ DS_RX_CSR27r, TQ5_RXTERM_FLOATING_ENf, 0 },
		{ DS_TX_CSR0r, TQ5_TXFIRPAR_DECFS_BYPASSf, 0 },
		{ DS_RX_CSR44r, TQ5_SQUELCH_DETWINf, 1 },
		{ DS_RX_CSR63r, TQ5_SQUELCH_DETWIN0f, 4 },
		{ DS_RX_CSR37r, TQ5_SQUELCH_DET_THRf, 2 },
	};
	// Separate from the first SAS/SATA table so that the spare-bit update falls between them,
	// before squelch detection is enabled.
	static const TAVSD_FIELD_VALUE_S sas_sata_end[] = {
		{ DS_RX_CSR50r, TQ5_SQUELCH_DET_ENf, 1 },
		{ DS_RXEXT_CSR4r, TQ5_SIGDETSAMPCALENf, 1 },
	};
	static const TAVSD_FIELD_VALUE_S pcie[] = {
		{ DS_RX_CSR8r, TQ5_RXTERM_FLOATING_SELf, 0 },
		{ DS_TX_CSR10r, TQ5_TXRXDETPWRDBf, 1 },
		{ DS_TX_CSR36r, TQ5_BEACONPATGENMODEf, 1 },
		{ DS_TX_CSR5r, TQ5_TXCUSPAT1f, 0x003F },
		{ DS_TX_CSR6r, TQ5_TXCUSPAT2f, 0xF003 },
		{ DS_TX_CSR7r, TQ5_TXCUSPAT3f, 0xF003 },
		{ DS_TX_CSR8r, TQ5_TXCUSPAT4f, 0x3FF0 },
		{ DS_TX_CSR9r, TQ5_TXCUSPAT5f, 0x03FF },
		{ DS_RX_CSR63r, TQ5_BEACONDETWINf, 3 },
		{ DS_RX_CSR63r, TQ5_BEACONDETTHRESHOLDf, 32 },
		{ DS_TX_CSR0r, TQ5_TXFIRPAR_DECFS_BYPASSf, 0 },
	};
	// Shared by PCIe and SAS/SATA and written last, so the lane is reported ready only after its
	// mode settings. The pin enable also makes the FIR getter read the training fields.
	static const TAVSD_FIELD_VALUE_S pin_ready[] = {
		{ DS_TX_CSR34r, TQ5_TXDRV_MAP_SELf, 0 },
		{ DS_TX_CSR48r, TQ5_PCIE_SAS_PIN_ENf, 1 },
		{ DS_TX_CSR48r, TQ5_PCIE_SAS_RXTX_STATUS_RDYf, 1 },
	};
	u32 spare = 0;
	u32 ret;

	ret = tavsd_write_reg(chip_info, ds_id, DS_RX_CSR0r, TQ5_RXCAPBYPASSf,
			      0);
	// Normal lanes leave here and so never reach pin_ready.
	if (pma_mode == PMA_MODE_NORMAL) {
		ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR27r,
				       TQ5_RXTERM_FLOATING_ENf, 0);
		return ret;
	}
	if (pma_mode == PMA_MODE_SAS_SATA) {
		ret |= tavsd_write_field_set(chip_info, ds_id, sas_sata,
					     TAVSD_SET_NUM(sas_sata));
		// Read-modify-write that sets bit 2 and keeps the others: a field value of 1 becomes 5.
		ret |= tavsd_read_reg(chip_info, ds_id, DSCLK_CSR1r,
				      TQ5_DSCLKSPAREf, &spare);
		ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR1r,
				       TQ5_DSCLKSPAREf, spare | 4U);
		ret |= tavsd_write_field_set(chip_info, ds_id, sas_sata_end,
					     TAVSD_SET_NUM(sas_sata_end));
	} else {
		ret |= tavsd_write_field_set(chip_info, ds_id, pcie,
					     TAVSD_SET_NUM(pcie));
	}
	ret |= tavsd_write_field_set(chip_info, ds_id, pin_ready,
				     TAVSD_SET_NUM(pin_ready));
	return ret;
}

u32 tavsd_macro_chk_after_ds_calib_tq5r2(CTX_S *chip_info, u32 ds_id,
					 u32 serdes_rate_type, u32 use_mode)
{
	u32 pma_mode;
	u32 ret;

	if (serdes_rate_type == 0) {
		return 0;
	}
	// PCIe is tested first, so it wins if SAS or SATA bits are set as well. A use mode with none
	// of these bits counts as normal.
	if ((use_mode & TAVIX_USE_MODE_PCIE) != 0) {
		pma_mode = PMA_MODE_PCIE;
		ret = tavsd_chk_after_ds_calib_for_pcie(chip_info, ds_id);
	} else if ((use_mode & (TAVIX_USE_MODE_SATA | TAVIX_USE_MODE_SAS)) !=
		   0) {
		pma_mode = PMA_MODE_SAS_SATA;
		ret = tavsd_chk_after_ds_calib_for_sas_sata(chip_info, ds_id);
	} else {
		pma_mode = PMA_MODE_NORMAL;
		ret = tavsd_sigdet_set_tq5r2(chip_info, ds_id, 0);
	}
	ret |= tavsd_eye_and_pma_mode_tq5r2(chip_info, ds_id, pma_mode);
	ret |= tavsd_chk_after_ds_calib_pma(chip_info, ds_id, pma_mode);
	return ret;
}
