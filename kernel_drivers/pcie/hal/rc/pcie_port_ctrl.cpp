/* Controls of one root port that the link bring-up writes from its record: mode, link-down
 * handling, equalization, MAC, DL, pipe width and receive-credit updates. */
#include "pcie_ctrl_reset.h"
#include "pcie_lane_map.h"
#include "pcie_link_config.h"
#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"
#include "zorv_log.h"

// Turns fields of a port's record into register writes. Registers shared by a core's ports are
// changed through the port's own bit, 1 << (2 * position), while PCS registers are reached lane by
// lane from the port's first lane. pcie_port_mac_config is the largest step: it writes the speed
// and state controls, then the pipe width, then the lane error checks. Error handling differs
// between the functions: some stop at the first failed write, others go on and report one combined
// result.
#define CORE_LINKDOWN_CLR 0x8
#define CORE_LINKDOWN_RST 0xC
#define CORE_MODE_SEL 0x80
// Position k has its link-down bit at 16 + 2k, in the upper half of the register.
#define PER_PORT_HIGH_FIELD 16
#define PCS_LANE_PIPE 0x100C
#define PCS_PIPE_8BIT (1U << 20)
#define CORE_LANES 16
#define WAIT_LANE_NUM_TIMER 400
#define NUM_TIMING_STEPS 32

// Widest link the port's place allows, not the width in use. On ports 0 to 15, position 0 gives 16
// lanes, position 4 gives 8, positions 2 and 6 give 4 and odd ones 2. The core from port 16 on is
// narrower: port 16 gives 8, port 18 gives 4, ports 17 and 19 give 2.
u32 get_port_width(u32 port_id)
{
	u32 p = pcie_port_in_chip(port_id);
	u32 pos = p % 8;

	if (p >= 16) {
		return p == 16 ? 8 : (p == 18 ? 4 : 2);
	}
	if (pos == 0) {
		return 16;
	}
	if (pos == 4) {
		return 8;
	}
	return (pos % 2) == 0 ? 4 : 2;
}

// Only mode 1 sets the port's bit; other values clear it.
int pcie_global_set_port_mode(u32 port_id, u32 mode)
{
	u32 bit = pcie_port_core_bit(port_id);

	return pcie_core_global_update(port_id, CORE_MODE_SEL, bit,
				       mode == 1 ? bit : 0);
}

// The output is written even when the read fails, so check the return value before using it.
int pcie_global_get_port_mode(u32 port_id, u32 *mode)
{
	u32 v = 0;
	int ret = zorv_pcie_get_pciec_mode_sel(port_id, &v);

	*mode = (v & pcie_port_core_bit(port_id)) != 0 ? 1 : 0;
	return ret;
}

// Tests the port's own bit of the core's enable field: position 3 looks at bit 6. As with the
// mode, the output counts only when 0 is returned.
int pcie_get_port_en_enable(u32 port_id, u32 *on)
{
	u32 v = 0;
	int ret = zorv_pcie_get_port_en(port_id, &v);

	*on = (v & pcie_port_core_bit(port_id)) != 0 ? 1 : 0;
	return ret;
}

int pcie_set_cdt_initup(u32 port_id)
{
	return zorv_pcie_set_tl_cdt_ini_up(port_id, 1);
}

int pcie_set_cdt_initup_df(u32 port_id)
{
	return zorv_pcie_set_tl_cdt_ini_up_df(port_id, 1);
}

/* The port's own bit of a core's 16-bit link-down field: its neighbours' bits stay. */
static int linkdown_bit(u32 port_id, u32 offset, u32 on)
{
	// Port 1, for example, has core bit 2, which moves to bit 18, so the mask is 0x40000.
	u32 bit = pcie_port_core_bit(port_id) << PER_PORT_HIGH_FIELD;

	return pcie_core_global_update(port_id, offset, bit, on != 0 ? bit : 0);
}

int pcie_port_linkdown_clr_port_en(u32 port_id,
				   const struct port_global_cfg *cfg)
{
	if (cfg == NULL) {
		PCIE_ERR("port %u param fail\n", port_id);
		return PCIE_PARAM_BAD;
	}
	return linkdown_bit(port_id, CORE_LINKDOWN_CLR,
			    cfg->linkdown_clr_port_en);
}

int pcie_port_linkdown_rst_en(u32 port_id, const struct port_global_cfg *cfg)
{
	if (cfg == NULL) {
		PCIE_ERR("port %u param fail\n", port_id);
		return PCIE_PARAM_BAD;
	}
	return linkdown_bit(port_id, CORE_LINKDOWN_RST, cfg->linkdown_rst_en);
}

// All chosen writes are tried even after one fails; the results are ORed together and any failure
// comes back as -1.
int pcie_port_equalization_config(u32 port_id, const struct equalization_cfg *e)
{
	int ret = 0;

	// A zero adj_en switches equalization off by setting the three disable bits. A nonzero one
	// leaves these bits as they are rather than clearing them.
	if (e->adj_en == 0) {
		ret |= zorv_pcie_set_reg_dc_balance_disable(port_id, 1);
		ret |= zorv_pcie_set_reg_ds_eq_p23_disable(port_id, 1);
		ret |= zorv_pcie_set_reg_equalization_disable(port_id, 1);
	}
	// The tuning values reach the hardware only when test_en is set; otherwise the registers keep
	// what they hold.
	if (e->test_en != 0) {
		ret |= zorv_pcie_set_reg_8g_tavix_mode_en(
			port_id, e->reg_8g_tavix_mode_en);
		ret |= zorv_pcie_set_gen3_eq_rcv_lock_af_phase13_ctle_apt_en(
			port_id, e->gen3_eq_rcv_lock_af_phase13_ctle_apt_en);
		ret |= zorv_pcie_set_rcv_speed_pull_up_rx_preset_en(
			port_id, e->rcv_speed_pull_up_rx_preset_en);
		ret |= zorv_pcie_set_gen3_eq_phase23_ctle_apt_en(
			port_id, e->gen3_eq_phase23_ctle_apt_en);
		ret |= zorv_pcie_set_rcv_lock_hold_rate(port_id,
							e->rcv_lock_hold_rate);
		ret |= zorv_pcie_set_reg_switch_eq_mode_mask(
			port_id, e->reg_switch_eq_mode_mask);
		ret |= zorv_pcie_set_gen4_eq_rcv_lock_af_phase13_ctle_apt_en(
			port_id, e->gen4_eq_rcv_lock_af_phase13_ctle_apt_en);
		ret |= zorv_pcie_set_gen4_eq_phase23_ctle_apt_en(
			port_id, e->gen4_eq_phase23_ctle_apt_en);
		ret |= zorv_pcie_set_gen3_eq_phase01_ctle_apt_en(
			port_id, e->gen3_eq_phase01_ctle_apt_en);
		ret |= zorv_pcie_set_gen4_eq_phase01_ctle_apt_en(
			port_id, e->gen4_eq_phase01_ctle_apt_en);
		ret |= zorv_pcie_set_gen3_eq_phase23_ffe_ctle_adj_en(
			port_id, e->gen3_eq_phase23_ffe_ctle_adj_en);
		ret |= zorv_pcie_set_gen4_eq_phase23_ffe_ctle_adj_en(
			port_id, e->gen4_eq_phase23_ffe_ctle_adj_en);
		ret |= zorv_pcie_set_reg_16g_tavix_mode_en(
			port_id, e->reg_16g_tavix_mode_en);
		ret |= zorv_pcie_set_reg_16g_ds_use_rx_preset_en(
			port_id, e->reg_16g_ds_use_rx_preset_en);
		ret |= zorv_pcie_set_reg_8g_eq_fix_lp_tx_preset(
			port_id, e->reg_8g_eq_fix_lp_tx_preset);
		ret |= zorv_pcie_set_reg_16g_eq_fix_lp_tx_preset(
			port_id, e->reg_16g_eq_fix_lp_tx_preset);
	}
	return ret != 0 ? -1 : 0;
}

int pcie_port_dl_config(u32 port_id, const struct port_dl_link_cfg *cfg)
{
	int ret = 0;

	// Without the valid flag the captured value is ignored and the register stays untouched.
	if (cfg->init_fc_send_en_valid != 0) {
		ret |= zorv_pcie_set_init_fc_send_en(port_id,
						     cfg->init_fc_send_en_val);
	}
	ret |= zorv_pcie_set_dl_err_cor_bad_dllp_mask(port_id, 0);
	return ret != 0 ? -1 : 0;
}

// Sets the data width in two places that must agree: the port's low-latency mode (0 for 16 bit, 1
// for 8 bit) and bit 20 in the PCS register of its lanes. A failed PCS read returns -1 at once,
// leaving the mode and the lanes before it already changed.
int pcie_set_gen3_pipe_link_width_cs(u32 port_id, u32 lanes, u32 width_16)
{
	u32 first = pcie_port_first_lane(port_id);
	u32 last = first + lanes;
	u32 lane;
	u32 reg;
	u32 val;

	// Keeps the loop inside the core's own lanes. Port 5 starts at lane 10, so 4 lanes end at 14
	// and pass, while 8 would end at 18 and are refused before anything is written.
	if (last > CORE_LANES) {
		PCIE_ERR("lane num is fail\n");
		return PCIE_PORT_BAD;
	}
	if (width_16 != 0) {
		PCIE_INFO("mac set data width 16bit\n");
		(void)zorv_pcie_set_gen3_low_latency_mode(port_id, 0);
	} else {
		PCIE_INFO("mac set data width 8bit\n");
		(void)zorv_pcie_set_gen3_low_latency_mode(port_id, 1);
	}
	for (lane = first; lane < last; lane++) {
		reg = PCS_LANE_PIPE + lane * PCIE_PCS_LANE_STRIDE;
		val = 0;
		if (zorv_pcie_pcs_reg_rd(port_id, reg, &val) != 0) {
			return -1;
		}
		// The bit has inverse sense: clear selects 16 bit, set selects 8 bit. The rest of the
		// register is written back as read.
		val = width_16 != 0 ? (val & ~PCS_PIPE_8BIT) :
				      (val | PCS_PIPE_8BIT);
		(void)zorv_pcie_pcs_reg_wr(port_id, reg, val);
	}
	return 0;
}

int pcie_set_gen3_pipe_link_width(u32 port_id, u32 lanes, u32 width_16)
{
	return pcie_set_gen3_pipe_link_width_cs(port_id, lanes, width_16);
}

// Stops at the first failed write and returns its code, so the later controls then keep their old
// values.
int set_pcie_port_mac_cfg(u32 port_id, const struct port_mac_cfg *cfg)
{
	int ret;

	ret = zorv_pcie_set_auto_speed_disable_mask(port_id, 1);
	if (ret == 0) {
		ret = zorv_pcie_set_auto_speed_change_en(
			port_id, cfg->auto_speed_change_en);
	}
	if (ret == 0) {
		ret = zorv_pcie_set_first_auto_speed_change_en(
			port_id, cfg->first_auto_speed_change_en);
	}
	if (ret == 0) {
		ret = zorv_pcie_set_disable_enter_compliance(
			port_id, cfg->disable_enter_compliance);
	}
	if (ret == 0) {
		ret = zorv_pcie_set_disable_enter_hotreset(
			port_id, cfg->disable_enter_hotreset);
	}
	if (ret == 0) {
		ret = zorv_pcie_set_disable_enter_disable(
			port_id, cfg->disable_enter_disable);
	}
	if (ret == 0) {
		ret = zorv_pcie_set_disable_enter_loopback(
			port_id, cfg->disable_enter_loopback);
	}
	return ret;
}

// Only a failure in the speed and state controls ends the function early; a failed pipe width is
// logged and the remaining settings are still written.
int pcie_port_mac_config(u32 port_id, u32 port_mode,
			 const struct port_mac_cfg *cfg)
{
	u32 first = pcie_port_first_lane(port_id);
	u32 bits;
	u32 check = 0;
	int ret;

	ret = set_pcie_port_mac_cfg(port_id, cfg);
	if (ret != 0) {
		return ret;
	}
	ret = pcie_set_gen3_pipe_link_width_cs(port_id, cfg->lane_num,
					       cfg->data_width_16);
	if (ret != 0) {
		PCIE_ERR("port %u set pipe width fail %d\n", port_id, ret);
	}
	(void)zorv_pcie_set_reg_framing_err_retrain_en(port_id, 0);
	if (port_mode == 0) {
		(void)zorv_pcie_set_reg_rcv_lock_hold_en(port_id, 0);
	}
	(void)zorv_pcie_set_reg_poweroff_lane_in_detect(port_id, 0);
	(void)zorv_pcie_set_cfg_wait_lane_num_timer_dp(port_id,
						       WAIT_LANE_NUM_TIMER);
	(void)zorv_pcie_set_num_timing_steps(port_id, NUM_TIMING_STEPS);
	// The 16-lane case is split off so that a large lane_num cannot shift a 32-bit value by 32 or
	// more, which C leaves undefined.
	bits = cfg->lane_num >= CORE_LANES ? 0xFFFFU :
					     ((1U << cfg->lane_num) - 1);
	(void)zorv_pcie_get_lane_rx_err_check_en(port_id, &check);
	(void)zorv_pcie_set_lane_rx_err_check_en(
		port_id, (check | (bits << first)) & 0xFFFFU);
	// The tracer capture mode is changed only for ports with debug_en set; for others it stays as
	// it was.
	if (cfg->debug_en != 0) {
		(void)zorv_pcie_set_reg_ltssm_tracer_cap_mode(port_id, 1);
	}
	return 0;
}
