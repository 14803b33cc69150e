/* Clock-slice values of a 16G-class macro: a PLL's output clock from its dividers, its spread
 * spectrum, and the copy of the hardware settings into the saved state at module load. */
#include <safemem.h>

#include "tavsd_tq5r2.h"

// Reads and sets clock-slice values and copies hardware settings into the saved state. The
// frequency query picks a row of field ids for the PLL, reads all its fields through a helper that
// finds the register from the field id, and computes the clock from them. The spread-spectrum call
// only writes. The sync call uses the same read helper for single fields, then stores whole
// receive and transmit records lane by lane through the chip's save callback.
typedef struct {
	u32 outoflock, pwrdb, refclkdiv, vcodivka, vcodivna, fbdivp, fbdivs,
		refclksel, hsclkdiv;
} TQ5_PLL_FIELDS_S;

/* field ids of each PLL, with their registers */
static const TQ5_PLL_FIELDS_S g_tq5_pll_fields[2] = {
	{ TQ5_PLL0OUTOFLOCKf, TQ5_PLL0PWRDBf, TQ5_PLL0REFCLKDIVf,
	  TQ5_PLL0VCODIVKAf, TQ5_PLL0VCODIVNAf, TQ5_PLL0FBDIVPf,
	  TQ5_PLL0FBDIVSf, TQ5_PLL0REFCLKSELf, TQ5_PLL0HSCLKDIVf },
	{ TQ5_PLL1OUTOFLOCKf, TQ5_PLL1PWRDBf, TQ5_PLL1REFCLKDIVf,
	  TQ5_PLL1VCODIVKAf, TQ5_PLL1VCODIVNAf, TQ5_PLL1FBDIVPf,
	  TQ5_PLL1FBDIVSf, TQ5_PLL1REFCLKSELf, TQ5_PLL1HSCLKDIVf },
};

// Callers pass only a field id and the register comes from the model's map. The id has to be in
// that map, as the lookup result is used at once.
static u32 tavsd_read_field_tq5r2(CTX_S *chip_info, u32 ds_id, u32 field_id,
				  u32 *value)
{
	*value = 0;
	return tavsd_read_reg(chip_info, ds_id,
			      tavsd_get_reg_info(chip_info, field_id)->reg_id,
			      field_id, value);
}

// Takes reference clocks in kHz and gives the output in kHz. Returns 1 without an output pointer,
// 2 for a failed read, 3 for a PLL powered down and 4 for one out of lock. The output is set to 0
// for 3 and left alone for the other failures.
u32 tavsd_get_cs_clk_freq_tq5r2(CTX_S *chip_info, u32 pll_id,
				u32 refclk0freq_khz, u32 refclk1freq_khz,
				u32 *pllhsclkfreq)
{
	// Each table is indexed by a two-bit field code, and the masks further down keep the index
	// within the four entries. Codes can share a divider: refdiv 0 and 1 both divide by 1.
	static const u32 refdiv[4] = { 1, 1, 2, 3 };
	static const u32 ka[4] = { 10, 15, 20, 20 };
	static const u32 na[4] = { 1, 2, 3, 2 };
	static const u32 hs[4] = { 1, 2, 3, 1 };
	// Any pll_id other than 0 means PLL1.
	const TQ5_PLL_FIELDS_S *f = &g_tq5_pll_fields[pll_id == 0 ? 0 : 1];
	u32 outoflock, pwrdb, refclkdiv, vcodivka, vcodivna, fbdivp, fbdivs,
		refclksel, hsclkdiv;
	u32 refclk;
	u32 value;
	u32 ret;

	if (pllhsclkfreq == NULL) {
		SERDES_PARA_ERR("pllhsclkfreq == NULL");
		return 1;
	}
	ret = tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->outoflock,
				     &outoflock);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->pwrdb,
				      &pwrdb);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->refclkdiv,
				      &refclkdiv);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->vcodivka,
				      &vcodivka);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->vcodivna,
				      &vcodivna);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->fbdivp,
				      &fbdivp);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->fbdivs,
				      &fbdivs);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->refclksel,
				      &refclksel);
	ret |= tavsd_read_field_tq5r2(chip_info, TAVIX_MCU_ID, f->hsclkdiv,
				      &hsclkdiv);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Power is tested before lock, so a PLL that is off is reported as off even if it also shows
	// out of lock.
	if (pwrdb == 0) {
		*pllhsclkfreq = 0;
		osal_printf(
			"[%s][%d], macro_id%u pll_id%u has been power down\n",
			__func__, __LINE__, chip_info->macro_id, pll_id);
		return 3;
	}
	if (outoflock != 0) {
		osal_printf("[%s][%d], macro_id%u pll_id%u is out lock\n",
			    __func__, __LINE__, chip_info->macro_id, pll_id);
		return 4;
	}
	refclk = (refclksel == 1) ? refclk1freq_khz : refclk0freq_khz;
	// Multiplying before dividing keeps precision, but the product has to fit in 32 bits. With
	// refclk 100000, fbdivp 10 and fbdivs 4 the feedback factor is 50; na 2 and ka 10 then give
	// 100000000.
	value = refclk * (4 * fbdivp + fbdivs + 6) * na[vcodivna & 3] *
		ka[vcodivka & 3];
	value = value / refdiv[refclkdiv & 3];
	// ka was multiplied in above and cancels here. Continuing the example, a reference divider of
	// 2 leaves 50000000, and ka 10 with hs 2 gives 2500000 kHz.
	value = value / (ka[vcodivka & 3] * hs[hsclkdiv & 3]);
	*pllhsclkfreq = value;
	return 0;
}

// The four values are written one by one and their statuses ORed, so a failure may leave some of
// them already changed. Values are not range-checked here.
u32 tavsd_set_ssc_ppm_tq5r2(CTX_S *chip_info, u32 pll_id, u32 ssc_freq,
			    u32 ssc_att, u32 ssc_camp, u32 ssc_type)
{
	u32 ret;

	// The PLLs use different registers, and in both sets the frequency and the type share one,
	// CSR56 for PLL0 and CSR59 for PLL1.
	if (pll_id == 0) {
		ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					     CS_DEBUG_CSR56r, TQ5_PLL0_SSCFREQf,
					     ssc_freq);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      CS_DEBUG_CSR60r, TQ5_PLL0_SSCATTf,
					      ssc_att);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      CS_DEBUG_CSR57r, TQ5_PLL0_SSCAMPf,
					      ssc_camp);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      CS_DEBUG_CSR56r,
					      TQ5_PLL0_SSCTYPEf, ssc_type);
	} else {
		ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					     CS_DEBUG_CSR59r, TQ5_PLL1_SSCFREQf,
					     ssc_freq);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      CS_DEBUG_CSR63r, TQ5_PLL1_SSCATTf,
					      ssc_att);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      CS_DEBUG_CSR61r, TQ5_PLL1_SSCAMPf,
					      ssc_camp);
		ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID,
					      CS_DEBUG_CSR59r,
					      TQ5_PLL1_SSCTYPEf, ssc_type);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Copies one field into the saved state. A failed read returns before the save, so the old saved
// value stays. The offset is the lane number for lane types and the PLL number for the reference
// clock select.
static u32 tavsd_save_field_tq5r2(CTX_S *chip_info, u32 ds_id, u32 field_id,
				  TAVIX_SAVE_TYPE_E type, u32 offset)
{
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_field_tq5r2(chip_info, ds_id, field_id, &value);
	if (ret != 0) {
		return ret;
	}
	return tavsd_set_save_uint32(chip_info, type, offset, value);
}

static u32 tavsd_save_record_tq5r2(CTX_S *chip_info, TAVIX_SAVE_TYPE_E type,
				   u32 offset, TAVIX_SAVE_DATA_U *data)
{
	return chip_info->chip_info->save_process_ptr(chip_info->chip_id,
						      chip_info->macro_id,
						      TAVIX_WRITE, type, offset,
						      data);
}

// Saves six single fields, then the receive record, then the transmit record. The step numbers 2,
// 4 and 6 tell which group failed, and the groups after it are not saved.
static u32 tavsd_sync_lane_from_hw_tq5r2(CTX_S *chip_info, u32 ds_id)
{
	TAVIX_SAVE_DATA_U data;
	u32 ret = 0;

	ret |= tavsd_save_field_tq5r2(chip_info, ds_id, TQ5_TXPOLARITYf,
				      TAVIX_SAVE_TYPE_DS_TX_PN, ds_id);
	ret |= tavsd_save_field_tq5r2(chip_info, ds_id, TQ5_RXPOLARITYf,
				      TAVIX_SAVE_TYPE_DS_RX_PN, ds_id);
	ret |= tavsd_save_field_tq5r2(chip_info, ds_id, TQ5_CDRFREEZEf,
				      TAVIX_SAVE_TYPE_DS_CDR_FREEZE, ds_id);
	ret |= tavsd_save_field_tq5r2(chip_info, ds_id, TQ5_TXCLKSELf,
				      TAVIX_SAVE_TYPE_DS_TX_CLK_SEL, ds_id);
	ret |= tavsd_save_field_tq5r2(chip_info, ds_id, TQ5_TXALIGNMODEf,
				      TAVIX_SAVE_TYPE_DS_ALIGNMODE, ds_id);
	ret |= tavsd_save_field_tq5r2(chip_info, ds_id, TQ5_PICODEIN_SELf,
				      TAVIX_SAVE_TYPE_DS_PICODE_SEL, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	(void)memset_s(&data, sizeof(data), 0, sizeof(data));
	// The record is cleared before each use because one local variable serves both kinds, and it
	// is stored only if the read succeeded.
	ret = tavsd_get_rx_para_tq5r2(chip_info, ds_id, &data.ctle_data);
	if (ret == 0) {
		ret = tavsd_save_record_tq5r2(
			chip_info, TAVIX_SAVE_TYPE_DS_RX_PARA, ds_id, &data);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	(void)memset_s(&data, sizeof(data), 0, sizeof(data));
	ret = tavsd_read_tx_fir_taps_tq5r2(chip_info, ds_id, &data.tx_fir);
	if (ret == 0) {
		ret = tavsd_save_record_tq5r2(
			chip_info, TAVIX_SAVE_TYPE_DS_TX_PARA, ds_id, &data);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

u32 tavsd_sync_from_hw_tq5r2(CTX_S *chip_info)
{
	const CHIP_MACRO_INFO_S *macro =
		&chip_info->chip_info->chip_macro_info[chip_info->macro_id];
	u32 ret = 0;
	u32 ds_id;

	ret |= tavsd_save_field_tq5r2(chip_info, TAVIX_MCU_ID,
				      TQ5_PLL0REFCLKSELf,
				      TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 0);
	ret |= tavsd_save_field_tq5r2(chip_info, TAVIX_MCU_ID,
				      TQ5_PLL1REFCLKSELf,
				      TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 1);
	// The one value here that is not read from hardware: the saved entry is simply set to 0.
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_RXTERMCAL, 0,
				     0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// The first failing lane ends the sync; lanes before it stay saved and later ones are not
	// visited.
	for (ds_id = 0; ds_id < macro->ds_num; ds_id++) {
		ret = tavsd_sync_lane_from_hw_tq5r2(chip_info, ds_id);
		if (ret != 0) {
			return ret;
		}
	}
	return 0;
}
