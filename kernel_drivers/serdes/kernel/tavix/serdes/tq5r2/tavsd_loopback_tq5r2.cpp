/* Lane loopbacks: parallel and serial TX to RX, and the parallel RX to TX loopback that aligns the
 * transmitter's phase to the receiver's recovered clock. Serial loopback select: 0 is the serial
 * TX-to-RX loopback (type 3), 1 the pre-driver one (type 5); set and read agree on it. */
#include "tavsd_tq5r2.h"

// Sets a lane's loopback by writing groups of fields and reads it back from four of those fields.
// Most types are plain field lists, applied as a first group and a rest; only the parallel
// RX-to-TX type needs a procedure, which waits for hardware between writes. That procedure has a
// short path for CDR mode 1 and a long one that freezes the CDR, aligns the transmit phase and
// then unfreezes it. The saved align mode and CDR freeze of the lane supply the values that the
// first groups restore.
#define TQ5_LPBK_ALIGN_POLLS LOOP_CNT_50
#define TQ5_TXPHSWRITE_ROUNDS 4U
#define TQ5_SERLPBK_SEL_SERIAL 0U
#define TQ5_SERLPBK_SEL_PRE_DRV 1U

/* Steps 3 to 6 of the RX-to-TX procedure: the phase stepped, then followed until aligned. */
static u32 tavsd_rx_2_tx_align_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 deadband = 0;
	u32 ephase = 0;
	u32 phsval = 0;
	u32 ret = 0;
	u32 wait;
	u32 i;

	// From here on results are ORed together and looked at once at the end, so a nonzero ret says
	// that something failed, not which write.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXALIGNMODEf,
			       3);
	// Each round writes 127 and then waits for the field to read 0 again, so a new step is not
	// written before the previous one has been taken. A field that stays nonzero ends the
	// procedure with step 3.
	for (i = 0; i < TQ5_TXPHSWRITE_ROUNDS; i++) {
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR4r,
				       TQ5_TXPHSWRITEf, 127);
		wait = tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR4r,
					    TQ5_TXPHSWRITEf, 0x0, LOOP_CNT_10,
					    TIMEOUT_2US);
		if (wait != 0) {
			SERDES_CHK_ERR(
				"tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR4r, TQ5_TXPHSWRITEf, 0x0, LOOP_CNT_10, "
				"TIMEOUT_2US)",
				wait);
			return SERDES_STEP(wait, 3);
		}
	}
	// Written 1 and then 0 so that the clear is a pulse and does not stay asserted.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR33r,
			       TQ5_TX_PA_STATUS_CLRf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR33r,
			       TQ5_TX_PA_STATUS_CLRf, 0);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXDEADBANDSELf,
			      &deadband);
	// The step follows the transmitter's deadband selection: 127 when it reads 1, otherwise 63.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR24r, TQ5_PHS_MV_STEPf,
			       (deadband == 1) ? 127U : 63U);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR24r,
			       TQ5_SSCDR_RX2TXLPBK_VLDf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXALIGNMODEf,
			       0);
	for (i = 0; i < TQ5_LPBK_ALIGN_POLLS; i++) {
		osal_us_delay(TIMEOUT_1MS);
		ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR51r,
				      TQ5_EPHASE_SSCf, &ephase);
		ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR24r,
				      TQ5_TXPHSVALf, &phsval);
		// The target is the receive phase advanced by 16, wrapped at 64 and doubled, because the
		// transmit value counts in half steps of it. With ephase 50, (50 + 16) % 64 = 2, so phsval
		// must be 4; with ephase 0 it must be 32. The modulo keeps the target between 0 and 126.
		if (phsval == 2 * ((ephase + 16) % 64)) {
			break;
		}
	}
	// A match breaks out with i below the limit, so equality means that no poll matched. Returning
	// here leaves the CDR frozen and the transmit data selection unchanged, as both are written
	// only after alignment.
	if (i == TQ5_LPBK_ALIGN_POLLS) {
		osal_printf(
			"\nchip_id%u macro%u ds%u sscdr loopback will be timeout!\n",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 1;
	}
	ret |= tavsd_write_reg(chip_info, ds_id, DSCLK_CSR1r,
			       TQ5_DSCLKTXCPSSCMODESELf, 1);
	ret |= tavsd_write_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_CDRFREEZEf,
			       0);
	// Switched last, so the transmitter takes the looped data only once its phase follows the
	// receiver.
	ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXDATASELf,
			       1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

// In CDR mode 1 three transmit fields are enough and no alignment is done. In other modes the CDR
// is frozen, the transmit clock switched and the aligner's status cleared, and its done flag must
// rise before tavsd_rx_2_tx_align_tq5r2 may step the phase. Both paths leave TXDATASELf at 1 on
// success.
u32 tavsd_rx_2_tx_parloop_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	u32 cdr_mode = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_CDR_MODEf,
			     &cdr_mode);
	if (ret == 0 && cdr_mode == 1) {
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ5_TXALIGNMODEf, 0);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ5_TXCLKSELf, 1);
		ret |= tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r,
				       TQ5_TXDATASELf, 1);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// The short path is complete; continuing would freeze the CDR and start an alignment this mode
	// does not use.
	if (cdr_mode == 1) {
		return 0;
	}
	(void)tavsd_write_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_CDRFREEZEf,
			      1);
	(void)tavsd_write_reg(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXCLKSELf, 1);
	(void)tavsd_write_reg(chip_info, ds_id, DS_TX_CSR33r,
			      TQ5_TX_PA_STATUS_CLRf, 1);
	(void)tavsd_write_reg(chip_info, ds_id, DS_TX_CSR33r,
			      TQ5_TX_PA_STATUS_CLRf, 0);
	ret = tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR33r,
				   TQ5_TX_PHASE_ALIGN_DONEf, 0x1, LOOP_CNT_50,
				   TIMEOUT_1MS);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_wait_reg_value(chip_info, ds_id, DS_TX_CSR33r, TQ5_TX_PHASE_ALIGN_DONEf, 0x1, "
			"LOOP_CNT_50, TIMEOUT_1MS)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return tavsd_rx_2_tx_align_tq5r2(chip_info, ds_id);
}

/* The first group of a loopback set, then the rest; a failure of the rest is step 7. */
static u32 tavsd_loopback_groups_tq5r2(CTX_S *chip_info, u32 ds_id,
				       const TAVSD_FIELD_VALUE_S *first,
				       u32 first_num, u32 first_step,
				       const TAVSD_FIELD_VALUE_S *rest,
				       u32 rest_num)
{
	// Callers without a first group pass NULL with a count of 0 and put all their fields in the
	// rest.
	u32 ret = tavsd_ensure_field_set(chip_info, ds_id, first, first_num);

	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, first_step);
	}
	ret = tavsd_ensure_field_set(chip_info, ds_id, rest, rest_num);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 7);
	}
	return 0;
}

u32 tavsd_set_loopback_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_LOOPBACK_TYPE_E loopback_type,
			     u32 txclk_sel)
{
	u32 align = 0;
	u32 freeze = 0;
	u32 ret;

	(void)txclk_sel;
	// Both saved values are fetched before the type is examined, so a failure here returns step 9
	// with no loopback field written.
	ret = tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_ALIGNMODE,
				    ds_id, &align);
	ret |= tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_DS_CDR_FREEZE,
				     ds_id, &freeze);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 9);
	}
	// Cases write only the fields they list and do not undo one another in general: the serial
	// enable is cleared only by the disable case, the parallel one by the disable and pre-driver
	// cases.
	switch (loopback_type) {
	case SERDES_LOOPBACL_ALL_DISABLE: {
		const TAVSD_FIELD_VALUE_S first[] = {
			{ DS_RX_CSR10r, TQ5_CDRFREEZEf, freeze },
			{ DS_TX_CSR2r, TQ5_TXALIGNMODEf, align },
			{ DS_TX_CSR2r, TQ5_TXDATASELf, 0 },
		};
		static const TAVSD_FIELD_VALUE_S rest[] = {
			{ DS_TX_CSR2r, TQ5_TXCLKSELf, 0 },
			{ DS_RX_CSR10r, TQ5_TXRXPARLPBKENf, 0 },
			{ DS_RX_CSR0r, TQ5_TXRXSERLPBKENf, 0 },
			{ DS_RX_CSR10r, TQ5_CDRFREEZEf, 0 },
			{ DSCLK_CSR1r, TQ5_DSCLKTXCPSSCMODESELf, 0 },
			{ DS_TX_CSR24r, TQ5_SSCDR_RX2TXLPBK_VLDf, 0 },
		};
		return tavsd_loopback_groups_tq5r2(chip_info, ds_id, first,
						   TAVSD_SET_NUM(first), 1,
						   rest, TAVSD_SET_NUM(rest));
	}
	case SERDES_LOOPBACK_PARALLEL_TX_TO_RX: {
		static const TAVSD_FIELD_VALUE_S rest[] = {
			{ DS_RX_CSR10r, TQ5_CDRFREEZEf, 1 },
			{ DS_RX_CSR10r, TQ5_TXRXPARLPBKENf, 1 },
		};
		return tavsd_loopback_groups_tq5r2(chip_info, ds_id, NULL, 0, 0,
						   rest, TAVSD_SET_NUM(rest));
	}
	case SERDES_LOOPBACK_PARALLEL_RX_TO_TX: {
		const TAVSD_FIELD_VALUE_S first[] = {
			{ DS_RX_CSR10r, TQ5_CDRFREEZEf, freeze }
		};

		// Passed as the rest, so a failed freeze restore is step 7, the same number as a failed
		// procedure below.
		ret = tavsd_loopback_groups_tq5r2(chip_info, ds_id, NULL, 0, 0,
						  first, TAVSD_SET_NUM(first));
		if (ret != 0) {
			return ret;
		}
		ret = tavsd_rx_2_tx_parloop_tq5r2(chip_info, ds_id);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_rx_2_tx_parloop_tq5r2(chip_info, ds_id)",
				ret);
			return SERDES_STEP(ret, 7);
		}
		return 0;
	}
	// The path is selected in the first group and enabled in the rest, so the enable never goes
	// out if the selection failed.
	case SERDES_LOOPBACK_SERIAL_TX_TO_RX: {
		const TAVSD_FIELD_VALUE_S first[] = {
			{ DS_RX_CSR10r, TQ5_CDRFREEZEf, freeze },
			{ DS_TX_CSR25r, TQ5_TX_TX2RXLOOPBACKSELf,
			  TQ5_SERLPBK_SEL_SERIAL },
		};
		static const TAVSD_FIELD_VALUE_S rest[] = {
			{ DS_RX_CSR51r, TQ5_SSCDR_SFTRST_CTRLf, 0 },
			{ DS_RX_CSR0r, TQ5_TXRXSERLPBKENf, 1 },
		};
		return tavsd_loopback_groups_tq5r2(chip_info, ds_id, first,
						   TAVSD_SET_NUM(first), 4,
						   rest, TAVSD_SET_NUM(rest));
	}
	case SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX: {
		const TAVSD_FIELD_VALUE_S first[] = {
			{ DS_RX_CSR10r, TQ5_CDRFREEZEf, freeze },
			{ DS_TX_CSR2r, TQ5_TXDATASELf, 0 },
		};
		static const TAVSD_FIELD_VALUE_S rest[] = {
			{ DS_TX_CSR25r, TQ5_TX_TX2RXLOOPBACKSELf,
			  TQ5_SERLPBK_SEL_PRE_DRV },
			{ DS_TX_CSR2r, TQ5_TXCLKSELf, 0 },
			{ DS_RX_CSR10r, TQ5_TXRXPARLPBKENf, 0 },
			{ DS_RX_CSR0r, TQ5_TXRXSERLPBKENf, 1 },
			{ DS_RX_CSR10r, TQ5_CDRFREEZEf, 0 },
		};
		return tavsd_loopback_groups_tq5r2(chip_info, ds_id, first,
						   TAVSD_SET_NUM(first), 5,
						   rest, TAVSD_SET_NUM(rest));
	}
	default:
		// An unknown type changes nothing in the lane.
		return 6;
	}
}

u32 tavsd_get_loopback_tq5r2(CTX_S *chip_info, u32 ds_id,
			     SERDES_LOOPBACK_TYPE_E *loopback_type)
{
	u32 par = 0;
	u32 data_sel = 0;
	u32 ser = 0;
	u32 ser_sel = 0;
	u32 ret = 0;

	// All four fields are needed to tell the types apart, so they are read first and decoded only
	// if every read succeeded; otherwise *loopback_type is not written.
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR10r,
			      TQ5_TXRXPARLPBKENf, &par);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR2r, TQ5_TXDATASELf,
			      &data_sel);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR0r, TQ5_TXRXSERLPBKENf,
			      &ser);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_TX_CSR25r,
			      TQ5_TX_TX2RXLOOPBACKSELf, &ser_sel);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	*loopback_type = tavsd_loopback_from_bits(
		par, data_sel, ser, ser_sel == TQ5_SERLPBK_SEL_PRE_DRV);
	return 0;
}
