/* The tool's command record, its reply and the command table the tool device dispatches through. */
#ifndef TAVIX_TOOL_CMD_H
#define TAVIX_TOOL_CMD_H

#include "chip_serdes_dfx.h"

#define TAVIX_FIELD_NAME_LEN 64U
#define TAVIX_TOOL_OUT_BUFF_LEN 0x28000U /* reply buffer: header and text */
#define TAVIX_TOOL_HEAD_LEN 12U
#define TAVIX_TOOL_TEXT_MAX (TAVIX_TOOL_OUT_BUFF_LEN - TAVIX_TOOL_HEAD_LEN)
#define TAVIX_TOOL_STR_LEN \
	10240U /* declared text size, and the size of one copy-back piece */

typedef enum {
	TAVIX_RW_TYPE_READ = 0,
	TAVIX_RW_TYPE_WRITE = 0x10000
} TAVIX_RW_TYPE_E;

typedef struct {
	u32 fw_len;
	u32 fw_type;
	const u8 __user *fw_buff;
	u8 rsv[48];
} TAVIX_FW_UPGRADE_S;

/* Little-endian record shared with the tool; 64-bit user pointers. */
typedef struct {
	u32 chip_id;
	u32 start_sds_id;
	u32 sds_num;
	u32 direction; /* SERDES_DIRECTION_E */
	union {
		char FieldName[TAVIX_FIELD_NAME_LEN];
		TAVIX_FW_UPGRADE_S fw;
	};
	u32 cur_field_id; /* text offset at which this call's reply starts */
	u32 dump_log_type;
	u32 cmd_type;
	u32 chnl_sel;
	u32 tap1_type;
	u32 macro_id;
	u32 init_param;
	u32 val0;
	u32 rw; /* TAVIX_RW_TYPE_E */
	s32 ret_val;
} TAVIX_CMD_S;
static_assert(offsetof(TAVIX_FW_UPGRADE_S, fw_type) == 4,
	      "firmware record layout");
static_assert(offsetof(TAVIX_FW_UPGRADE_S, fw_buff) == 8,
	      "firmware record layout");
static_assert(offsetof(TAVIX_FW_UPGRADE_S, rsv) == 16,
	      "firmware record layout");
static_assert(sizeof(TAVIX_FW_UPGRADE_S) == 64, "firmware record layout");
static_assert(offsetof(TAVIX_CMD_S, chip_id) == 0, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, start_sds_id) == 4,
	      "command record layout");
static_assert(offsetof(TAVIX_CMD_S, sds_num) == 8, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, direction) == 12, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, FieldName) == 16, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, fw.fw_len) == 16, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, fw.fw_type) == 20, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, fw.fw_buff) == 24, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, cur_field_id) == 80,
	      "command record layout");
static_assert(offsetof(TAVIX_CMD_S, dump_log_type) == 84,
	      "command record layout");
static_assert(offsetof(TAVIX_CMD_S, cmd_type) == 88, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, chnl_sel) == 92, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, tap1_type) == 96, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, macro_id) == 100, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, init_param) == 104,
	      "command record layout");
static_assert(offsetof(TAVIX_CMD_S, val0) == 108, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, rw) == 112, "command record layout");
static_assert(offsetof(TAVIX_CMD_S, ret_val) == 116, "command record layout");
static_assert(sizeof(TAVIX_CMD_S) == 120, "command record layout");

/* The reply: a 12-byte header, then the text. The text is declared as one piece, but the driver's
 * reply buffer gives it TAVIX_TOOL_TEXT_MAX bytes, so it is reached through pointers only. */
typedef struct {
	u32 str_len; /* limit the command's text worked to */
	u32 result_offset; /* end of the text */
	u32 value;
	char out_str[TAVIX_TOOL_STR_LEN];
} TAVIX_TOOL_LOGOUT_S;
static_assert(offsetof(TAVIX_TOOL_LOGOUT_S, str_len) == 0, "reply layout");
static_assert(offsetof(TAVIX_TOOL_LOGOUT_S, result_offset) == 4,
	      "reply layout");
static_assert(offsetof(TAVIX_TOOL_LOGOUT_S, value) == 8, "reply layout");
static_assert(offsetof(TAVIX_TOOL_LOGOUT_S, out_str) == TAVIX_TOOL_HEAD_LEN,
	      "reply layout");

typedef enum {
	IOCTL_TYPE_POWER = 0,
	IOCTL_TYPE_RESET = 1,
	IOCTL_TYPE_SYS_RESERVE = 2,
	IOCTL_TYPE_TXCFG = 3,
	IOCTL_TYPE_RXCFG = 4,
	IOCTL_TYPE_IMPEDANCE = 5,
	IOCTL_TYPE_CDR = 6,
	IOCTL_TYPE_ADAPT = 7,
	IOCTL_TYPE_DRAVIK = 8,
	IOCTL_TYPE_DPM = 9,
	IOCTL_TYPE_FW = 10,
	IOCTL_TYPE_MAP = 11,
	IOCTL_TYPE_MAININFO = 12,
	IOCTL_TYPE_FREQPLAN = 13,
	IOCTL_TYPE_ALOS = 14,
	IOCTL_TYPE_REG = 15,
	IOCTL_TYPE_VOLTAGE = 16,
	IOCTL_TYPE_LOOP = 17,
	IOCTL_TYPE_PRBS = 18,
	IOCTL_TYPE_PN = 19,
	IOCTL_TYPE_EYE = 20,
	IOCTL_TYPE_SSC = 21,
	IOCTL_TYPE_DUMP = 22,
	IOCTL_TYPE_END = 23
} IOCTL_TYPE_E;

typedef u32 (*TOOL_CMD_PROCESS_PTR)(TAVIX_CMD_S *cmd,
				    TAVIX_TOOL_LOGOUT_S *reply);

typedef struct {
	IOCTL_TYPE_E iotype;
	TOOL_CMD_PROCESS_PTR p_cmd_process;
} TOOL_CMD_FUN_S;

extern const TOOL_CMD_FUN_S g_tool_cmd_fun[IOCTL_TYPE_END];

/* Text limits the handlers work to. */
#define TOOL_DIRECT_STR_LEN 2048U /* POWER, RESET, LOOP, ALOS, SSC */
#define TOOL_DFX_STR_LEN TAVIX_TOOL_STR_LEN /* PRBS and the DFX commands */
#define TOOL_DFX_ROOM \
	(TAVIX_TOOL_STR_LEN - TAVIX_TOOL_HEAD_LEN) /* text room of a DFX sink */

/* Where a handler's text may reach: its limit, but never past the reply buffer. */
static inline u32 tool_reply_room(const TAVIX_TOOL_LOGOUT_S *reply)
{
	return (reply->str_len < TAVIX_TOOL_TEXT_MAX) ? reply->str_len :
							TAVIX_TOOL_TEXT_MAX;
}

/* A handler's text as a sticky sink at the reply's result_offset, within tool_reply_room as it is
 * now: set the reply's str_len first. */
void tool_reply_sink_init(TAVSD_SINK_S *sink, TAVIX_TOOL_LOGOUT_S *reply);

/* "success" or "failed" by a status. */
static inline const char *tool_ok_str(u32 status)
{
	return (status == 0) ? "success" : "failed";
}

/* Runs a DFX query (is_set 0) or set (is_set 1) with a sink over the reply's text from offset start
 * with room bytes and the given value; the reply's text end becomes the sink's. */
u32 cmd_dfx_sink_run(TAVIX_SERDES_INFO_CMD_S *key, u32 is_set, u32 value,
		     u32 start, u32 room, TAVIX_TOOL_LOGOUT_S *reply);
/* The usual DFX command: text from offset 0 with TOOL_DFX_ROOM bytes, limit TOOL_DFX_STR_LEN. */
u32 cmd_dfx_process(TAVIX_SERDES_INFO_CMD_S *key, u32 is_set, u32 value,
		    TAVIX_TOOL_LOGOUT_S *reply);
/* A key with the record's chip and start lane and nothing else. */
void cmd_dfx_key_init(const TAVIX_CMD_S *cmd, TAVIX_SERDES_INFO_CMD_S *key);

/* Runs the handler of command number iotype and gives its status; -1 for an unknown number. */
int tool_cmd_process(u32 iotype, TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);

u32 cmd_power_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_reset_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_dump_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_txcfg_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_rxcfg_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_impedance_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_cdr_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_adapt_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_dravik_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_dpm_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_fw_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_map_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_maininfo_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_freqplan_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_alos_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_reg_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_voltage_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_loop_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_prbs_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_pn_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_eye_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);
u32 cmd_ssc_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply);

#endif
