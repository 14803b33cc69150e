/* Port diagnostics: load status, link information and speeds, link disable, error counters and
 * their report, port enable and the chips' port distribution. */
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_ctrl_reset.h"
#include "pcie_dfx.h"
#include "pcie_lane_map.h"
#include "pcie_reg_base.h"
#include "pcie_reg_fields.h"
#include "safemem.h"
#include "zorv_log.h"

// Works on single PCIe ports through the zorv_pcie register accessors and exports the calls to
// other modules. The calls that take a port id turn down ids beyond the loaded chips with -EINVAL
// before they read or write port registers. Apart from the load status read, accessor results are
// dropped, so a return of 0 means the arguments passed, not that the hardware reacted. Report
// functions give the same values to the caller's buffer, through pcie_print_append, and to the
// log; a failed append ends the report early.
#define PCIE_SPEED_MIN 1
#define PCIE_SPEED_MAX 4
#define PORT_EN_POLLS 3
#define PORT_EN_POLL_MS 24
#define PORT_EN_DEFAULT_MS 100

// Indexed by the port's width code, where code n stands for 2 to the power n lanes: code 0 is X1
// and code 3 is X8. An index above 4 would run past the table.
const char *const g_global_width_name[] = { "PCIE_WITDH_X1", "PCIE_WITDH_X2",
					    "PCIE_WITDH_X4", "PCIE_WITDH_X8",
					    "PCIE_WITDH_X16" };

// One register value answers both questions: bits 16 to 21 carry the LTSSM state and bits 0 to 15
// carry one load flag per lane. A value of 0x00110003 prints state 11 (hex) and then lanes 1 and
// 2.
int zorv_pcie_mac_reg_debug_pipe8_rd(u32 port_id, struct print_info *info)
{
	u32 val = 0;
	u32 state;
	u32 i;
	int ret;

	if (port_id >= MAX_PORTS) {
		PCIE_ERR("param error: port_id = %u,\n", port_id);
		return -EINVAL;
	}
	ret = zorv_pcie_get_mac_reg_debug_pipe8(port_id, &val);
	if (ret != 0) {
		return ret;
	}
	state = (val >> 16) & 0x3F;
	// The append comes before the log line, so when it fails the state reaches neither the log nor
	// the lane loop.
	if (pcie_print_append(info, "the the ltssm state is : %x\n", state) !=
	    0) {
		return PCIE_PRINT_FAIL;
	}
	PCIE_INFO("the ltssm state is : %x\n", state);
	for (i = 0; i < 16; i++) {
		if ((val >> i & 1U) == 0) {
			continue;
		}
		// Lanes are reported counting from 1, so bit 0 is lane 1 and bit 15 is lane 16.
		PCIE_INFO("the number %u lane has load.\n", i + 1);
		if (pcie_print_append(info, "the number %u lane has load.\n",
				      i + 1) != 0) {
			return PCIE_PRINT_FAIL;
		}
	}
	return 0;
}

int pcie_get_load_status(u32 port_id, struct print_info *info)
{
	// Tighter than the MAX_PORTS check in the function called below: with env_chips at 1, port 25
	// is turned down here although it is under 80.
	if (port_id >= env_chips * PORTS_PER_CHIP) {
		return -EINVAL;
	}
	return zorv_pcie_mac_reg_debug_pipe8_rd(port_id, info);
}
EXPORT_SYMBOL(pcie_get_load_status);

// Both arguments are checked before a field is written, so on -EINVAL the caller's structure is
// unchanged. Once they pass, the result is 0 whatever the register reads return.
int pcie_mode_get(u32 port_id, struct pcie_port_info_s *port_info)
{
	// Starts at 0 so that a read which stores nothing yields PCIE_END_POINT rather than a random
	// type.
	u32 mode_sel = 0;
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	if (port_info == NULL) {
		PCIE_ERR("Port_info is Null\n");
		return -EINVAL;
	}
	(void)zorv_pcie_get_mac_cur_link_width(port_id, &port_info->port_width);
	(void)zorv_pcie_get_mac_cur_link_speed(port_id, &port_info->port_gen);
	(void)zorv_pcie_get_mac_link_up(port_id, &port_info->link_status);
	(void)zorv_pcie_get_pciec_mode_sel(port_id, &mode_sel);
	// The mode value holds a bit per port core; the mask picks out this port's bit, and a set bit
	// means root complex.
	port_info->port_type = (mode_sel & pcie_port_core_bit(port_id)) != 0 ?
				       PCIE_ROOT_COMPLEX :
				       PCIE_END_POINT;
	return 0;
}
EXPORT_SYMBOL(pcie_mode_get);

// Stores the target speed first and then requests a retrain, because the retrain is what makes the
// link negotiate towards the new target. The call does not wait for the training to finish, so the
// speed read right afterwards may still be the old one.
int pcie_link_speed_change(u32 port_id, u32 speed)
{
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	if (speed < PCIE_SPEED_MIN || speed > PCIE_SPEED_MAX) {
		PCIE_ERR("speed 0x%x is invalid\n", speed);
		return -EINVAL;
	}
	(void)zorv_pcie_rp_set_target_link_speed(port_id, speed);
	(void)zorv_pcie_rp_set_retrain_link(port_id, 1);
	return 0;
}
EXPORT_SYMBOL(pcie_link_speed_change);

// Sets the advertised maximum and the target speed without requesting a retrain, unlike
// pcie_link_speed_change. All checks run before the first write, so a bad pair leaves both
// settings as they were.
int pcie_speed_capability_set(u32 port_id, u32 max_speed, u32 target_speed)
{
	if (pcie_dfx_port_check(port_id) != 0) {
		PCIE_ERR("port_id or chipv is invalid\n");
		return -EINVAL;
	}
	if (max_speed < PCIE_SPEED_MIN || max_speed > PCIE_SPEED_MAX) {
		PCIE_ERR("max link speed 0x%x is invalid\n", max_speed);
		return -EINVAL;
	}
	if (target_speed < PCIE_SPEED_MIN || target_speed > PCIE_SPEED_MAX) {
		PCIE_ERR("target link speed 0x%x is invalid\n", target_speed);
		return -EINVAL;
	}
	// Equal values pass: maximum 3 with target 3 is accepted, maximum 3 with target 4 is not.
	if (target_speed > max_speed) {
		PCIE_ERR("target_link_speed can not exceed max_link_speed\n");
		return -EINVAL;
	}
	(void)zorv_pcie_rp_set_max_link_speed(port_id, max_speed);
	(void)zorv_pcie_rp_set_target_link_speed(port_id, target_speed);
	return 0;
}
EXPORT_SYMBOL(pcie_speed_capability_set);

// Forces receive valid to 0, starting from the port's first lane. The value is written before its
// enable, so the override already holds 0 when it is switched on.
int pcie_disable_link(u32 port_id)
{
	u32 lane = pcie_port_first_lane(port_id);
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	(void)zorv_pcie_set_cfg_rxvalid(port_id, lane, 0);
	(void)zorv_pcie_set_cfg_rxvalid_en(port_id, lane, 1);
	return 0;
}
EXPORT_SYMBOL(pcie_disable_link);

typedef int (*pcie_counter_get_fn)(u32 id, u32 *val);

// One line of the error report. The text format takes func, line and the value in that order,
// while the log format takes the value alone; a new row has to keep to this.
struct pcie_error_code_row {
	pcie_counter_get_fn get;
	const char *text; /* printed with func and line */
	// Fixed output text rather than __func__ and __LINE__: the rows share one loop, and edits to
	// this file do not change what is printed.
	const char *func;
	int line;
	const char *log;
};

// The report follows the order of these rows, and the loop takes its length from the array, so
// adding a row is enough to extend it.
static const struct pcie_error_code_row g_error_code_rows[] = {
	{ .get = zorv_pcie_get_phy_lane_err_counter,
	  .text = "\r\n[%s][%d]: phy_lane_err_counter = %u",
	  .func = "pcie_get_phy_lane_err_counter",
	  .line = 92,
	  .log = "phy_lane_err_counter = %u\n" },
	{ .get = zorv_pcie_get_symbol_unlock_counter,
	  .text = "\r\n[%s][%d]: symbol_unlock_counter = %u",
	  .func = "pcie_get_symbol_unlock_counter",
	  .line = 107,
	  .log = "symbol_unlock_counter = %u\n" },
	{ .get = zorv_pcie_get_mac_int_status,
	  .text = "\r\n[%s][%d]: mac_int_status = 0x%x",
	  .func = "pcie_get_mac_int_status",
	  .line = 122,
	  .log = "mac_int_status = 0x%x\n" },
	{ .get = zorv_pcie_get_loop_back_link_data_err_cnt,
	  .text = "\r\n[%s][%d]: loop_back_link_data_err_cnt = %u",
	  .func = "pcie_get_loop_back_link_data_err_cnt",
	  .line = 137,
	  .log = "loop_back_link_data_err_cnt = %u\n" },
	{ .get = zorv_pcie_get_pcs_rx_err_cnt,
	  .text = "\r\n[%s][%d]: pcs_rx_err_cnt = %u",
	  .func = "pcie_get_pcs_rx_err_cnt",
	  .line = 152,
	  .log = "pcs_rx_err_cnt = %u\n" },
	{ .get = zorv_pcie_get_reg_framing_err_count,
	  .text = "\r\n[%s][%d]: reg_framing_err_count = %u",
	  .func = "pcie_get_reg_framing_err_count",
	  .line = 167,
	  .log = "reg_framing_err_count = %u\n" },
	{ .get = zorv_pcie_get_dl_lcrc_err_num,
	  .text = "\r\n[%s][%d]: dl_lcrc_err_num = %u",
	  .func = "pcie_get_dl_lcrc_err_num",
	  .line = 183,
	  .log = "dl_lcrc_err_num = %u\n" },
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The formats come from the table, so the compiler's check for non-literal formats is switched off
// around this function and mismatched arguments would go unnoticed. A null info is allowed: the
// append then does nothing and returns 0, and the values go to the log only.
int zorv_pcie_error_code_state_get(u32 port_id, struct print_info *info)
{
	u32 i;
	u32 val;

	for (i = 0; i < ARRAY_SIZE(g_error_code_rows); i++) {
		const struct pcie_error_code_row *r = &g_error_code_rows[i];

		// Cleared for each row, so a getter that stores nothing prints 0 and not the previous
		// row's value.
		val = 0;
		(void)r->get(port_id, &val);
		if (pcie_print_append(info, r->text, r->func, r->line, val) !=
		    0) {
			return PCIE_PRINT_FAIL;
		}
		PCIE_INFO(r->log, val);
	}
	return 0;
}
#pragma GCC diagnostic pop

int pcie_error_code_state_get(u32 port_id, struct print_info *info)
{
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	return zorv_pcie_error_code_state_get(port_id, info);
}
EXPORT_SYMBOL(pcie_error_code_state_get);

// Reads one of the two data link error counters into cnt. The type is checked against
// DL_ERR_TYPE_MAX first, because the choice below sends every type other than DL_LCRC_ERR to the
// DCRC counter.
int pcie_err_cnt_get(u32 port_id, u32 type, u32 *cnt)
{
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	if (cnt == NULL) {
		PCIE_ERR("err cnt addr is invalid\n");
		return -EINVAL;
	}
	if (type >= DL_ERR_TYPE_MAX) {
		PCIE_ERR("type(%u) is invalid\n", type);
		return -EINVAL;
	}
	if (type == DL_LCRC_ERR) {
		(void)zorv_pcie_get_dl_lcrc_err_num(port_id, cnt);
	} else {
		(void)zorv_pcie_get_dl_dcrc_err_num(port_id, cnt);
	}
	return 0;
}
EXPORT_SYMBOL(pcie_err_cnt_get);

/* The counters clear by writing ones over their byte. */
int pcie_err_cnt_clear(u32 port_id, u32 type)
{
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	if (type >= DL_ERR_TYPE_MAX) {
		PCIE_ERR("type(%u) is invalid\n", type);
		return -EINVAL;
	}
	if (type == DL_LCRC_ERR) {
		(void)zorv_pcie_set_dl_lcrc_err_num(port_id, 0xFF);
	} else {
		(void)zorv_pcie_set_dl_dcrc_err_num(port_id, 0xFF);
	}
	return 0;
}
EXPORT_SYMBOL(pcie_err_cnt_clear);

// Switching on returns at once. Switching off polls the LTSSM state and then sleeps for a settling
// time in milliseconds, so that path must run where sleeping is allowed.
int pcie_set_port_en(u32 port_id, u32 enable, u32 time)
{
	u32 state;
	u32 i;
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	(void)pcie_set_port_en_enable(port_id, enable);
	if (enable != 0) {
		return 0;
	}
	// Reads the state up to three times, with a 24 ms sleep after each read of 0, so the fallback
	// below starts after at least 72 ms. A nonzero state ends the loop early and leaves i below
	// PORT_EN_POLLS, which is how the two outcomes are told apart.
	for (i = 0; i < PORT_EN_POLLS; i++) {
		// Cleared before each read, so a read that stores nothing counts as state 0 and polling
		// goes on.
		state = 0;
		(void)zorv_pcie_get_info_mac_ltssm_st(port_id, &state);
		if (state != 0) {
			break;
		}
		msleep(PORT_EN_POLL_MS);
	}
	if (i == PORT_EN_POLLS) {
		/* The LTSSM never left 0: push the outbound side idle once. */
		PCIE_WARN("Port_id(%u) ltssm stucked status=0!!\n", port_id);
		(void)zorv_pcie_set_iob_tx_force_idle(port_id, 1);
		(void)zorv_pcie_set_iob_tx_force_idle(port_id, 0);
	}
	// A time of 0 selects the default of 100 ms. With the full poll before it, switching off then
	// takes at least 172 ms.
	msleep(time != 0 ? time : PORT_EN_DEFAULT_MS);
	return 0;
}
EXPORT_SYMBOL(pcie_set_port_en);

// Logs a table of the valid ports for each loaded chip; the result is 0 unless clearing the local
// arrays fails.
int zorv_pcie_port_distribution_get(void)
{
	u32 ports[PORTS_PER_CHIP];
	u32 widths[PORTS_PER_CHIP];
	u32 chip;
	u32 bitmap;
	u32 code;
	u32 i;
	int ret;

	for (chip = 0; chip < env_chips; chip++) {
		ret = memset_s(ports, sizeof(ports), 0, sizeof(ports));
		if (ret == 0) {
			ret = memset_s(widths, sizeof(widths), 0,
				       sizeof(widths));
		}
		if (ret != 0) {
			PCIE_ERR("memset_s failed %d!!\n", ret);
			return ret;
		}
		PCIE_INFO(
			"Port Distribution Info (CHIP : 0x%x)\nPort_id\tPort_width\n",
			chip);
		// One bitmap per chip, asked for through the chip's first port id (20 for chip 1). Left at
		// 0, it makes the chip's table empty.
		bitmap = 0;
		(void)zorv_pcie_get_port_valid(chip * PORTS_PER_CHIP, &bitmap);
		for (i = 0; i < PORTS_PER_CHIP; i++) {
			// Bit i stands for port i of this chip: on chip 1, bit 3 is global port 23, but the
			// table prints 3.
			if ((bitmap >> i & 1U) == 0) {
				continue;
			}
			code = 0;
			(void)pcie_global_get_port_num(
				chip * PORTS_PER_CHIP + i, &code);
			ports[i] = i;
			widths[i] = code;
			/* Codes 5 to 7 have no width of their own. */
			PCIE_INFO("%u\t%s\n", i,
				  g_global_width_name[code <= 4 ? code : 0]);
		}
	}
	return 0;
}

int pcie_port_distribution_get(void)
{
	return zorv_pcie_port_distribution_get();
}
EXPORT_SYMBOL(pcie_port_distribution_get);
