/* Direct lane commands: RESET, LOOP and ALOS call one lane function on the start lane. */
#include "tavix_tool_cmd.h"

// Runs a reset, loopback or signal-status request by calling the chip's lane functions directly,
// without a DFX key. Each handler sets the reply's str_len to the 2048-byte limit before it
// creates the sink, because the sink's room is taken from it. The chip function's status then
// chooses the wording of one line of text and is passed on to tavix_report_status. RESET finds its
// function and line format in a table indexed by the values below.
typedef enum {
	TAVIX_CMD_RESET_SUB_MCU = 0,
	TAVIX_CMD_RESET_SUB_LANE = 1,
	TAVIX_CMD_RESET_SUB_DSTX = 2,
	TAVIX_CMD_RESET_SUB_DSRX = 3,
	TAVIX_CMD_RESET_SUB_END = 4
} TAVIX_CMD_RESET_SUB_E;

// Indexed by the low bit of val0: 0 is "reset", 1 is "undo_reset".
static const char *const g_reset_name[] = { "reset", "undo_reset" };
// Indexed by loopback type. Keep a name for every type below SERDES_LOOPBACK_END: a missing one
// would be a NULL entry that the bounds check in cmd_loopback_name lets through.
static const char *const g_loopback_name[SERDES_LOOPBACK_END] = {
	"disable",   "par_tx2rx", "par_rx2tx",
	"ser_tx2rx", "ser_rx2tx", "ser_special"
};

/* A loopback type a lane reports beyond the named ones prints as "unknown". */
static const char *cmd_loopback_name(u32 loopback_type)
{
	return (loopback_type < ARRAY_SIZE(g_loopback_name)) ?
		       g_loopback_name[loopback_type] :
		       "unknown";
}

// Adapter that gives the lane re-init the signature of CMD_RESET_PTR, so it can sit in the same
// table as the reset functions. Its third argument is a calibration version passed under the reset
// type.
static u32 cmd_lane_reinit(u32 chip_id, u32 phy_sds_id,
			   SERDES_RESET_TYPE_E calib_ver)
{
	return chip_serdes_lane_reinit(chip_id, phy_sds_id,
				       (TAVIX_CS_CALIB_VER_E)calib_ver);
}

typedef u32 (*CMD_RESET_PTR)(u32 chip_id, u32 phy_sds_id,
			     SERDES_RESET_TYPE_E reset_type);

/* Indexed by TAVIX_CMD_RESET_SUB_E; the lane re-init takes val0's low bit as the calibration version. */
static const struct {
	CMD_RESET_PTR reset_fn;
	// The formats share one argument list: lane number, action name, result word. A new row must
	// keep that order.
	const char *fmt;
} g_cmd_reset[TAVIX_CMD_RESET_SUB_END] = {
	{ chip_serdes_set_mcu_reset, "lane[%u] mcu %s %s\n" },
	{ cmd_lane_reinit, "lane[%u] %s %s\n" },
	{ chip_serdes_set_tx_reset, "lane[%u] tx %s %s\n" },
	{ chip_serdes_set_rx_reset, "lane[%u] rx %s %s\n" },
};

u32 cmd_reset_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	// Keeping one bit bounds the index into g_reset_name: val0 5 becomes 1, val0 2 becomes 0.
	u32 t = cmd->val0 & 1;
	TAVSD_SINK_S sink;
	u32 status;

	reply->str_len = TOOL_DIRECT_STR_LEN;
	// Checked before the table is indexed. A refusal adds no text to the reply.
	if (cmd->cmd_type >= TAVIX_CMD_RESET_SUB_END) {
		osal_printf("%d unknown command[%u]\n", __LINE__,
			    cmd->cmd_type);
		return 1;
	}
	status = g_cmd_reset[cmd->cmd_type].reset_fn(
		cmd->chip_id, cmd->start_sds_id, (SERDES_RESET_TYPE_E)t);
	tool_reply_sink_init(&sink, reply);
	tavsd_sink_printf(&sink, g_cmd_reset[cmd->cmd_type].fmt,
			  cmd->start_sds_id, g_reset_name[t],
			  tool_ok_str(status));
	return tavix_report_status(&sink, status);
}

u32 cmd_loop_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	SERDES_LOOPBACK_TYPE_E type = SERDES_LOOPBACL_ALL_DISABLE;
	TAVSD_SINK_S sink;
	u32 status;

	reply->str_len = TOOL_DIRECT_STR_LEN;
	tool_reply_sink_init(&sink, reply);
	// Applies to reads as well, though they do not use val0 otherwise: a read with val0 out of
	// range also returns 1 without text.
	if (cmd->val0 >= SERDES_LOOPBACK_END) {
		return 1;
	}
	if (cmd->rw != 0) {
		status = chip_serdes_set_loopback(
			cmd->chip_id, cmd->start_sds_id,
			(SERDES_LOOPBACK_TYPE_E)cmd->val0);
		tavsd_sink_printf(&sink, "lane[%u] set loop %s %s\n",
				  cmd->start_sds_id,
				  cmd_loopback_name(cmd->val0),
				  tool_ok_str(status));
		return tavix_report_status(&sink, status);
	}
	status = chip_serdes_get_loopback(cmd->chip_id, cmd->start_sds_id,
					  &type);
	// The type comes from the chip rather than the checked val0, so its name lookup relies on the
	// bounds check in cmd_loopback_name.
	tavsd_sink_printf(&sink, "lane[%u] loop status is: %s %s\n",
			  cmd->start_sds_id, cmd_loopback_name((u32)type),
			  (status == 0) ? " " : "FAILED");
	return tavix_report_status(&sink, status);
}

u32 cmd_alos_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	u32 flag = 0;
	TAVSD_SINK_S sink;
	u32 status;

	reply->str_len = TOOL_DIRECT_STR_LEN;
	tool_reply_sink_init(&sink, reply);
	status = chip_serdes_get_alos_status(cmd->chip_id, cmd->start_sds_id,
					     &flag);
	// The flag is printed only after a successful read; on failure its initial 0 would look like a
	// real status.
	if (status != 0) {
		tavsd_sink_printf(&sink, "get lane[%u] alos status failed\n",
				  cmd->start_sds_id);
	} else {
		tavsd_sink_printf(&sink, "lane[%u] alos status[%u] \n",
				  cmd->start_sds_id, flag);
	}
	return tavix_report_status(&sink, status);
}
