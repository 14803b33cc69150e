/* Tool commands that choose their DFX query or set by a sub-command: TXCFG, RXCFG, PRBS, MAININFO,
 * EYE and DUMP. */
#include "tavix_tool_cmd.h"

// Picks a DFX query or set from the record's sub-command, using lookup tables for TXCFG, RXCFG,
// EYE and DUMP and plain conditions for PRBS and MAININFO. A sub-command is checked before it
// selects a table entry, then the handler builds a key and runs it through the shared DFX steps.
// TXCFG, RXCFG and keyed PRBS requests use the usual 10240-byte limit, MAININFO appends to
// existing text, and EYE and DUMP size their room from the str_len already in the reply. A plain
// PRBS read skips the key and asks the chip functions directly.
#define CMD_MAININFO_SUB_MAX 3U

/* One selector of TXCFG or RXCFG (cmd_type | rw) and the query or set it runs. */
typedef struct {
	u32 selector;
	u32 is_set;
	u32 type;
} CMD_CFG_SEL_S;

// Reads have the bare sub-command as selector, writes add 0x10000, so writing sub-command 2 is
// 0x10002. The preset has no read row, and reading sub-command 2 is refused as unknown.
static const CMD_CFG_SEL_S g_cmd_txcfg_sel[] = {
	{ 0, 0, SERDES_GET_TX_FFE },
	{ 1, 0, SERDES_GET_TX_SWING },
	{ TAVIX_RW_TYPE_WRITE | 0, 1, SERDES_TX_FFE_SET },
	{ TAVIX_RW_TYPE_WRITE | 1, 1, SERDES_TX_SWING_SET },
	{ TAVIX_RW_TYPE_WRITE | 2, 1, SERDES_TX_PRESET },
};

static const CMD_CFG_SEL_S g_cmd_rxcfg_sel[] = {
	{ 0, 0, SERDES_GET_RX_CTLE },
	{ 1, 0, SERDES_GET_RX_DFE },
	{ TAVIX_RW_TYPE_WRITE | 0, 1, SERDES_RX_CTLE_SET },
	{ TAVIX_RW_TYPE_WRITE | 1, 1, SERDES_RX_DFE_SET },
	{ TAVIX_RW_TYPE_WRITE | 2, 1, SERDES_RXTERMFLOATING_SET },
};

// Searches the table for an exact match of sub-command and direction. The matching row supplies
// both the type and the dispatcher, so is_set must agree with the kind of type in that row.
static u32 cmd_cfg_process(TAVIX_CMD_S *cmd, const CMD_CFG_SEL_S *sel,
			   u32 sel_num, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;
	u32 selector = cmd->cmd_type | cmd->rw;
	u32 i;

	for (i = 0; i < sel_num; i++) {
		if (sel[i].selector == selector) {
			break;
		}
	}
	// No row matched. The reply is given a text end of 0, so it carries no text, and the reason
	// goes to the log.
	if (i == sel_num) {
		osal_printf("%d unknown command[%u]\n", __LINE__,
			    cmd->cmd_type);
		reply->str_len = TOOL_DFX_STR_LEN;
		reply->result_offset = 0;
		return 1;
	}
	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = cmd->sds_num;
	key.cmd_para.FieldName = cmd->FieldName;
	key.cmd_type = sel[i].type;
	return cmd_dfx_process(&key, sel[i].is_set, cmd->val0, reply);
}

u32 cmd_txcfg_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	return cmd_cfg_process(cmd, g_cmd_txcfg_sel,
			       ARRAY_SIZE(g_cmd_txcfg_sel), reply);
}

u32 cmd_rxcfg_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	return cmd_cfg_process(cmd, g_cmd_rxcfg_sel,
			       ARRAY_SIZE(g_cmd_rxcfg_sel), reply);
}

u32 cmd_prbs_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;
	SERDES_PRBS_TYPE_E rx = SERDES_PRBS_DISABLE;
	SERDES_PRBS_TYPE_E tx = SERDES_PRBS_DISABLE;
	TAVSD_SINK_S sink;
	u32 status;

	// Must come before tool_reply_sink_init, which derives the sink's room from str_len.
	reply->str_len = TOOL_DFX_STR_LEN;
	// Sub-command 1 takes precedence over rw: it runs the status query even when rw asks for a
	// write. Any other sub-command with a write becomes a set, and what remains falls through to
	// the direct read below.
	if (cmd->cmd_type == 1 || cmd->rw == TAVIX_RW_TYPE_WRITE) {
		cmd_dfx_key_init(cmd, &key);
		key.cmd_para.sds_num = cmd->sds_num;
		key.cmd_para.direction = cmd->direction;
		key.cmd_para.FieldName = cmd->FieldName;
		key.cmd_type = (cmd->cmd_type == 1) ? (u32)SERDES_PRBS_STATUS :
						      (u32)SERDES_PRBS_SET;
		return cmd_dfx_process(&key, (cmd->cmd_type == 1) ? 0 : 1,
				       cmd->val0, reply);
	}
	// The bitwise OR, unlike a logical one, calls both getters even if one fails, so the line can
	// report on both sides. rx and tx start as disabled to have a defined value to print.
	status = chip_serdes_get_rx_prbs(cmd->chip_id, cmd->start_sds_id, &rx) |
		 chip_serdes_get_tx_prbs(cmd->chip_id, cmd->start_sds_id, &tx);
	tool_reply_sink_init(&sink, reply);
	tavsd_sink_printf(&sink,
			  "lane[%u] rx-prbs status %s, tx-prbs status %s, %s\n",
			  cmd->start_sds_id, chip_serdes_prbs_name((u32)rx),
			  chip_serdes_prbs_name((u32)tx),
			  (status == 0) ? " " : "get failed");
	return tavix_report_status(&sink, status);
}

u32 cmd_maininfo_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;
	TAVSD_SINK_S sink;
	u32 ret;

	if (cmd->val0 > CMD_MAININFO_SUB_MAX) {
		tool_reply_sink_init(&sink, reply);
		tavsd_sink_printf(&sink, "Invalid maininfo subcmd\n");
		return tavix_report_status(&sink, 1);
	}
	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = cmd->sds_num;
	// val0 also goes along as the sink's value, which lets the register query tell its remaining
	// sub-commands apart.
	key.cmd_type = (cmd->val0 == TYPE_MAIN_INFO) ?
			       (u32)SERDES_GET_MAIN_INFO :
			       (u32)SERDES_KEY_REGISTER_INFO;
	/* The lines follow whatever the tool already holds. */
	ret = cmd_dfx_sink_run(&key, 0, cmd->val0, reply->result_offset,
			       TOOL_DFX_ROOM, reply);
	reply->str_len = TOOL_DFX_STR_LEN;
	// Unlike the other handlers here, this one also puts the status into the reply's value.
	reply->value = ret;
	return ret;
}

/* Query types of EYE, indexed by its sub-command. */
static const u32 g_cmd_eye_type[] = { SERDES_EYESCAN_FOUR_POINT,
				      SERDES_EYESCAN_FULL,
				      SERDES_EYESCAN_FULL_PRINT };
/* Query types of DUMP, indexed by its sub-command. */
static const u32 g_cmd_dump_type[] = { SERDES_DUMP_CS,	SERDES_DUMP_DS,
				       SERDES_DUMP_RAM, SERDES_DUMP_CSDS,
				       SERDES_CS_CFG,	SERDES_DS_CFG };

/* Eye scans and dumps may fill the whole reply. */
static u32 cmd_whole_reply_room(const TAVIX_TOOL_LOGOUT_S *reply)
{
	// The comparison keeps the unsigned subtraction from wrapping: a str_len of 8 is returned as
	// 8, while 163840 leaves 163828 for text after the 12-byte header.
	return (reply->str_len < TAVIX_TOOL_HEAD_LEN) ?
		       reply->str_len :
		       reply->str_len - TAVIX_TOOL_HEAD_LEN;
}

/* EYE and DUMP stay two: each fills its own key fields and refuses with its own line. */
u32 cmd_eye_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	// A refusal leaves the reply untouched and is reported through the log and the status.
	if (cmd->cmd_type >= ARRAY_SIZE(g_cmd_eye_type)) {
		osal_printf("%s %d \n", __func__, __LINE__);
		return 1;
	}
	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = 1;
	key.cmd_type = g_cmd_eye_type[cmd->cmd_type];
	key.eye_mode.chnl_sel = cmd->chnl_sel;
	key.eye_mode.tap1_type = cmd->tap1_type;
	// Calls the sink step directly, since cmd_dfx_process would cap the text at 10228 bytes and
	// overwrite str_len.
	return cmd_dfx_sink_run(&key, 0, 0, 0, cmd_whole_reply_room(reply),
				reply);
}

u32 cmd_dump_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	if (cmd->cmd_type >= ARRAY_SIZE(g_cmd_dump_type)) {
		osal_printf("%s %d illegal param\n", __func__, __LINE__);
		return 1;
	}
	cmd_dfx_key_init(cmd, &key);
	// One lane per call, whatever sds_num the record holds.
	key.cmd_para.sds_num = 1;
	key.cmd_para.dump_log_type = cmd->dump_log_type;
	key.cmd_type = g_cmd_dump_type[cmd->cmd_type];
	return cmd_dfx_sink_run(&key, 0, 0, 0, cmd_whole_reply_room(reply),
				reply);
}
