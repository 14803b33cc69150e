/* One conversion routine for the macro's three kinds of converter (clock slice, shared sensors,
 * each lane), each described by its 16 fields in fixed roles. */
#include "tavsd_tq5r2.h"

// Runs an averaged conversion on one of three converters and returns either the raw average or a
// value scaled to the reference voltage. Each public entry picks a field table and a clock
// divider, then calls the same routine. That routine reaches registers only through table
// positions, so the order of entries in a table is part of the code. Setup runs once, the reset,
// compare and read steps repeat for each sample, and the last two table fields are cleared at the
// end.
#define TQ5_ADC_FIELD_NUM 16U
#define TQ5_ADC_DECM_MAX 3U /* DECMFACTOR is two bits wide */
#define TQ5_ADC_TYPE_DS 2U

/* Roles by position: power, test enable, common mode, decimation, filter order, conversion mode,
 * absolute measurement, clock divider, reset, status read, reference code, reset release, status
 * wait, data, then the two fields cleared at the end. */
static const TAVSD_REG_FIELD_S g_tq5_cs_adc[TQ5_ADC_FIELD_NUM] = {
	{ CS_CSR7r, TQ5_ADCPWRDBf },	    { CS_CSR26r, TQ5_ADCTSTENf },
	{ CS_CSR26r, TQ5_ADCVCMCTRLf },	    { CS_CSR50r, TQ5_CSDECMFACTORf },
	{ CS_CSR50r, TQ5_CSDFORDERf },	    { CS_CSR50r, TQ5_CSADCCONVMODEf },
	{ CS_CSR26r, TQ5_ADCABSMEASENf },   { CS_CSR49r, TQ5_CSADCCLKDIVf },
	{ CS_CSR26r, TQ5_ADCRSTBf },	    { CS_CSR51r, TQ5_CSDFCOMPSTATUSf },
	{ CS_CSR50r, TQ5_CSDFREFCODEf },    { CS_CSR26r, TQ5_ADCRSTBf },
	{ CS_CSR51r, TQ5_CSDFCOMPSTATUSf }, { CS_CSR51r, TQ5_CSDFDATAf },
	{ CS_CSR26r, TQ5_ADCRSTBf },	    { CS_CSR7r, TQ5_ADCPWRDBf },
};

// Positions 8 and 11 name the same reset field because it is written 0 and then 1, and 9 and 12
// the same status field because it is read and then waited on. The last two clear power before
// reset here, while the clock-slice table clears reset first.
static const TAVSD_REG_FIELD_S g_tq5_ds_adc[TQ5_ADC_FIELD_NUM] = {
	{ DSCLK_CSR8r, TQ5_DSADCPWRDBf },
	{ DSCLK_CSR8r, TQ5_DSADCTESTENBf },
	{ DSCLK_CSR8r, TQ5_DSADCVCMCTRLf },
	{ DSCLK_CSR20r, TQ5_DSDECMFACTORf },
	{ DSCLK_CSR20r, TQ5_DSDFORDERf },
	{ DSCLK_CSR19r, TQ5_DSADCCONVMODEf },
	{ DSCLK_CSR8r, TQ5_DSADCABSMEASENBf },
	{ DSCLK_CSR19r, TQ5_DSADCCLKDIVf },
	{ DSCLK_CSR17r, TQ5_DSADCRSTBf },
	{ DSCLK_CSR21r, TQ5_DSDFCOMPSTATUSf },
	{ DSCLK_CSR20r, TQ5_DSDFREFCODEf },
	{ DSCLK_CSR17r, TQ5_DSADCRSTBf },
	{ DSCLK_CSR21r, TQ5_DSDFCOMPSTATUSf },
	{ DSCLK_CSR21r, TQ5_DSDFDATAf },
	{ DSCLK_CSR8r, TQ5_DSADCPWRDBf },
	{ DSCLK_CSR17r, TQ5_DSADCRSTBf },
};

// These fields sit in clock-slice registers, so the sensors are addressed with TAVIX_MCU_ID and
// not with a lane number.
static const TAVSD_REG_FIELD_S g_tq5_ss_adc[TQ5_ADC_FIELD_NUM] = {
	{ CS_CSR35r, TQ5_SSADCPWRDBf },	    { CS_CSR39r, TQ5_SSADCTSTENf },
	{ CS_CSR39r, TQ5_SSADCVCMCTRLf },   { CS_CSR53r, TQ5_SSDECMFACTORf },
	{ CS_CSR53r, TQ5_SSDFORDERf },	    { CS_CSR53r, TQ5_SSADCCONVMODEf },
	{ CS_CSR39r, TQ5_SSADCABSMEASENf }, { CS_CSR52r, TQ5_SSADCCLKDIVf },
	{ CS_CSR39r, TQ5_SSADCRSTBf },	    { CS_CSR54r, TQ5_SSDFCOMPSTATUSf },
	{ CS_CSR53r, TQ5_SSDFREFCODEf },    { CS_CSR39r, TQ5_SSADCRSTBf },
	{ CS_CSR54r, TQ5_SSDFCOMPSTATUSf }, { CS_CSR54r, TQ5_SSDFDATAf },
	{ CS_CSR35r, TQ5_SSADCPWRDBf },	    { CS_CSR39r, TQ5_SSADCRSTBf },
};

static u32 tavsd_adc_write_tq5(CTX_S *chip_info, u32 ds_id,
			       const TAVSD_REG_FIELD_S *f, u32 value)
{
	return tavsd_reg_write_ensure(chip_info, ds_id, f->reg_id, f->field_id,
				      value);
}

static u32 tavsd_adc_read_tq5(CTX_S *chip_info, u32 ds_id,
			      const TAVSD_REG_FIELD_S *f, u32 *value)
{
	return tavsd_read_reg(chip_info, ds_id, f->reg_id, f->field_id, value);
}

/* Step 2 of a conversion: the converter powered and set up. */
static u32 tavsd_adc_setup_tq5(CTX_S *chip_info, u32 ds_id,
			       const TAVSD_REG_FIELD_S *l,
			       const TAVIX_ADC_PARA_S *a)
{
	u32 ret = 0;

	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[0], 1);
	// adc_type comes from the caller and is not derived from the table in use; 2 writes 1 here and
	// other types write 0.
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[1],
				   (a->adc_type == TQ5_ADC_TYPE_DS) ? 1U : 0U);
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[2], 1);
	/* The field holds two bits; a larger factor converts with its low bits and is refused after. */
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[3],
				   a->decm_factor & TQ5_ADC_DECM_MAX);
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[4], 0);
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[5], 0);
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[6], a->use_vbg_as_ref);
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[7], a->adc_freq);
	return ret;
}

// Returns 1 for an average count of 0, 2 for a failure up to the status wait, 3 for a failed last
// read or final clear, and 4 for a decimation factor above 3. The result is left untouched for 1
// and is 0 for the other failures.
static u32 tavsd_get_adc_data_tq5(CTX_S *chip_info, u32 ds_id,
				  const TAVSD_REG_FIELD_S *l,
				  const TAVIX_ADC_PARA_S *a, u16 *code)
{
	u32 sum = 0;
	u32 data = 0;
	u32 status;
	u32 full_steps;
	u32 average;
	u32 ret;
	u8 i;

	if (a->avg_time == 0) {
		return 1;
	}
	*code = 0;
	ret = tavsd_adc_setup_tq5(chip_info, ds_id, l, a);
	for (i = 0; i < a->avg_time; i++) {
		status = 0;
		ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[8], 0);
		ret |= tavsd_adc_read_tq5(chip_info, ds_id, &l[9], &status);
		status &= 1U;
		// The reference code is driven to the end that matches the present status, and the wait is
		// for the status to flip. Status 0 writes 0 and waits for 1; status 1 writes 4095 and
		// waits for 0.
		ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[10],
					   status * 4095U);
		ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[11], 1);
		ret |= tavsd_wait_reg_value(chip_info, ds_id, l[12].reg_id,
					    l[12].field_id, 1U - status,
					    LOOP_CNT_10K, TIMEOUT_10US);
		// The setup status is first looked at here, so a setup failure also comes back as step 2.
		if (ret != 0) {
			SERDES_CHK_ERR("ret", ret);
			return SERDES_STEP(ret, 2);
		}
		data = 0;
		// A plain assignment loses nothing, since ret is 0 at this point. A failed read is caught
		// by the check in the next pass, or after the loop if this was the last one.
		ret = tavsd_adc_read_tq5(chip_info, ds_id, &l[13], &data);
		sum += data;
	}
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[14], 0);
	ret |= tavsd_adc_write_tq5(chip_info, ds_id, &l[15], 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	/* A factor the two-bit field cannot hold was not the one converted with. */
	if (a->decm_factor > TQ5_ADC_DECM_MAX) {
		SERDES_PARA_ERR("(decm_factor > 3)");
		return 4;
	}
	// Full scale doubles with each decimation step: factor 0 gives 256, factor 2 gives 1024 and
	// factor 3 gives 2048.
	full_steps = (u16)(256U << a->decm_factor);
	if (full_steps == 0) {
		SERDES_PARA_ERR("(full_steps == 0)");
		return 4;
	}
	// With an average of 512, factor 2 and ref_vol 1000, the scaled result is 1000 * 512 / 1024 =
	// 500; a nonzero return_type gives 512 itself. Both divisions drop the fraction.
	average = sum / a->avg_time;
	*code = (u16)((a->return_type != 0) ?
			      average :
			      (u32)a->ref_vol * average / full_steps);
	return 0;
}

u32 tavsd_cs_get_adc_data_tq5r2(CTX_S *chip_info, TAVIX_ADC_PARA_S *adc_para,
				u16 *code)
{
	// The divider belongs to the converter, so whatever the caller put in adc_freq is overwritten,
	// here and in the other two entries.
	adc_para->adc_freq = 1;
	return tavsd_get_adc_data_tq5(chip_info, TAVIX_MCU_ID, g_tq5_cs_adc,
				      adc_para, code);
}

u32 tavsd_ds_get_adc_data_tq5r2(CTX_S *chip_info, u32 ds_id,
				TAVIX_ADC_PARA_S *adc_para, u16 *code)
{
	adc_para->adc_freq = 2;
	return tavsd_get_adc_data_tq5(chip_info, ds_id, g_tq5_ds_adc, adc_para,
				      code);
}

u32 tavsd_ss_get_adc_data_tq5r2(CTX_S *chip_info, TAVIX_ADC_PARA_S *adc_para,
				u16 *code)
{
	adc_para->adc_freq = 0;
	return tavsd_get_adc_data_tq5(chip_info, TAVIX_MCU_ID, g_tq5_ss_adc,
				      adc_para, code);
}
