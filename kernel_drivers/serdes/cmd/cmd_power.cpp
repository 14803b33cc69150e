/* POWER: read a lane's power state, or power lanes, TX or RX sides, or a whole macro. */
#include "chip0_lane_ops.h"
#include "tavix_tool_cmd.h"

typedef enum {
	TAVIX_CMD_POWER_SUB_MACRO = 0,
	TAVIX_CMD_POWER_SUB_LANE = 1,
	TAVIX_CMD_POWER_SUB_TX = 2,
	TAVIX_CMD_POWER_SUB_RX = 3,
	TAVIX_CMD_POWER_SUB_END = 4
} TAVIX_CMD_POWER_SUB_E;

typedef enum {
	TAVIX_CMD_POWER_VAL_DOWN = 0,
	TAVIX_CMD_POWER_VAL_UP = 1,
	TAVIX_CMD_POWER_VAL_NON_USE = 2,
	TAVIX_CMD_POWER_VAL_USE = 3,
	TAVIX_CMD_POWER_VAL_INIT = 4,
	TAVIX_CMD_POWER_VAL_REINIT = 5
} TAVIX_CMD_POWER_VAL_E;

static const char *const str_pwr[] = { "power down", "power up", "nouse",
				       "use",	     "init",	 "reinit" };
static const char *const g_power_state_name[] = { "power down", "power up" };

typedef u32 (*CMD_POWER_GET_PTR)(u32 chip_id, u32 phy_sds_id,
				 SERDES_POWER_TYPE_E *power_type);
typedef u32 (*CMD_POWER_SET_PTR)(u32 chip_id, u32 phy_sds_id,
				 SERDES_POWER_TYPE_E power_type);

/* The lane, TX and RX sub-commands, indexed by TAVIX_CMD_POWER_SUB_E. */
typedef struct {
	CMD_POWER_GET_PTR get_fn;
	const char *read_fmt;
	CMD_POWER_SET_PTR set_fn;
	const char *write_fmt;
} CMD_POWER_SIDE_S;

static const CMD_POWER_SIDE_S g_cmd_power_side[TAVIX_CMD_POWER_SUB_END] = {
	{ NULL, NULL, NULL, NULL },
	{ chip_serdes_get_ds_power, "lane[%u] power status is:%s\n",
	  chip_serdes_set_ds_power, "lane[%u] " },
	{ chip_serdes_get_tx_power, "lane[%u] tx power status is: %s\n",
	  chip_serdes_set_tx_power, "lane[%u] tx " },
	{ chip_serdes_get_rx_power, "lane[%u] rx power status is: %s\n",
	  chip_serdes_set_rx_power, "lane[%u] rx " },
};

static u32 cmd_power_process_read(const TAVIX_CMD_S *cmd,
				  TAVIX_TOOL_LOGOUT_S *reply)
{
	SERDES_POWER_TYPE_E state = SERDES_POWER_DOWN;
	const CMD_POWER_SIDE_S *side;
	TAVSD_SINK_S sink;
	u32 status;

	tool_reply_sink_init(&sink, reply);
	if (cmd->cmd_type == TAVIX_CMD_POWER_SUB_MACRO) {
		tavsd_sink_printf(&sink, "macro power status unsupported\n");
		return tavix_report_status(&sink, 0);
	}
	if (cmd->cmd_type >= TAVIX_CMD_POWER_SUB_END) {
		osal_printf("%d unknown command[%u]\n", __LINE__,
			    cmd->cmd_type);
		return 1;
	}
	side = &g_cmd_power_side[cmd->cmd_type];
	status = side->get_fn(cmd->chip_id, cmd->start_sds_id, &state);
	tavsd_sink_printf(&sink, side->read_fmt, cmd->start_sds_id,
			  g_power_state_name[(u32)state & 1]);
	/* The state goes back only with its line. */
	if (tavsd_sink_overflow(&sink)) {
		return TAVIX_ERR_PRINT;
	}
	reply->value = (u32)state;
	return status;
}

/* The macro sub-command: power the macro of macro_id up or down, re-initialise it in a use mode,
 * or set its clock registers and initialise its lanes from the product's init values. */
static u32 chip_serdes_macro_power_init(const TAVIX_CMD_S *cmd, u32 lane,
					u32 count)
{
	TAVIX_API_SERDES_INIT_S *init_value =
		&g_tavix_serdes_init_value[cmd->chip_id][lane];

	switch (cmd->init_param) {
	case TAVIX_CMD_POWER_VAL_UP:
		return chip_serdes_set_macro_powerup(cmd->chip_id, lane);
	case TAVIX_CMD_POWER_VAL_DOWN:
		return chip_serdes_set_macro_powerdown(cmd->chip_id, lane);
	case TAVIX_CMD_POWER_VAL_REINIT:
		return chip_serdes_macro_reinit_use_mode(cmd->chip_id,
							 cmd->macro_id,
							 init_value,
							 cmd->tap1_type);
	default:
		return chip0_serdes_clock_init(cmd->chip_id, cmd->macro_id,
					       NULL) |
		       chip_serdes_par_init(cmd->chip_id, count, init_value);
	}
}

static u32 cmd_power_process_write(const TAVIX_CMD_S *cmd,
				   TAVIX_TOOL_LOGOUT_S *reply)
{
	u32 count = (cmd->sds_num == 0) ? 1 : cmd->sds_num;
	u32 lane = cmd->start_sds_id;
	TAVSD_SINK_S sink;
	u32 status = 0;
	u32 i;

	if (cmd->init_param >= ARRAY_SIZE(str_pwr)) {
		SERDES_PARA_ERR("init_param >= TAVIX_ARRAY_CNT(str_pwr)");
		return 1;
	}
	if (cmd->cmd_type >= TAVIX_CMD_POWER_SUB_END) {
		osal_printf("%d unknown command[%u]\n", __LINE__,
			    cmd->cmd_type);
		return 2;
	}
	tool_reply_sink_init(&sink, reply);
	if (cmd->cmd_type == TAVIX_CMD_POWER_SUB_MACRO) {
		status = chip_serdes_get_macro_2_phy_and_num(
			cmd->chip_id, cmd->macro_id, &lane, &count);
		/* A macro the chip does not have ends the command before anything is touched. */
		if (status == 0) {
			status |=
				chip_serdes_macro_power_init(cmd, lane, count);
		}
		tavsd_sink_printf(&sink, "macro[%u] ", cmd->macro_id);
	} else {
		/* Summed wide so that no count wraps past the last lane. */
		if ((u64)lane + count > CHIP0_SERDES_ALL_LANE_NUM) {
			SERDES_PARA_ERR(
				"start_sds_id + sds_num > CHIP0_SERDES_ALL_LANE_NUM");
			return 1;
		}
		/* A lane whose name does not fit ends the command before the next lane is powered. */
		for (i = lane; i < lane + count && !tavsd_sink_overflow(&sink);
		     i++) {
			status |= g_cmd_power_side[cmd->cmd_type].set_fn(
				cmd->chip_id, i,
				(SERDES_POWER_TYPE_E)cmd->init_param);
			tavsd_sink_printf(
				&sink,
				g_cmd_power_side[cmd->cmd_type].write_fmt, i);
		}
	}
	tavsd_sink_printf(&sink, "%s %s\n", str_pwr[cmd->init_param],
			  tool_ok_str(status));
	return tavix_report_status(&sink, status);
}

u32 cmd_power_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	reply->str_len = TOOL_DIRECT_STR_LEN;
	if (cmd->rw != 0) {
		return cmd_power_process_write(cmd, reply);
	}
	return cmd_power_process_read(cmd, reply);
}
