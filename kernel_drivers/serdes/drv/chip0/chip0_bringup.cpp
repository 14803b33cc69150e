/* Parallel init: per-lane init records become one bring-up record per macro, then either the
 * four-step bring-up of every affected macro or the class's lane reset of one lane. */
#include "chip0_lane_ops.h"

// Turns a list of lane requests into macros brought up side by side. chip0_serdes_par_init
// allocates the macro records, and chip0_serdes_par_init_data checks the requests, merges them
// into those records and flags the macros concerned. chip0_serdes_par_init_process then powers,
// locks and steps the flagged macros and gives the locks back; a request that starts with a lane
// reset takes a shorter path instead. macro_init_flag links the two halves, since a record without
// it is passed over.
#define CHIP0_BRINGUP_STEP_NUM 4U

/* The context of one lane of a bring-up request; a failure is reported for the caller at func and
 * line, composed with step 1. */
static u32 chip0_init_lane_ctx(const char *func, int line, u32 chip_id,
			       u32 phy_sds_id,
			       CHIP_SERDES_INFO_ALL_S *chip_info)
{
	return chip0_call_ret(
		func, line,
		"chip_get_serdes_info_all(chip_id, phy_sds_id, (void*)&chip_info, NULL)",
		chip0_get_serdes_info_all(chip_id, phy_sds_id, chip_info, NULL),
		1);
}

/* Checks every record before anything is built or changed: the lane exists, the PLL it names is
 * one of the two, and both plan ids are plans of the lane's macro class (0: none). */
u32 chip0_serdes_init_info_chk(u32 chip_id, u32 lane_num,
			       const TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	u32 i;
	u32 cs;
	u32 ret;

	for (i = 0; i < lane_num; i++) {
		const TAVIX_API_SERDES_INIT_S *r = &serdes_use_info[i];
		TAVIX_SERDES_MODEL_E model;

		ret = chip0_init_lane_ctx(__func__, __LINE__, chip_id,
					  r->phy_sds_id, &chip_info);
		if (ret != 0) {
			return ret;
		}
		// Later code relies on this bound: it indexes serdes_rate_type with the id, shifts by it
		// and computes the other PLL as 1 - id, which would wrap for an unsigned 2.
		if (r->use_cs_id >= CHIP_MACRO_CS_MAX) {
			SERDES_PARA_ERR("use_cs_id >= CHIP_MACRO_CS_MAX");
			return 2;
		}
		model = chip_info.chip_info->chip_macro_info[chip_info.macro_id]
				.tavix_model;
		// Both ids are checked, not just that of the PLL in use, because chip0_serdes_par_init_cs
		// may set up both PLLs from this record.
		for (cs = 0; cs < CHIP_MACRO_CS_MAX; cs++) {
			u32 p = r->serdes_rate_type[cs];

			// Has to come before the model test, which reads the plan table at this index.
			if (p >= chip_info.chip_info->chip_serdes_plan_num) {
				SERDES_PARA_ERR(
					"serdes_rate_type >= chip_info.chip_info->chip_serdes_plan_num");
				return 2;
			}
			if (p != 0 && chip_info.chip_info->chip_serdes_plan[p]
						      .exp_cfg.model != model) {
				SERDES_PARA_ERR(
					"chip_serdes_plan[serdes_rate_type].exp_cfg.model != tavix_model");
				return 2;
			}
		}
	}
	return 0;
}

// Fills one PLL's part of a macro record: init type, calibration version and reference choice come
// from the request, frequencies and dividers from the plan. Lanes of a macro share this part, so a
// later call for the same PLL overwrites what an earlier one wrote, except for the guarded use
// mode.
void tavsd_cs_init_data_cfg(TAVIX_CS_USE_S *cs_info, u32 cs_id,
			    const TAVIX_API_SERDES_INIT_S *serdes_use_info,
			    const TAVIX_SERDES_PLAN_S *chip_serdes_plan)
{
	cs_info->cs_init_type = serdes_use_info->cs_init_type;
	cs_info->serdes_rate_type = serdes_use_info->serdes_rate_type[cs_id];
	cs_info->serdes_rate_khz = chip_serdes_plan->info.data_rate_khz;
	cs_info->vco_freq_khz = chip_serdes_plan->info.vco_freq_khz;
	cs_info->hs_clk_khz = chip_serdes_plan->info.hs_freq_khz;
	cs_info->refclk_khz = chip_serdes_plan->info.refclk_khz;
	cs_info->csh_flag = chip_serdes_plan->info.csh_flag;
	cs_info->cs_calib_ver = serdes_use_info->cs_calib_ver;
	cs_info->ref_clock_sel =
		(TAVIX_REFCLK_SEL_E)serdes_use_info->refclk_sel;
	cs_info->cs_div_csr0 = chip_serdes_plan->cs_cfg.cs_div_csr0;
	cs_info->cs_div_csr1 = chip_serdes_plan->cs_cfg.cs_div_csr1;
	cs_info->v_div = chip_serdes_plan->cs_cfg.div_v;
	/* A PLL set up for another lane keeps that lane's use mode. */
	if (cs_info->use_mode == TAVIX_USE_MODE_NORMAL ||
	    serdes_use_info->use_cs_id == cs_id) {
		cs_info->use_mode = serdes_use_info->use_mode;
	}
}

// Fills one lane's part of a macro record. The request supplies polarity, clocking and equaliser
// settings, and the plan supplies the frequencies and the transmit and receive words. The plan
// passed in must be that of the PLL named by used_cs_id, as the plan id saved here is read from
// that same position.
void tavsd_ds_init_data_cfg(TAVIX_DS_USE_S *ds_info, u32 used_cs_id,
			    const TAVIX_API_SERDES_INIT_S *serdes_use_info,
			    const TAVIX_SERDES_PLAN_S *chip_serdes_plan)
{
	ds_info->ds_init_type = serdes_use_info->ds_init_type;
	ds_info->serdes_rate_type =
		serdes_use_info->serdes_rate_type[used_cs_id];
	ds_info->cs_sel = used_cs_id;
	ds_info->tx_pn = (u8)serdes_use_info->tx_pn_cross_en;
	ds_info->rx_pn = (u8)serdes_use_info->rx_pn_cross_en;
	ds_info->cdr_freeze_en = serdes_use_info->cdr_freeze_en;
	ds_info->cs_calib_ver = serdes_use_info->cs_calib_ver;
	ds_info->txo_16b32b_mode = serdes_use_info->txo_16b32b_mode;
	ds_info->txclk_sel = serdes_use_info->txclk_sel;
	ds_info->txalignmode = serdes_use_info->txalignmode;
	ds_info->tx_picode_sel = serdes_use_info->tx_picode_sel;
	ds_info->dpm_bypass_en = serdes_use_info->dpm_bypass_en;
	ds_info->use_mode = serdes_use_info->use_mode;
	ds_info->serdes_rate_khz = chip_serdes_plan->info.data_rate_khz;
	ds_info->vco_freq_khz = chip_serdes_plan->info.vco_freq_khz;
	ds_info->hs_clk_khz = chip_serdes_plan->info.hs_freq_khz;
	ds_info->refclk_khz = chip_serdes_plan->info.refclk_khz;
	ds_info->tx_cfg_csr = chip_serdes_plan->ds_cfg.tx_cfg_csr;
	ds_info->rx_cfg_csr = chip_serdes_plan->ds_cfg.rx_cfg_csr;
	ds_info->rxo_16b32b = chip_serdes_plan->ds_cfg.rxo_16b32b;
	ds_info->ds_pre_post = serdes_use_info->tx_pre_cfg;
	ds_info->rx_ctle_cfg = serdes_use_info->rx_ctle_cfg;
	ds_info->rxtermfloating = (u8)serdes_use_info->rxtermfloating;
	osal_printf(
		"tx_cfg_csr : 0x%x , val in chip_serdes_plan is : 0x%x!!!\n",
		ds_info->tx_cfg_csr, (u32)chip_serdes_plan->ds_cfg.tx_cfg_csr);
}

// Answers 1 if the PLL has to be set up and 0 if it can stay as it is; pre_fre_plan is the plan it
// runs now, or NULL for none. Sameness is judged by hs_freq_khz and mclk_khz alone, so two plans
// with different data rates but equal clocks can share a running PLL.
u32 tavsd_cs_init_det(const TAVIX_SERDES_PLAN_S *pre_fre_plan,
		      const TAVIX_SERDES_PLAN_S *chip_serdes_plan,
		      const TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	/* A clock slice already running the same clocks is left alone unless forced. */
	if (pre_fre_plan != NULL &&
	    pre_fre_plan->info.hs_freq_khz ==
		    chip_serdes_plan->info.hs_freq_khz &&
	    pre_fre_plan->info.mclk_khz == chip_serdes_plan->info.mclk_khz) {
		return (serdes_use_info->cs_init_type ==
			TAVIX_MOUDEL_INIT_FORCE) ?
			       1U :
			       0U;
	}
	// Nothing runs yet or the clocks differ, so forcing is not needed here: any type other than
	// NOT_INIT leads to a setup.
	return (serdes_use_info->cs_init_type != TAVIX_MOUDEL_INIT_NOT_INIT) ?
		       1U :
		       0U;
}

/* Sets up both clock slices of the lane's macro, the other PLL first. The other PLL is left as it is
 * when an earlier lane of this build runs from it (own_cs_map): re-planning it would pull that
 * lane onto this lane's plan while its saved plan says otherwise. */
static u32 chip0_serdes_par_init_cs(const CHIP_SERDES_INFO_ALL_S *chip_info,
				    TAVIX_MACRO_INIT_S *macro_info,
				    const TAVIX_API_SERDES_INIT_S *r,
				    u32 own_cs_map)
{
	const TAVIX_SERDES_PLAN_S *plans =
		chip_info->chip_info->chip_serdes_plan;
	u32 use_cs_id = r->use_cs_id;
	// Swaps 0 and 1; correct because chip0_serdes_init_info_chk has already refused larger ids.
	u32 other = 1 - use_cs_id;
	u32 ret;

	macro_info->macro_init_flag = 1;
	macro_info->macro_cs_init_flag = 1;
	// With own_cs_map at binary 01 an earlier lane runs from PLL 0, so a lane on PLL 1 finds bit 0
	// set and skips this block.
	if ((own_cs_map & (1U << other)) == 0) {
		tavsd_cs_init_data_cfg(&macro_info->cs_info[other], other, r,
				       &plans[r->serdes_rate_type[other]]);
		macro_info->cs_info[other].chip_temperature = 0;
		// The frequency is saved under the reference this lane did not choose: refclk_sel 0 saves
		// under 1, and any other value saves under 0.
		ret = tavsd_set_save_uint32(
			chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ,
			(r->refclk_sel == 0) ? 1U : 0U,
			plans[r->serdes_rate_type[other]].info.refclk_khz);
		if (ret != 0) {
			CHIP0_CHK_ERR(
				"tavsd_set_save_uint32(&chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ, "
				"(uint32)(!serdes_use_info[i].refclk_sel), chip_serdes_plan->info.refclk_khz)",
				ret);
			return SERDES_STEP(ret, 2);
		}
	}
	// Not guarded by own_cs_map: if two lanes on the same PLL both get here, the settings of the
	// later one stay in the record.
	tavsd_cs_init_data_cfg(&macro_info->cs_info[use_cs_id], use_cs_id, r,
			       &plans[r->serdes_rate_type[use_cs_id]]);
	macro_info->cs_info[use_cs_id].chip_temperature = 0;
	ret = tavsd_set_save_uint32(
		chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ, r->refclk_sel,
		plans[r->serdes_rate_type[use_cs_id]].info.refclk_khz);
	if (ret != 0) {
		CHIP0_CHK_ERR(
			"tavsd_set_save_uint32(&chip_info, TAVIX_SAVE_TYPE_REFCLK_KHZ, serdes_use_info[i].refclk_sel, "
			"chip_serdes_plan->info.refclk_khz)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	return 0;
}

/* The class's lane reset of the first record's lane, with that lane's macro record. */
static u32
chip0_serdes_par_init_lane_reset(u32 chip_id, const TAVIX_API_SERDES_INIT_S *r,
				 TAVIX_MACRO_INIT_S *all_serdes_use_info)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	// Filled by the lookup below, whose status is dropped; the same lane already passed that
	// lookup in chip0_serdes_init_info_chk.
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func = NULL;
	u32 ret;

	(void)chip0_get_serdes_info_all(chip_id, r->phy_sds_id, &chip_info,
					(void **)&tavix_cfg_func);
	if (tavix_cfg_func->tavsd_lane_reset == NULL) {
		SERDES_NULL_FUNC("tavix_cfg_func->tavsd_lane_reset");
		ret = 14;
	} else {
		ret = tavix_cfg_func->tavsd_lane_reset(
			&chip_info, chip_info.ds_id,
			&all_serdes_use_info[chip_info.macro_id]);
	}
	if (ret != 0) {
		osal_printf(" chip%u macro%u ds_id%u ret: 0x%x \n", chip_id,
			    chip_info.macro_id, chip_info.ds_id, ret);
		// The status of the reset itself goes to the log only; the caller sees a plain 2.
		return 2;
	}
	return 0;
}

// Merges the requests in list order, so if a lane is listed twice the later one overwrites the
// lane's settings. Needs at least one record, because the first is read after the loop whatever
// the count; chip0_serdes_par_init refuses an empty list. Check and lookup failures are returned
// as they are, bring-up failures with step 4 below them.
u32 chip0_serdes_par_init_data(u32 chip_id, u32 lane_num,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       TAVIX_MACRO_INIT_S *all_serdes_use_info)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	u32 own_cs_map
		[CHIP0_SERDES_ALL_MACRO_NUM] = {}; /* per macro: PLLs the lanes so far run from */
	u32 i;
	u32 ret;

	ret = chip0_serdes_init_info_chk(chip_id, lane_num, serdes_use_info);
	if (ret != 0) {
		return ret;
	}
	for (i = 0; i < lane_num; i++) {
		const TAVIX_API_SERDES_INIT_S *r = &serdes_use_info[i];
		const TAVIX_SERDES_PLAN_S *plan;
		TAVIX_MACRO_INIT_S *macro_info;
		u32 p;
		u32 d;

		ret = chip0_init_lane_ctx(__func__, __LINE__, chip_id,
					  r->phy_sds_id, &chip_info);
		if (ret != 0) {
			return ret;
		}
		p = r->serdes_rate_type[r->use_cs_id];
		// Plan 0 on the chosen PLL leaves the lane out: it neither flags its macro nor claims a
		// PLL in own_cs_map.
		if (p == 0) {
			continue;
		}
		plan = &chip_info.chip_info->chip_serdes_plan[p];
		d = chip_info.ds_id;
		macro_info = &all_serdes_use_info[chip_info.macro_id];
		macro_info->macro_init_flag = 1;
		macro_info->macro_ds_init_flag = 1;
		// One value for the whole macro, so the last merged lane decides it.
		macro_info->dpm_bypass_en = r->dpm_bypass_en;
		tavsd_ds_init_data_cfg(&macro_info->ds_info[d], r->use_cs_id, r,
				       plan);
		macro_info->ds_info[d].chip_temperature = 0;
		osal_printf(
			"chip%u par_init%u m%ud%u init to %u(%u) (cs%u, ref%u, init_type %d,%d)\n",
			chip_id, i, chip_info.macro_id, d, p,
			plan->info.data_rate_khz, r->use_cs_id, r->refclk_sel,
			(int)r->cs_init_type, (int)r->ds_init_type);
		(void)tavsd_set_save_uint32(&chip_info,
					    TAVIX_SAVE_TYPE_DS_USE_MODE, d,
					    (u32)r->use_mode);
		// The decision looks at the PLL this lane runs from, but a yes also sets up the other PLL
		// unless an earlier lane owns it.
		if (tavsd_cs_init_det(chip0_serdes_get_cs_fre_plan(
					      chip_id, chip_info.macro_id,
					      r->use_cs_id),
				      plan, r) != 0) {
			ret = chip0_serdes_par_init_cs(
				&chip_info, macro_info, r,
				own_cs_map[chip_info.macro_id]);
			if (ret != 0) {
				return ret;
			}
		}
		// Set after the PLL setup, so that a lane sees just the claims of the lanes before it. It
		// is set even when the setup was skipped, because the lane still depends on that PLL: a
		// lane on PLL 1 leaves binary 10, and a later lane on PLL 0 then leaves PLL 1 alone.
		own_cs_map[chip_info.macro_id] |= 1U << r->use_cs_id;
	}
	// The first record alone picks the path. With a lane reset there, the other lanes have been
	// merged into the records, but no macro is stepped.
	if (serdes_use_info[0].ds_init_type == TAVIX_MOUDEL_INIT_LANE_RESET) {
		return chip0_serdes_par_init_lane_reset(
			chip_id, &serdes_use_info[0], all_serdes_use_info);
	}
	ret = chip0_serdes_par_init_process(chip_id, all_serdes_use_info);
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		// An empty step slot (14, 0xE) comes back from the bring-up as 0xE2, leaves here as 0xE24
		// and reaches the caller of chip0_serdes_par_init as 0xE244.
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

u32 chip0_serdes_par_init(u32 chip_id, u32 lane_num,
			  TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	TAVIX_MACRO_INIT_S *all_serdes_use_info;
	u32 ret;

	if (lane_num == 0) {
		SERDES_PARA_ERR("lane_num == 0");
		return 1;
	}
	if (serdes_use_info == NULL) {
		SERDES_PARA_ERR("serdes_use_info == NULL");
		return 2;
	}
	// Must be zeroed: the init flags are only ever set during the merge, so stale memory would
	// bring up macros nobody asked for.
	all_serdes_use_info = (TAVIX_MACRO_INIT_S *)osal_malloc_zero(
		sizeof(TAVIX_MACRO_INIT_S) * CHIP0_SERDES_ALL_MACRO_NUM);
	if (all_serdes_use_info == NULL) {
		return 3;
	}
	ret = chip0_serdes_par_init_data(chip_id, lane_num, serdes_use_info,
					 all_serdes_use_info);
	// Freed before the status is tested, so success and failure share one release.
	osal_free(all_serdes_use_info);
	if (ret != 0) {
		CHIP0_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

/* Before the steps: a macro that runs no plan is powered up, and every flagged macro's busy words
 * are taken, in macro order, for the whole bring-up. */
static void chip0_serdes_par_init_prepare(
	u32 chip_id, TAVIX_MACRO_INIT_S *all_serdes_use_info, u32 *status)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	u32 macro_id;
	u32 cs_id;

	for (macro_id = 0; macro_id < CHIP0_SERDES_ALL_MACRO_NUM; macro_id++) {
		TAVIX_MACRO_INIT_S *macro_info = &all_serdes_use_info[macro_id];
		u32 running = 0;

		if (macro_info->macro_init_flag == 0) {
			continue;
		}
		for (cs_id = 0;
		     cs_id < chip_serdes_info->chip_macro_info[macro_id].cs_num;
		     cs_id++) {
			if (chip0_serdes_get_cs_fre_plan(chip_id, macro_id,
							 cs_id) != NULL) {
				running = 1;
			}
		}
		// chip0_serdes_core_pwr drives the power and reset pins to 0 first, so it is kept away
		// from a macro where any PLL already runs a plan.
		if (running != 0) {
			macro_info->macro_initialized_flag = 1;
		} else if (macro_info->macro_initialized_flag == 0) {
			// A power-up failure is kept per macro: the step loop then passes over this macro
			// while the others carry on.
			status[macro_id] |=
				chip0_serdes_core_pwr(chip_id, macro_id, 1);
			osal_ms_delay(1);
		}
		// Reached even when the power-up failed, to match the release loop in
		// chip0_serdes_par_init_process, which covers the flagged macros whatever their status.
		chip0_macro_ctx(chip_id, macro_id, &chip_info);
		tavsd_eye_mutex_take(&chip_info, &macro_info->handle,
				     &macro_info->eye_lock);
	}
}

// A macro that fails drops out of the remaining steps without stopping the others, and the call
// fails as a whole if any macro did. The return value can therefore be nonzero while other macros
// are up.
u32 chip0_serdes_par_init_process(u32 chip_id,
				  TAVIX_MACRO_INIT_S *all_serdes_use_info)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	u32 status[CHIP0_SERDES_ALL_MACRO_NUM] = {};
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	u32 ret_all = 0;
	u32 macro_id;
	u32 step;

	chip0_serdes_par_init_prepare(chip_id, all_serdes_use_info, status);
	/* Step-major: every macro finishes a step before any macro starts the next, so the macros
     * calibrate side by side. */
	for (step = 0; step < CHIP0_BRINGUP_STEP_NUM; step++) {
		for (macro_id = 0; macro_id < CHIP0_SERDES_ALL_MACRO_NUM;
		     macro_id++) {
			TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func;

			if (all_serdes_use_info[macro_id].macro_init_flag ==
				    0 ||
			    status[macro_id] != 0) {
				continue;
			}
			chip0_macro_ctx(chip_id, macro_id, &chip_info);
			tavix_cfg_func = tavsd_cfg_fun_ptr_get(
				chip_serdes_info->chip_macro_info[macro_id]
					.tavix_model);
			if (tavix_cfg_func->tavsd_macro_step_init == NULL) {
				SERDES_NULL_FUNC(
					"tavix_cfg_func->tavsd_macro_step_init");
				status[macro_id] = 14;
			} else {
				// Overwriting is harmless, as a macro gets here only with status 0.
				status[macro_id] =
					tavix_cfg_func->tavsd_macro_step_init(
						&chip_info, step,
						&all_serdes_use_info[macro_id]);
			}
			if (status[macro_id] != 0) {
				osal_printf(
					" chip%u macro%u par_init fail in step %u ret: 0x%x \n",
					chip_id, macro_id, step,
					status[macro_id]);
			}
		}
	}
	// A separate pass after the last step, so the locks are held until all macros are done and are
	// given back for failed ones too.
	for (macro_id = 0; macro_id < CHIP0_SERDES_ALL_MACRO_NUM; macro_id++) {
		if (all_serdes_use_info[macro_id].macro_init_flag == 0) {
			continue;
		}
		// The statuses are merged by OR: 1 from one macro and 2 from another give 3, so the macro
		// and its own status have to be read from the log lines above.
		ret_all |= status[macro_id];
		chip0_macro_ctx(chip_id, macro_id, &chip_info);
		tavsd_eye_mutex_give(&chip_info,
				     all_serdes_use_info[macro_id].handle,
				     all_serdes_use_info[macro_id].eye_lock);
	}
	if (ret_all != 0) {
		CHIP0_CHK_ERR("ret_all", ret_all);
		return SERDES_STEP(ret_all, 2);
	}
	return 0;
}
