/* Small controls and read-backs of a 30G-class lane (polarity, bit order, CDR freeze, loss of
 * signal, PLL lock, the lane's top state), and the reads that rebuild software state: a lane's
 * re-initialisation record, the macro's saved items at load and a PLL's output clock. */
#include <safemem.h>

#include "tavsd_tq7r2.h"

/* Lane API top-state code to the lane top state; codes above 10 are not the firmware's. */
static const TAVIX_DS_TOP_FSM_E tq7_status_map[] = {
	TAVIX_DS_TOP_FSM_CALIB_INIT, TAVIX_DS_TOP_FSM_CALIB_FSM,
	TAVIX_DS_TOP_FSM_CTLE_INIT,  TAVIX_DS_TOP_FSM_CTLE_FSM,
	TAVIX_DS_TOP_FSM_DFE_INIT,   TAVIX_DS_TOP_FSM_DFE_FSM,
	TAVIX_DS_TOP_FSM_DFE_PAUSE,  TAVIX_DS_TOP_FSM_DPM_FSM,
	TAVIX_DS_TOP_FSM_DPM_FSM,    TAVIX_DS_TOP_FSM_RX_TRAINING,
	TAVIX_DS_TOP_FSM_DONE,
};

/* Divider code tables, index = field value AND 3. */
static const u32 g_refdiv_tq7[4] = { 1, 1, 2, 3 };
// Codes 2 and 3 both give 20. No entry in these divider tables is 0, which the frequency
// calculation needs because it divides by three of them.
static const u32 g_ka_tq7[4] = { 10, 15, 20, 20 };
static const u32 g_na_tq7[4] = { 1, 2, 3, 2 };
static const u32 g_hsdiv_tq7[4] = { 1, 2, 3, 1 };

// Names one register field. The tables of this type are indexed by direction, which lets one
// function body serve both TX and RX.
typedef struct {
	u32 reg_id;
	u32 field_id;
} TQ7_DIR_FIELD_S;

/* Polarity and bit order of the TX (direction 0) and RX (1) path. */
static const TQ7_DIR_FIELD_S g_pn_field_tq7[2] = {
	{ DS_TX_CSR2r, TQ7_TXPOLARITYf },
	{ DS_RX_CSR12r, TQ7_RXPOLARITYf }
};
static const TQ7_DIR_FIELD_S g_bitorder_field_tq7[2] = {
	{ DS_TX_CSR2r, TQ7_TXBITORDERf },
	{ DS_RX_CSR12r, TQ7_RXBITORDERf }
};

// Has to run before a direction indexes the two-row tables. The cast to u32 turns a negative value
// into a large one, so that is refused as well. func carries the caller's name into the log, while
// the logged line is the one in this helper.
static u32 tavsd_direction_check_tq7(SERDES_DIRECTION_E direction,
				     const char *func)
{
	if ((u32)direction > SERDES_DIRECTION_RX) {
		SERDES_PARA_ERR_AT(func, __LINE__, "direction > 1");
		return 1;
	}
	return 0;
}

// Passes ctl_en on as it is, without a range check. It makes no call to update the saved polarity
// item, so a caller that needs the setting kept must save it separately.
u32 tavsd_set_pn_change_tq7(CTX_S *chip_info, u32 ds_id,
			    SERDES_DIRECTION_E direction, u32 ctl_en)
{
	if (tavsd_direction_check_tq7(direction, __func__) != 0) {
		return 1;
	}
	return tavsd_write_reg(chip_info, ds_id,
			       g_pn_field_tq7[direction].reg_id,
			       g_pn_field_tq7[direction].field_id, ctl_en);
}

// A refused direction returns 1 and leaves *pn_change_enable untouched, so the caller must test
// the status before using the value.
u32 tavsd_get_pn_change_tq7(CTX_S *chip_info, u32 ds_id,
			    SERDES_DIRECTION_E direction, u32 *pn_change_enable)
{
	if (tavsd_direction_check_tq7(direction, __func__) != 0) {
		return 1;
	}
	return tavsd_read_reg(chip_info, ds_id,
			      g_pn_field_tq7[direction].reg_id,
			      g_pn_field_tq7[direction].field_id,
			      pn_change_enable);
}

u32 tavsd_set_bitorder_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_DIRECTION_E direction,
			   SERDES_BITORDER_E bitorder)
{
	if (tavsd_direction_check_tq7(direction, __func__) != 0) {
		return 1;
	}
	return tavsd_write_reg(chip_info, ds_id,
			       g_bitorder_field_tq7[direction].reg_id,
			       g_bitorder_field_tq7[direction].field_id,
			       (u32)bitorder);
}

u32 tavsd_get_bitorder_tq7(CTX_S *chip_info, u32 ds_id,
			   SERDES_DIRECTION_E direction,
			   SERDES_BITORDER_E *bitorder)
{
	u32 value = 0;
	u32 ret;

	if (tavsd_direction_check_tq7(direction, __func__) != 0) {
		return 1;
	}
	// Read into a plain u32 first, because the enum object need not have that type. The result is
	// then stored even if the read failed, in which case the status is the sole sign that it is
	// not valid.
	ret = tavsd_read_reg(chip_info, ds_id,
			     g_bitorder_field_tq7[direction].reg_id,
			     g_bitorder_field_tq7[direction].field_id, &value);
	*bitorder = (SERDES_BITORDER_E)value;
	return ret;
}

// The loopback paths write this same field, so a freeze set here does not survive enabling or
// disabling a loopback.
u32 tavsd_set_cdr_freeze_en_tq7(CTX_S *chip_info, u32 ds_id, u32 ctl_en)
{
	return tavsd_write_reg(chip_info, ds_id, DS_RX_CSR12r, TQ7_CDRFREEZEf,
			       ctl_en);
}

// Hands back the raw field, the same one the RX report prints as "ALOS".
u32 tavsd_get_alos_status_tq7(CTX_S *chip_info, u32 ds_id, u32 *alos_flag)
{
	return tavsd_read_reg(chip_info, ds_id, DS_RX_CSR40r, TQ7_SIGDETLOSf,
			      alos_flag);
}

/* pll_id 0 is PLL0; any other value is PLL1. */
u32 tavsd_get_pll_status_tq7(CTX_S *chip_info, u32 pll_id,
			     TAVIX_PLL_STATUS_TYPE_E *status)
{
	u32 out_of_lock = 0;
	u32 ret;

	// Both lock fields belong to the macro's clock slice and are read with index 0. *status is
	// written on success alone, and the step number (1 or 2) tells which PLL's read failed.
	if (pll_id == 0) {
		ret = tavsd_read_reg(chip_info, 0, CS_CSR2r, TQ7_PLL0OUTOFLOCKf,
				     &out_of_lock);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_read_reg(chip_info, 0, CS_CSR2r, TQ7_PLL0OUTOFLOCKf, &out_of_lock)",
				ret);
			return SERDES_STEP(ret, 1);
		}
	} else {
		ret = tavsd_read_reg(chip_info, 0, CS_CSR5r, TQ7_PLL1OUTOFLOCKf,
				     &out_of_lock);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_read_reg(chip_info, 0, CS_CSR5r, TQ7_PLL1OUTOFLOCKf, &out_of_lock)",
				ret);
			return SERDES_STEP(ret, 2);
		}
	}
	*status = (out_of_lock == 0) ? TAVIX_PLL_LOCK : TAVIX_PLL_UNLOCK;
	return 0;
}

// Translates the firmware's state code through tq7_status_map. The mapping is not one to one:
// codes 7 and 8 both become TAVIX_DS_TOP_FSM_DPM_FSM.
u32 tavsd_get_ds_top_status_tq7(CTX_S *chip_info, u32 ds_id,
				TAVIX_DS_TOP_FSM_E *status)
{
	u32 val = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, ds_id, DSAPI_CSR12r,
			     TQ7_DS_TOP_FSM_APIf, &val);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, ds_id, DSAPI_CSR12r, TQ7_DS_TOP_FSM_APIf, &val)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Guards the table index. The table has 11 entries, so code 10 is the last one accepted; code
	// 11 returns 2 and leaves *status unchanged.
	if (val >= ARRAY_SIZE(tq7_status_map)) {
		SERDES_PARA_ERR(
			"val >= sizeof(tq7_status_map) / sizeof(tq7_status_map[0])");
		return 2;
	}
	*status = tq7_status_map[val];
	return 0;
}

/* Only tx_pre_cfg, rx_ctle_cfg and rxtermfloating; the rest of the record is the caller's. */
u32 tavsd_get_reinit_data_tq7(CTX_S *chip_info, u32 ds_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	// Passed to satisfy tavsd_get_tx_fir_tq7 and not used afterwards; the FIR mode does not become
	// part of the record.
	TAVIX_SERDES_FIR_MODE_E mode = TAVIX_SERDES_FIR_MODE_FULL_AUTO;
	u32 ret;

	ret = tavsd_get_tx_fir_tq7(chip_info, ds_id, &mode,
				   &serdes_use_info->tx_pre_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_tx_fir_tq7(chip_info, ds_id, &mode, &serdes_use_info->tx_pre_cfg)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Fields are filled in place one after the other, so when this step fails tx_pre_cfg has
	// already been overwritten.
	ret = tavsd_get_rx_para_tq7(chip_info, ds_id,
				    &serdes_use_info->rx_ctle_cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_rx_para_tq7(chip_info, ds_id, &serdes_use_info->rx_ctle_cfg)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// The last read's status is returned directly, without a SERDES_STEP number.
	return tavsd_read_reg(chip_info, ds_id, DS_RX_CSR32r,
			      TQ7_RXTERMFLOATINGf,
			      &serdes_use_info->rxtermfloating);
}

/* One lane's saved items: controls, then CTLE and TX FIR records through the save process. */
static u32 tavsd_sync_lane_tq7(CTX_S *chip_info, u32 ds_id)
{
	// Ties each saved item to the register field it mirrors. A new row also needs the array size
	// and the loop bound below raised.
	static const struct {
		u32 reg_id;
		u32 field_id;
		TAVIX_SAVE_TYPE_E save_type;
	} items[5] = {
		{ DS_TX_CSR2r, TQ7_TXPOLARITYf, TAVIX_SAVE_TYPE_DS_TX_PN },
		{ DS_RX_CSR12r, TQ7_RXPOLARITYf, TAVIX_SAVE_TYPE_DS_RX_PN },
		{ DS_RX_CSR12r, TQ7_CDRFREEZEf, TAVIX_SAVE_TYPE_DS_CDR_FREEZE },
		{ DS_TX_CSR2r, TQ7_TXCLKSELf, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL },
		{ DS_TX_CSR2r, TQ7_TXALIGNMODEf, TAVIX_SAVE_TYPE_DS_ALIGNMODE },
	};
	const CHIP_SERDES_INFO_S *topo = chip_info->chip_info;
	TAVIX_SAVE_DATA_U data;
	u32 value;
	u32 ret = 0;
	u32 i;

	for (i = 0; i < 5; i++) {
		// Cleared for each item so that a failed read cannot store the previous item's value under
		// this save type.
		value = 0;
		ret |= tavsd_read_reg(chip_info, ds_id, items[i].reg_id,
				      items[i].field_id, &value);
		ret |= tavsd_set_save_uint32(chip_info, items[i].save_type,
					     ds_id, value);
	}
	// Errors of the five items are collected and tested here, before the larger records are
	// touched.
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// data is a union used for two different records. Clearing it first means that bytes the
	// getter does not fill are saved as 0 and not as stack contents.
	if (memset_s(&data, sizeof(data), 0, sizeof(data)) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return 3;
	}
	ret = tavsd_get_rx_para_tq7(chip_info, ds_id, &data.ctle_data);
	// The save type decides which union member is meant: ctle_data goes with DS_RX_PARA and tx_fir
	// with DS_TX_PARA. The serial loopback's disable path reads the records back with the same
	// pairing, so both places must agree.
	ret |= topo->save_process_ptr(chip_info->chip_id, chip_info->macro_id,
				      TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_RX_PARA,
				      ds_id, &data);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	// Cleared again, since the CTLE record still occupies the same bytes that tx_fir is about to
	// use.
	if (memset_s(&data, sizeof(data), 0, sizeof(data)) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return 5;
	}
	ret = tavsd_get_tx_fir_tq7(chip_info, ds_id, NULL, &data.tx_fir);
	ret |= topo->save_process_ptr(chip_info->chip_id, chip_info->macro_id,
				      TAVIX_WRITE, TAVIX_SAVE_TYPE_DS_TX_PARA,
				      ds_id, &data);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

/* Lane 0's termination-floating flag is kept as RXTERMCAL, the item the clock-slice bring-up reads
 * as its termination-calibrated flag. */
u32 tavsd_sync_from_hw_tq7r2(CTX_S *chip_info)
{
	// The lane count comes from the chip's topology entry for this macro, so the loop below
	// follows macros of different sizes.
	u32 ds_num = chip_info->chip_info->chip_macro_info[chip_info->macro_id]
			     .ds_num;
	u32 value;
	u32 ret = 0;
	u32 ds_id;

	value = 0;
	// The two PLLs share one save type and differ by index: PLL0's reference clock selection is
	// stored at 0 and PLL1's at 1.
	ret |= tavsd_read_reg(chip_info, 0, CS_CSR0r, TQ7_PLL0REFCLKSELf,
			      &value);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL,
				     0, value);
	value = 0;
	ret |= tavsd_read_reg(chip_info, 0, CS_CSR3r, TQ7_PLL1REFCLKSELf,
			      &value);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_CS_REFCLK_SEL,
				     1, value);
	value = 0;
	ret |= tavsd_read_reg(chip_info, 0, DS_RX_CSR32r, TQ7_RXTERMFLOATINGf,
			      &value);
	ret |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_RXTERMCAL, 0,
				     value);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	// Stops at the first lane that fails and returns its code without the lane number. Lanes
	// before it keep their newly saved items.
	for (ds_id = 0; ds_id < ds_num; ds_id++) {
		ret = tavsd_sync_lane_tq7(chip_info, ds_id);
		if (ret != 0) {
			return ret;
		}
	}
	return 0;
}

typedef struct {
	u32 reg_id;
	u32 field_id;
} TQ7_PLL_FIELD_S;

/* OUTOFLOCK, PWRDB, REFCLKDIV, VCODIVKA, VCODIVNA, FBDIVP, FBDIVS, REFCLKSEL, HSCLKDIV of each PLL. */
#define TQ7_PLL_CLK_FIELD_NUM 9U
// The column order must match the enum in tavsd_get_cs_clk_freq_tq7, which picks values by
// position. Row 0 is PLL0 and row 1 is PLL1.
static const TQ7_PLL_FIELD_S g_pll_clk_fields_tq7[2][TQ7_PLL_CLK_FIELD_NUM] = {
	{ { CS_CSR2r, TQ7_PLL0OUTOFLOCKf },
	  { CS_CSR8r, TQ7_PLL0PWRDBf },
	  { CS_CSR1r, TQ7_PLL0REFCLKDIVf },
	  { CS_CSR0r, TQ7_PLL0VCODIVKAf },
	  { CS_CSR0r, TQ7_PLL0VCODIVNAf },
	  { CS_CSR0r, TQ7_PLL0FBDIVPf },
	  { CS_CSR0r, TQ7_PLL0FBDIVSf },
	  { CS_CSR0r, TQ7_PLL0REFCLKSELf },
	  { CS_CSR1r, TQ7_PLL0HSCLKDIVf } },
	{ { CS_CSR5r, TQ7_PLL1OUTOFLOCKf },
	  { CS_CSR17r, TQ7_PLL1PWRDBf },
	  { CS_CSR3r, TQ7_PLL1REFCLKDIVf },
	  { CS_CSR3r, TQ7_PLL1VCODIVKAf },
	  { CS_CSR3r, TQ7_PLL1VCODIVNAf },
	  { CS_CSR3r, TQ7_PLL1FBDIVPf },
	  { CS_CSR3r, TQ7_PLL1FBDIVSf },
	  { CS_CSR3r, TQ7_PLL1REFCLKSELf },
	  { CS_CSR4r, TQ7_PLL1HSCLKDIVf } },
};

// Works out the PLL's output clock from its divider fields, in the unit of the reference clocks
// passed in (kHz). Returns 5 for a powered-down PLL and 6 for one out of lock; the frequency is
// set to 0 in the first case and left untouched in the second.
u32 tavsd_get_cs_clk_freq_tq7(CTX_S *chip_info, u32 pll_id, u32 refclk0freq_khz,
			      u32 refclk1freq_khz, u32 *pllhsclkfreq)
{
	enum {
		OUTOFLOCK,
		PWRDB,
		REFDIV,
		KA,
		NA,
		FBDIVP,
		FBDIVS,
		REFCLKSEL,
		HSDIV
	};
	const TQ7_PLL_FIELD_S *f = g_pll_clk_fields_tq7[(pll_id == 0) ? 0 : 1];
	u32 v[TQ7_PLL_CLK_FIELD_NUM] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	u32 refclk;
	u32 n;
	u32 ka;
	u32 ret = 0;
	u32 i;

	if (pllhsclkfreq == NULL) {
		SERDES_PARA_ERR("pllhsclkfreq == NULL");
		return 1;
	}
	for (i = 0; i < TQ7_PLL_CLK_FIELD_NUM; i++) {
		ret |= tavsd_read_reg(chip_info, 0, f[i].reg_id, f[i].field_id,
				      &v[i]);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Tested before the lock flag, so a PLL that is both powered down and out of lock is reported
	// as powered down.
	if (v[PWRDB] == 0) {
		osal_printf(
			"[%s][%d], macro_id%u pll_id%u has been power down\n",
			__func__, __LINE__, chip_info->macro_id, pll_id);
		*pllhsclkfreq = 0;
		return 5;
	}
	if (v[OUTOFLOCK] == 1) {
		osal_printf("[%s][%d], macro_id%u pll_id%u is out lock\n",
			    __func__, __LINE__, chip_info->macro_id, pll_id);
		return 6;
	}
	// A selection of 1 takes refclk1freq_khz; any other value takes refclk0freq_khz.
	refclk = (v[REFCLKSEL] == 1) ? refclk1freq_khz : refclk0freq_khz;
	// Feedback divider: with FBDIVS 2 and FBDIVP 8 it is 2 + 6 + 4 * 8 = 40.
	n = v[FBDIVS] + 6 + 4 * v[FBDIVP];
	// ka is in both the product and the divisor, so it cancels from the result but enlarges the
	// intermediate, which must stay below 2^32. With refclk 156250, n 40 and the other codes 0,
	// the product is 156250 * 40 * 1 * 10 = 62500000; dividing by 1 and then by 10 * 1 gives
	// 6250000 kHz.
	ka = g_ka_tq7[v[KA] & 3U];
	*pllhsclkfreq = ((refclk * n * g_na_tq7[v[NA] & 3U] * ka) /
			 g_refdiv_tq7[v[REFDIV] & 3U]) /
			(ka * g_hsdiv_tq7[v[HSDIV] & 3U]);
	return 0;
}
