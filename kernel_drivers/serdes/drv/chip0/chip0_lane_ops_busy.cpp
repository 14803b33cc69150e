/* Lane operations that must not overlap other work on the macro: they hold the macro's busy words
 * around their class slot. Lane resolution, saved-state records and logging stay outside. Those of
 * one class slot alone are in chip0_lane_ops_busy_slot.cpp. */
#include <safemem.h>

#include "chip0_lane_ops.h"

// Runs eye scans, adaptation, equaliser writes and loopback changes while holding the macro's busy
// words. Each public operation checks its arguments and resolves the lane first, takes the words,
// does the work without returning early, gives them back, and only then logs and composes the
// status. The full scans share one process function and differ in the sink they pass. Adaptation
// and loopback are split into an outer function that holds the words and an inner one that does
// the steps and takes none itself.
CHIP0_BUSY_S chip0_busy_take(const CHIP_SERDES_INFO_ALL_S *chip_info)
{
	CHIP0_BUSY_S busy = { NULL, NULL };

	tavsd_eye_mutex_take(chip_info, &busy.handle, &busy.eye_lock);
	return busy;
}

void chip0_busy_give(const CHIP_SERDES_INFO_ALL_S *chip_info,
		     const CHIP0_BUSY_S *busy)
{
	tavsd_eye_mutex_give(chip_info, busy->handle, busy->eye_lock);
}

/* Resolves the lane of an eye scan and looks up its data rate before the busy words are taken, both
 * reported for the scan at func and line. */
static u32 chip0_eye_lane(const char *func, int line, u32 chip_id,
			  u32 phy_sds_id, CHIP_SERDES_INFO_ALL_S *chip_info,
			  TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func,
			  u32 *data_rate_k)
{
	u32 ret = chip0_lane_resolve(func, line, chip_id, phy_sds_id, chip_info,
				     tavix_cfg_func, 2);

	if (ret != 0) {
		return ret;
	}
	// A rate failure is composed with step 3 and a lane failure with step 2. Neither leaves
	// anything to give back.
	return chip0_call_ret(
		func, line,
		"chip_serdes_get_data_rate(chip_id, phy_sds_id, &data_rate_k)",
		chip0_serdes_get_data_rate(chip_id, phy_sds_id, data_rate_k),
		3);
}

u32 chip0_serdes_eye_scan_four_point(u32 chip_id, u32 phy_sds_id,
				     TAVIX_EYE_RESULT_S *rslt)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	u32 data_rate_k = 0;

	if (rslt == NULL) {
		SERDES_PARA_ERR("rslt == NULL");
		return 1;
	}
	ret = chip0_eye_lane(__func__, __LINE__, chip_id, phy_sds_id,
			     &chip_info, &tavix_cfg_func, &data_rate_k);
	if (ret != 0) {
		return ret;
	}
	// Nothing may return between here and chip0_busy_give, or the words stay taken.
	// CHIP0_BUSY_SLOT fits because an empty slot yields 14 as a value instead of leaving the
	// function.
	CHIP0_BUSY_S busy = chip0_busy_take(&chip_info);
	ret = CHIP0_BUSY_SLOT(tavix_cfg_func, tavsd_eye_scan_four_point,
			      &chip_info, chip_info.ds_id, rslt, data_rate_k,
			      1);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 4);
}

/* Where a full scan writes: the text sink or the point array. The 30G model bundles the same pair
 * for its own sweep; the slots between the two take the outputs as separate arguments. */
typedef struct {
	char *out_str;
	u32 str_len;
	// Handed to both passes, so the second starts from the position the first left.
	u32 *str_offset;
	// Selects the output: NULL means the text slot, anything else the point array slot.
	TAVIX_FULL_EYE_POINT_S *eye_data;
	u32 buf_len;
	u32 *valid_len;
} CHIP0_EYE_SINK_S;

/* Two passes, outer eye then inner eye, both run whatever the first returned. */
static u32 chip0_serdes_eye_scan_full_process(u32 chip_id, u32 phy_sds_id,
					      const CHIP0_EYE_SINK_S *sink)
{
	static const TAVIX_SERDES_EYE_SCAN_MODE_E pass_mode[2] = {
		TAVIX_SERDES_AUTO_OUTER_EYE_SCAN_VER,
		TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER
	};
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	TAVIX_EYE_MODE_SEL_S eye_cfg;
	CHIP0_BUSY_S busy;
	u32 data_rate_k = 0;
	u32 pass;

	ret = chip0_eye_lane(__func__, __LINE__, chip_id, phy_sds_id,
			     &chip_info, &tavix_cfg_func, &data_rate_k);
	if (ret != 0) {
		return ret;
	}
	// Only the slot this sink will use has to exist. The loop below calls it without another
	// check, and leaving here, before the words are taken, needs no give.
	if ((sink->eye_data == NULL &&
	     tavix_cfg_func->tavsd_eye_scan_full == NULL) ||
	    (sink->eye_data != NULL &&
	     tavix_cfg_func->tavsd_eye_scan_full_data == NULL)) {
		return 4;
	}
	busy = chip0_busy_take(&chip_info);
	(void)memset_s(&eye_cfg, sizeof(eye_cfg), 0, sizeof(eye_cfg));
	eye_cfg.data_rate_k = data_rate_k;
	for (pass = 0; pass < 2; pass++) {
		eye_cfg.scan_mode = pass_mode[pass];
		if (sink->eye_data == NULL) {
			// ret is 0 when the loop starts, and OR keeps a failure of either pass. Two different
			// codes blend, for example 0x2 and 0x4 into 0x6, so a non-zero result need not be a
			// code that a slot returned.
			ret |= tavix_cfg_func->tavsd_eye_scan_full(
				&chip_info, chip_info.ds_id, &eye_cfg,
				sink->out_str, sink->str_len, sink->str_offset);
		} else {
			ret |= tavix_cfg_func->tavsd_eye_scan_full_data(
				&chip_info, chip_info.ds_id, &eye_cfg,
				sink->eye_data, sink->buf_len, sink->valid_len);
		}
	}
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 5);
}

u32 chip0_serdes_eye_scan_full(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset)
{
	CHIP0_EYE_SINK_S sink = { out_str, str_len, str_offset, NULL, 0, NULL };

	if (out_str == NULL || str_offset == NULL) {
		SERDES_PARA_ERR("out_str == NULL || str_offset == NULL");
		return 1;
	}
	return chip0_serdes_eye_scan_full_process(chip_id, phy_sds_id, &sink);
}

u32 chip0_serdes_eye_scan_full_data(u32 chip_id, u32 phy_sds_id,
				    TAVIX_FULL_EYE_POINT_S *eye_data,
				    u32 buf_len, u32 *valid_len)
{
	CHIP0_EYE_SINK_S sink = { NULL, 0, NULL, eye_data, buf_len, valid_len };

	if (eye_data == NULL || valid_len == NULL) {
		SERDES_PARA_ERR("eye_data == NULL || valid_len == NULL");
		return 1;
	}
	return chip0_serdes_eye_scan_full_process(chip_id, phy_sds_id, &sink);
}

// Inner part of an adaptation run. It expects the caller to hold the busy words, as
// chip0_serdes_adapt_process does, and reads adapt_protect_info without a null check because that
// function has made it.
u32 chip_serdes_adapt_process_sub(u32 chip_id, u32 phy_sds_id,
				  SERDES_ADAPT_PROTECT_S *adapt_protect_info)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	// Starts as a value other than SERDES_POWER_UP, so the lane counts as powered only if the
	// getter says so.
	SERDES_POWER_TYPE_E power_type = SERDES_POWER_END;
	TAVIX_ADAPT_PROCESS_S adapt_process;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	ret = chip0_serdes_get_rx_power(chip_id, phy_sds_id, &power_type);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"chip_serdes_get_rx_power(chip_id, phy_sds_id, &power_type)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// Any state but SERDES_POWER_UP is refused with 3, before the request is even looked at.
	if (power_type != SERDES_POWER_UP) {
		osal_printf(
			"chip%u phy%u can not do adaptation: rx power down\n",
			chip_id, phy_sds_id);
		return 3;
	}
	(void)memset_s(&adapt_process, sizeof(adapt_process), 0,
		       sizeof(adapt_process));
	adapt_process.adapt_api = adapt_protect_info->adapt_api;
	// The mode is narrowed to 16 bits, so 0x10001 would arrive as 1.
	adapt_process.adapt_mode = (u16)adapt_protect_info->adapt_mode;
	if (adapt_protect_info->adapt_act == SERDES_ADAPT_ACT_DBG_CTLE_DFE) {
		adapt_process.process_type = TAVIX_ADAPT_PROCESS_REDO_ADAPT;
	} else if (adapt_protect_info->adapt_act ==
		   SERDES_ADAPT_ACT_RUN_FIRMWARE) {
		adapt_process.process_type = TAVIX_ADAPT_PROCESS_RUN_FIRMWARE;
	} else {
		// Only the two actions above map to a process type; any other ends here with no message
		// and no slot call.
		return 4;
	}
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_adapt_process, 5,
			       &chip_info, chip_info.ds_id, &adapt_process);
}

u32 chip0_serdes_adapt_process(u32 chip_id, u32 phy_sds_id,
			       SERDES_ADAPT_PROTECT_S *adapt_protect_info)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	CHIP0_BUSY_S busy;
	u32 ret;

	if (adapt_protect_info == NULL) {
		SERDES_PARA_ERR("adapt_protect_info == NULL");
		return 1;
	}
	// The function table is not needed, hence NULL: this context serves only to take and give the
	// busy words, and the inner function resolves the lane again for itself.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info, NULL, 1);
	if (ret != 0) {
		return ret;
	}
	busy = chip0_busy_take(&chip_info);
	ret = chip_serdes_adapt_process_sub(chip_id, phy_sds_id,
					    adapt_protect_info);
	chip0_busy_give(&chip_info, &busy);
	// A failure from the inner function usually carries a step and a log line already; it is
	// logged again and composed with step 3.
	return chip0_slot_ret(__func__, __LINE__, ret, 3);
}

u32 chip0_serdes_set_ctle_dfe_api(u32 chip_id, u32 phy_sds_id,
				  u32 dfe_serdes_ctrl1, u32 dfe_serdes_ctrl0)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	/* Recorded first, so that a lane re-initialisation applies them even when this call fails. */
	ret = tavsd_set_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_CTRL1,
				    chip_info.ds_id, dfe_serdes_ctrl1);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_set_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_CTRL1, chip_info.ds_id, dfe_serdes_ctrl1)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	// If this second record fails, the new CTRL1 value is already saved and is not rolled back.
	ret = tavsd_set_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_CTRL0,
				    chip_info.ds_id, dfe_serdes_ctrl0);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_set_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_CTRL0, chip_info.ds_id, dfe_serdes_ctrl0)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	/* The receiver must be up and out of reset; any non-zero rate will do for the check. */
	if (tavix_cfg_func->tavsd_eye_rx_power_reset_check == NULL) {
		SERDES_NULL_FUNC(
			"tavix_cfg_func->tavsd_eye_rx_power_reset_check");
		// An empty check slot returns a bare 9, the same number used as the step when the check
		// itself fails. Either way the slot that applies the values is not reached, while both
		// records keep them.
		return 9;
	}
	ret = tavix_cfg_func->tavsd_eye_rx_power_reset_check(
		&chip_info, chip_info.ds_id, 1);
	if (ret != 0) {
		osal_printf("Serdes chk err %s ret 0x%x\r\n", __func__, ret);
		return SERDES_STEP(ret, 9);
	}
	CHIP0_BUSY_S busy = chip0_busy_take(&chip_info);
	ret = CHIP0_BUSY_SLOT(tavix_cfg_func, tavsd_set_ctle_dfe_api,
			      &chip_info, chip_info.ds_id, dfe_serdes_ctrl1,
			      dfe_serdes_ctrl0);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 4);
}

// Rules by which a loopback type decides the polarity to write for one direction.
typedef enum {
	LPBK_PN_SAVED = 0, /* the lane's recorded polarity */
	LPBK_PN_ZERO, /* no swap */
	LPBK_PN_DIFF, /* swap when the recorded RX and TX polarities differ */
	LPBK_PN_NONE /* not written */
} CHIP0_LPBK_PN_E;

// One rule per direction; the table below is indexed by loopback type, so its rows must keep the
// order of that enum.
typedef struct {
	u8 tx;
	u8 rx;
} CHIP0_LPBK_PN_S;

/* Polarity swaps re-applied after a loopback is set, by loopback type; types beyond the table take
 * the recorded polarities. */
static const CHIP0_LPBK_PN_S g_chip0_lpbk_pn[SERDES_LOOPBACK_END] = {
	{ LPBK_PN_SAVED, LPBK_PN_SAVED }, /* ALL_DISABLE */
	{ LPBK_PN_SAVED, LPBK_PN_SAVED }, /* PARALLEL_TX_TO_RX */
	{ LPBK_PN_DIFF, LPBK_PN_NONE }, /* PARALLEL_RX_TO_TX */
	{ LPBK_PN_ZERO, LPBK_PN_ZERO }, /* SERIAL_TX_TO_RX */
	{ LPBK_PN_SAVED, LPBK_PN_SAVED }, /* SERIAL_RX_TO_TX */
	{ LPBK_PN_ZERO, LPBK_PN_ZERO }, /* SERIAL_PRE_DRV_TX_TO_RX */
};

// Turns a rule into the swap bit to write. With LPBK_PN_DIFF, recorded TX 1 and RX 0 give 1, while
// 1 and 1 give 0, as equal swaps cancel out. Every other rule falls through to saved, LPBK_PN_NONE
// included, so the caller has to filter that one out first.
static u32 chip0_lpbk_pn_value(u32 rule, u32 saved, u32 tx_pn, u32 rx_pn)
{
	if (rule == LPBK_PN_ZERO) {
		return 0;
	}
	if (rule == LPBK_PN_DIFF) {
		return (tx_pn != rx_pn) ? 1U : 0U;
	}
	return saved;
}

// Inner part of a loopback change, run with the busy words held by chip0_serdes_set_loopback. It
// reads the saved clock selection and polarities, sets the loopback, then writes the polarities
// that suit the type.
u32 chip_serdes_set_loopback_process(u32 chip_id, u32 phy_sds_id,
				     SERDES_LOOPBACK_TYPE_E loopback_type)
{
	static const CHIP0_LPBK_PN_S pn_saved = { LPBK_PN_SAVED,
						  LPBK_PN_SAVED };
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;
	const CHIP0_LPBK_PN_S *rule;
	u32 txclk_sel = 0;
	u32 tx_pn = 0;
	u32 rx_pn = 0;

	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info,
				 &tavix_cfg_func, 1);
	if (ret != 0) {
		return ret;
	}
	ret = tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL,
				    chip_info.ds_id, &txclk_sel);
	// All three reads are made and their statuses merged, so one check covers them before the
	// hardware is touched.
	ret |= tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_TX_PN,
				     chip_info.ds_id, &tx_pn);
	ret |= tavsd_get_save_uint32(&chip_info, TAVIX_SAVE_TYPE_DS_RX_PN,
				     chip_info.ds_id, &rx_pn);
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// Comes before the polarity writes; if it fails, the polarities stay as they were.
	ret = CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_loopback, 3, &chip_info,
			      chip_info.ds_id, loopback_type, txclk_sel);
	if (ret != 0) {
		return ret;
	}
	// The unsigned cast also sends a negative type to the fallback, so the table is never indexed
	// out of range.
	rule = ((u32)loopback_type < SERDES_LOOPBACK_END) ?
		       &g_chip0_lpbk_pn[loopback_type] :
		       &pn_saved;
	// TX is written for every type, as no row has LPBK_PN_NONE there. For PARALLEL_RX_TO_TX with
	// recorded TX 0 and RX 1, TX gets 1 and RX is skipped.
	ret = chip0_serdes_set_pn_reg(chip_id, phy_sds_id, SERDES_DIRECTION_TX,
				      chip0_lpbk_pn_value(rule->tx, tx_pn,
							  tx_pn, rx_pn));
	if (rule->rx != LPBK_PN_NONE) {
		// Tried even when the TX write failed; the loopback set above stays in place in either
		// case.
		ret |= chip0_serdes_set_pn_reg(
			chip_id, phy_sds_id, SERDES_DIRECTION_RX,
			chip0_lpbk_pn_value(rule->rx, rx_pn, tx_pn, rx_pn));
	}
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

u32 chip0_serdes_set_loopback(u32 chip_id, u32 phy_sds_id,
			      SERDES_LOOPBACK_TYPE_E loopback_type)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	CHIP0_BUSY_S busy;
	u32 ret;

	// Resolved here only for the busy words; the inner function makes its own context and fetches
	// the function table.
	ret = CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, &chip_info, NULL, 1);
	if (ret != 0) {
		return ret;
	}
	busy = chip0_busy_take(&chip_info);
	ret = chip_serdes_set_loopback_process(chip_id, phy_sds_id,
					       loopback_type);
	chip0_busy_give(&chip_info, &busy);
	return chip0_slot_ret(__func__, __LINE__, ret, 5);
}
