/* The ADC read engine of the 30G-class macro with its three users (a lane's data-slice ADC, the
 * clock-slice ADC and the shared-sensor ADC), and a lane's two supply voltages. */
#include "tavsd_tq7r2.h"

/* Positions in an ADC register list. */
enum {
	// These positions index the three tables below, whose entries carry no labels, so an insertion
	// or a swap here has to be repeated in each table at the same place. They don't give the order
	// of register writes, which the read functions set themselves.
	TQ7_ADC_PWR = 0,
	TQ7_ADC_TSTEN,
	TQ7_ADC_VCM,
	TQ7_ADC_DECM,
	TQ7_ADC_ORDER,
	TQ7_ADC_CONVMODE,
	TQ7_ADC_ABSMEAS,
	TQ7_ADC_CLKDIV,
	TQ7_ADC_RSTB,
	TQ7_ADC_COMP,
	TQ7_ADC_REFCODE,
	TQ7_ADC_DATA
};

#define TQ7_ADC_DECM_MAX 3U
#define TQ7_ADC_REFCODE_FULL 4095U

// Unlike the two lists after it, this one is used with the caller's lane number, so the same
// twelve entries serve whichever lane is asked for.
static const TAVSD_REG_FIELD_S g_ds_adc_list_tq7[TQ7_ADC_LIST_NUM] = {
	{ DSCLK_CSR5r, TQ7_DSADCPWRDBf },
	{ DSCLK_CSR6r, TQ7_DSADCTSTENf },
	{ DSCLK_CSR6r, TQ7_DSADCVCMCTRLf },
	{ DSCLK_CSR9r, TQ7_DSDECMFACTORf },
	{ DSCLK_CSR9r, TQ7_DSDFORDERf },
	{ DSCLK_CSR8r, TQ7_DSADCCONVMODEf },
	{ DSCLK_CSR6r, TQ7_DSADCABSMEASENf },
	{ DSCLK_CSR8r, TQ7_DSADCCLKDIVf },
	{ DSCLK_CSR6r, TQ7_DSADCRSTBf },
	{ DSCLK_CSR10r, TQ7_DSDFCOMPSTATUSf },
	{ DSCLK_CSR9r, TQ7_DSDFREFCODEf },
	{ DSCLK_CSR10r, TQ7_DSDFDATAf },
};

// Laid out two entries per row and read left to right, in the same positional order as the lane
// list.
static const TAVSD_REG_FIELD_S g_cs_adc_list_tq7[TQ7_ADC_LIST_NUM] = {
	{ CS_CSR7r, TQ7_ADCPWRDBf },	  { CS_CSR26r, TQ7_ADCTSTENf },
	{ CS_CSR26r, TQ7_ADCVCMCTRLf },	  { CS_CSR50r, TQ7_CSDECMFACTORf },
	{ CS_CSR50r, TQ7_CSDFORDERf },	  { CS_CSR50r, TQ7_CSADCCONVMODEf },
	{ CS_CSR26r, TQ7_ADCABSMEASENf }, { CS_CSR49r, TQ7_CSADCCLKDIVf },
	{ CS_CSR26r, TQ7_ADCRSTBf },	  { CS_CSR51r, TQ7_CSDFCOMPSTATUSf },
	{ CS_CSR50r, TQ7_CSDFREFCODEf },  { CS_CSR51r, TQ7_CSDFDATAf },
};

// Its registers and fields differ from those of the clock-slice list, so the two ADCs are set up
// and read through separate fields although both are addressed with lane number 0.
static const TAVSD_REG_FIELD_S g_ss_adc_list_tq7[TQ7_ADC_LIST_NUM] = {
	{ CS_CSR35r, TQ7_SSADCPWRDBf },	    { CS_CSR39r, TQ7_SSADCTSTENf },
	{ CS_CSR39r, TQ7_SSADCVCMCTRLf },   { CS_CSR53r, TQ7_SSDECMFACTORf },
	{ CS_CSR53r, TQ7_SSDFORDERf },	    { CS_CSR53r, TQ7_SSADCCONVMODEf },
	{ CS_CSR39r, TQ7_SSADCABSMEASENf }, { CS_CSR52r, TQ7_SSADCCLKDIVf },
	{ CS_CSR39r, TQ7_SSADCRSTBf },	    { CS_CSR54r, TQ7_SSDFCOMPSTATUSf },
	{ CS_CSR53r, TQ7_SSDFREFCODEf },    { CS_CSR54r, TQ7_SSDFDATAf },
};

/* Lane supply voltages: scaled to 800 over 1024 steps, five conversions averaged. */
static const TAVIX_ADC_PARA_S g_supply_adc_para_tq7 = { 2, 6, 1, 2, 800, 5, 0 };

static u32 tavsd_adc_write_tq7(CTX_S *chip_info, u32 ds_id,
			       const TAVSD_REG_FIELD_S *list, u32 pos,
			       u32 value)
{
	return tavsd_write_reg(chip_info, ds_id, list[pos].reg_id,
			       list[pos].field_id, value);
}

static u32 tavsd_adc_read_tq7(CTX_S *chip_info, u32 ds_id,
			      const TAVSD_REG_FIELD_S *list, u32 pos,
			      u32 *value)
{
	return tavsd_read_reg(chip_info, ds_id, list[pos].reg_id,
			      list[pos].field_id, value);
}

/* One conversion: the reference code opposite to the comparator's state, then reset released and the
 * comparator awaited to flip. */
static u32 tavsd_adc_convert_tq7(CTX_S *chip_info, u32 ds_id,
				 const TAVSD_REG_FIELD_S *list, u32 *data)
{
	// Starts at 0 so that the reference code and the awaited state below are still computed from a
	// defined value if the comparator read fails.
	u32 comp = 0;
	u32 ret = 0;

	// Reset is asserted first, so the comparator is sampled and the reference code changed while
	// the ADC is held; the release further down starts the conversion.
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_RSTB, 0);
	ret |= tavsd_adc_read_tq7(chip_info, ds_id, list, TQ7_ADC_COMP, &comp);
	// Reduced to one bit because the code below relies on 0 or 1: both the multiplication and the
	// awaited value 1 - comp would go wrong with anything larger.
	comp &= 1U;
	// A comparator at 0 gives code 0 and a wait for 1; a comparator at 1 gives code 4095 and a
	// wait for 0.
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_REFCODE,
				   comp * TQ7_ADC_REFCODE_FULL);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_RSTB, 1);
	// The data field is read only after this wait. A failed wait doesn't skip that read, but its
	// status is kept in ret, so the caller drops the value.
	ret |= tavsd_wait_reg_value(chip_info, ds_id, list[TQ7_ADC_COMP].reg_id,
				    list[TQ7_ADC_COMP].field_id, 1 - comp,
				    LOOP_CNT_10K, TIMEOUT_10US);
	ret |= tavsd_adc_read_tq7(chip_info, ds_id, list, TQ7_ADC_DATA, data);
	return ret;
}

/* A decimation factor above 3 is refused before the ADC is touched: its field has two bits, so a
 * larger one would convert at one factor and be scaled by another. */
u32 tavsd_get_adc_data_tq7(CTX_S *chip_info, u32 ds_id,
			   const TAVSD_REG_FIELD_S *list,
			   const TAVIX_ADC_PARA_S *para, u16 *result)
{
	u32 sum = 0;
	u32 data;
	u32 average;
	u32 full_steps;
	u32 ret = 0;
	u32 i;

	// The count is the divisor of the average below, so zero is turned away before any register is
	// written.
	if (para->avg_time == 0) {
		return 1;
	}
	if (para->decm_factor > TQ7_ADC_DECM_MAX) {
		SERDES_PARA_ERR("(full_steps == 0)");
		return 5;
	}
	// Setup statuses are collected with OR and checked once, so a failing write doesn't stop the
	// later ones, but no conversion starts unless all of them succeeded.
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_PWR, 1);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_TSTEN, 0);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_VCM, 1);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_DECM,
				   para->decm_factor);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_ORDER, 0);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_CONVMODE, 0);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_ABSMEAS,
				   para->use_vbg_as_ref);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_CLKDIV,
				   para->adc_freq);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// Each pass runs a complete reset, compare and release cycle, so the samples are separate
	// conversions. The first failure ends the loop and no partial average is returned.
	for (i = 0; i < para->avg_time; i++) {
		data = 0;
		ret = tavsd_adc_convert_tq7(chip_info, ds_id, list, &data);
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 3);
		}
		sum += data;
	}
	// The ADC is powered down and put back in reset before the result is computed; if either write
	// fails, *result is left untouched.
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_PWR, 0);
	ret |= tavsd_adc_write_tq7(chip_info, ds_id, list, TQ7_ADC_RSTB, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	// Integer division drops the remainder: five samples adding up to 2884 average to 576.
	average = sum / para->avg_time;
	// Factor 0 gives 256 steps and factor 3 gives 2048, so the cast loses nothing. With factor 2
	// and a reference of 800, an average of 576 becomes 800 * 576 / 1024 = 450; multiplying first
	// keeps the precision. A non-zero return_type hands back the raw average instead.
	full_steps = (u16)(256U << para->decm_factor);
	*result = (u16)((para->return_type == 0) ?
				(para->ref_vol * average / full_steps) :
				average);
	return 0;
}

u32 tavsd_cs_get_adc_data(CTX_S *chip_info, TAVIX_ADC_PARA_S *p_adc_para,
			  u16 *p_mos_df_code)
{
	return tavsd_get_adc_data_tq7(chip_info, 0, g_cs_adc_list_tq7,
				      p_adc_para, p_mos_df_code);
}

u32 tavsd_ds_get_adc_data(CTX_S *chip_info, u32 ds_id,
			  TAVIX_ADC_PARA_S *p_adc_para, u16 *p_mos_df_code)
{
	return tavsd_get_adc_data_tq7(chip_info, ds_id, g_ds_adc_list_tq7,
				      p_adc_para, p_mos_df_code);
}

u32 tavsd_ss_get_adc_data(CTX_S *chip_info, TAVIX_ADC_PARA_S *p_adc_para,
			  u16 *p_mos_df_code)
{
	return tavsd_get_adc_data_tq7(chip_info, 0, g_ss_adc_list_tq7,
				      p_adc_para, p_mos_df_code);
}

/* Millivolts: HVCC reaches the ADC halved, LVCC at nine tenths. */
u32 tavsd_get_hvcc_lvcc_tq7(CTX_S *chip_info, u32 ds_id, u16 *hvcc, u16 *lvcc)
{
	// Four of these fields end up non-zero, and the next two lists have to undo all four.
	static const TAVSD_FIELD_VALUE_S route_hvcc[] = {
		{ DS_TX_CSR32r, TQ7_TXPREDRVREGATBCTRLf, 0 },
		{ DS_TX_CSR16r, TQ7_TXDRVREGATBCTRLf, 5 },
		{ DS_TX_CSR14r, TQ7_TXTOPOTBCTRLf, 0 },
		{ DS_TX_CSR14r, TQ7_TXDRVOTBPCTRLf, 0 },
		{ DS_TX_CSR14r, TQ7_TXDRVOTBMCTRLf, 0 },
		{ DS_TX_CSR16r, TQ7_TXTOPATBCTRLf, 1 },
		{ DSCLK_CSR7r, TQ7_DSTOPATBCTRLf, 2 },
		{ DSCLK_CSR7r, TQ7_DSTOPLVLATBOUTENf, 1 },
	};
	// The leading zeros take down the HVCC path before the LVCC path is switched on.
	// TQ7_DSTOPATBCTRLf and TQ7_DSTOPLVLATBOUTENf appear twice, first 0 and then their new value,
	// so the entries must not be reordered.
	static const TAVSD_FIELD_VALUE_S route_lvcc[] = {
		{ DS_TX_CSR16r, TQ7_TXDRVREGATBCTRLf, 0 },
		{ DS_TX_CSR16r, TQ7_TXTOPATBCTRLf, 0 },
		{ DSCLK_CSR7r, TQ7_DSTOPATBCTRLf, 0 },
		{ DSCLK_CSR7r, TQ7_DSTOPLVLATBOUTENf, 0 },
		{ DSCLK_CSR4r, TQ7_VREGATBCTRLf, 0 },
		{ DSCLK_CSR7r, TQ7_DSCALCOMPATBCTRLf, 0 },
		{ DSCLK_CSR7r, TQ7_DSBIASRCVRATBCTRLf, 0 },
		{ DSCLK_CSR4r, TQ7_DSCLKTOPATBCTRLf, 1 },
		{ DSCLK_CSR7r, TQ7_DSTOPATBCTRLf, 3 },
		{ DSCLK_CSR7r, TQ7_DSTOPLVLATBOUTENf, 1 },
	};
	// Clears just the three fields that the LVCC route leaves non-zero; the transmitter fields set
	// for HVCC were already zeroed by that route.
	static const TAVSD_FIELD_VALUE_S release[] = {
		{ DSCLK_CSR4r, TQ7_DSCLKTOPATBCTRLf, 0 },
		{ DSCLK_CSR7r, TQ7_DSTOPATBCTRLf, 0 },
		{ DSCLK_CSR7r, TQ7_DSTOPLVLATBOUTENf, 0 },
	};
	// A local copy, since the lane read takes a non-const pointer and the shared parameters are
	// const. Both measurements use it, so the two codes have the same scale.
	TAVIX_ADC_PARA_S para = g_supply_adc_para_tq7;
	u16 hvcc_code = 0;
	u16 lvcc_code = 0;
	u32 ret;

	ret = tavsd_write_field_set(chip_info, ds_id, route_hvcc,
				    TAVSD_SET_NUM(route_hvcc));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_ds_get_adc_data(chip_info, ds_id, &para, &hvcc_code);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_get_adc_data(chip_info, ds_id, &adc_para, &hvcc_code)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_write_field_set(chip_info, ds_id, route_lvcc,
				    TAVSD_SET_NUM(route_lvcc));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_ds_get_adc_data(chip_info, ds_id, &para, &lvcc_code);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_ds_get_adc_data(chip_info, ds_id, &adc_para, &lvcc_code)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_write_field_set(chip_info, ds_id, release,
				    TAVSD_SET_NUM(release));
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	// Outputs are written only once both readings and the release have succeeded, and a null
	// pointer skips that value. A code of 720 gives 720 * 10 / 9 = 800.
	if (lvcc != NULL) {
		*lvcc = (u16)((u32)lvcc_code * 10U / 9U);
	}
	// Doubling undoes the halving on the way to the ADC: a code of 450 is reported as 900.
	if (hvcc != NULL) {
		*hvcc = (u16)(hvcc_code * 2U);
	}
	return 0;
}
