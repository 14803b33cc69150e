/* The lane's pattern generator and checker: PRBS or the user pattern, the checker's status and
 * its error count (11-bit mantissa, 4-bit exponent). The pattern fields hold the type less one. */
#include "tavsd_tq5r2.h"

// Drives pattern testing on one lane: a generator in the DS_TX registers and a checker in the
// DS_RX registers, each with its own set and get calls. Nothing is cached here; the get calls
// rebuild the type from the enable bit and the pattern field. For the user pattern,
// tavsd_set_prbs_data_tq5r2 loads the words, while tavsd_set_tx_prbs_tq5r2 selects the pattern and
// starts the generator. Starting the checker discards old errors, and tavsd_get_prbs_status_tq5r2
// then reads what has gathered since the last read.
#define TQ5_TXDATASEL_PRBS 2U
#define TQ5_TXALIGNMODE_PRBS 3U

// Entries follow the order of the type's values, so a new type needs its name at the same
// position.
const char *const g_tavsd_prbs_name_tq5r2[SERDES_PRBS_END] = {
	"DISABLE", "PRBS7",  "PRBS9",  "PRBS10", "PRBS11",
	"PRBS15",  "PRBS20", "PRBS23", "PRBS31", "USERDEFINE",
};

u32 tavsd_set_tx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E prbs_type, u32 txclk_sel,
			    u32 txalignmode)
{
	u32 ret;

	(void)txclk_sel;
	(void)txalignmode;
	// The unsigned cast also turns a negative value into a huge one, so this single comparison
	// rejects both ends of the range.
	if ((u32)prbs_type >= SERDES_PRBS_END) {
		SERDES_PARA_ERR("prbs_type >= SERDES_PRBS_END");
		return 1;
	}
	if (prbs_type != SERDES_PRBS_DISABLE) {
		// Type 3, for example, goes into the field as 2. Pattern, data source and alignment are
		// listed ahead of the enable bit, so the generator starts fully configured. The alignment
		// is the constant above, whatever the caller passes.
		const TAVSD_FIELD_VALUE_S on[] = {
			{ DS_TX_CSR4r, TQ5_PRBSGENPATSELf, (u32)prbs_type - 1 },
			{ DS_TX_CSR2r, TQ5_TXDATASELf, TQ5_TXDATASEL_PRBS },
			{ DS_TX_CSR2r, TQ5_TXALIGNMODEf, TQ5_TXALIGNMODE_PRBS },
			{ DS_TX_CSR4r, TQ5_PRBSGENENf, 1 },
		};
		ret = tavsd_ensure_field_set(chip_info, ds_id, on,
					     TAVSD_SET_NUM(on));
	} else {
		// The reverse order: the generator is stopped first, then the data, clock and alignment
		// selects go back to 0.
		static const TAVSD_FIELD_VALUE_S off[] = {
			{ DS_TX_CSR4r, TQ5_PRBSGENENf, 0 },
			{ DS_TX_CSR2r, TQ5_TXDATASELf, 0 },
			{ DS_TX_CSR2r, TQ5_TXCLKSELf, 0 },
			{ DS_TX_CSR2r, TQ5_TXALIGNMODEf, 0 },
		};
		ret = tavsd_ensure_field_set(chip_info, ds_id, off,
					     TAVSD_SET_NUM(off));
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_get_tx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E *prbs_type)
{
	u32 enable = 0;
	u32 pattern = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR4r, TQ5_PRBSGENENf,
			     &enable);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_TX_CSR4r, TQ5_PRBSGENENf, &enable)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// The pattern field has no code for "off", so the enable bit has to be checked before the
	// pattern means anything.
	if (enable == 0) {
		*prbs_type = SERDES_PRBS_DISABLE;
		return 0;
	}
	ret = tavsd_read_reg(chip_info, ds_id, DS_TX_CSR4r, TQ5_PRBSGENPATSELf,
			     &pattern);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_TX_CSR4r, TQ5_PRBSGENPATSELf, &pattern)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	*prbs_type = (SERDES_PRBS_TYPE_E)(pattern + 1);
	return 0;
}

u32 tavsd_set_prbs_data_tq5r2(CTX_S *chip_info, u32 ds_id,
			      const TAVIX_PRBS_CUSTOM_DATA_S *custom_data)
{
	// Word 0 goes to TXCUSPAT1 and word 4 to TXCUSPAT5. custom_data is dereferenced right here, so
	// it must not be null.
	const TAVSD_FIELD_VALUE_S words[] = {
		{ DS_TX_CSR5r, TQ5_TXCUSPAT1f, custom_data->data[0] },
		{ DS_TX_CSR6r, TQ5_TXCUSPAT2f, custom_data->data[1] },
		{ DS_TX_CSR7r, TQ5_TXCUSPAT3f, custom_data->data[2] },
		{ DS_TX_CSR8r, TQ5_TXCUSPAT4f, custom_data->data[3] },
		{ DS_TX_CSR9r, TQ5_TXCUSPAT5f, custom_data->data[4] },
	};
	u32 ret = tavsd_ensure_field_set(chip_info, ds_id, words,
					 TAVSD_SET_NUM(words));

	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

u32 tavsd_set_rx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E prbs_type)
{
	u32 errors = 0;
	u32 ret;

	if ((u32)prbs_type >= SERDES_PRBS_END) {
		SERDES_PARA_ERR("prbs_type >= SERDES_PRBS_END");
		return 1;
	}
	if (prbs_type != SERDES_PRBS_DISABLE) {
		const TAVSD_FIELD_VALUE_S on[] = {
			{ DS_RX_CSR14r, TQ5_PRBSCHKPATSELf,
			  (u32)prbs_type - 1 },
			{ DS_RX_CSR14r, TQ5_PRBSCHKMODEf, 0 },
			{ DS_RX_CSR14r, TQ5_PRBSCHKENf, 1 },
		};
		ret = tavsd_ensure_field_set(chip_info, ds_id, on,
					     TAVSD_SET_NUM(on));
		/* The error register clears on read: start counting from here. */
		ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR18r,
				      TQ5_DS_RX_CSR18_ALLf, &errors);
	} else {
		ret = tavsd_reg_write_ensure(chip_info, ds_id, DS_RX_CSR14r,
					     TQ5_PRBSCHKENf, 0);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 tavsd_get_rx_prbs_tq5r2(CTX_S *chip_info, u32 ds_id,
			    SERDES_PRBS_TYPE_E *prbs_type)
{
	u32 enable = 0;
	u32 pattern = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r, TQ5_PRBSCHKENf,
			     &enable);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r, TQ5_PRBSCHKENf, &enable)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (enable == 0) {
		*prbs_type = SERDES_PRBS_DISABLE;
		return 0;
	}
	// The raw read code is returned without a step, and the type is stored either way; use it only
	// when the result is 0.
	ret = tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r, TQ5_PRBSCHKPATSELf,
			     &pattern);
	*prbs_type = (SERDES_PRBS_TYPE_E)(pattern + 1);
	return ret;
}

u32 tavsd_get_prbs_status_tq5r2(CTX_S *chip_info, u32 ds_id,
				SERDES_PRBS_STATUS_S *status)
{
	u32 enable = 0;
	u32 pattern = 0;
	u32 errors = 0;
	u32 alos = 0;
	u32 ret = 0;

	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r, TQ5_PRBSCHKENf,
			      &enable);
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR14r,
			      TQ5_PRBSCHKPATSELf, &pattern);
	// The whole register is read once, because a second read for another field would find it
	// already cleared. Each status call therefore uses up the count gathered so far.
	ret |= tavsd_read_reg(chip_info, ds_id, DS_RX_CSR18r,
			      TQ5_DS_RX_CSR18_ALLf, &errors);
	ret |= tavsd_get_alos_status_tq5r2(chip_info, ds_id, &alos);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	status->check_en = enable;
	status->check_type = (enable != 0) ? pattern + 1 : 0;
	status->error_status = tavsd_get_field(chip_info, errors, TQ5_PRBSERRf);
	// The count is mantissa shifted left by exponent: 5 with exponent 3 gives 40. The largest,
	// 2047 << 15 = 67076096, still fits in 32 bits.
	status->error_cnt =
		tavsd_get_field(chip_info, errors, TQ5_PRBSCNTf)
		<< tavsd_get_field(chip_info, errors, TQ5_PRBSCNTEXPf);
	status->alos_status = alos;
	return 0;
}
