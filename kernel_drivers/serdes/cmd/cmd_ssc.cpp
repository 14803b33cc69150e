/* SSC: switch spread-spectrum clocking of a macro's lanes on or off, or set its ppm. */
#include <safemem.h>

#include "chip0_serdes.h"
#include "tavix_tool_cmd.h"

#define CMD_SSC_LANE_MAX 8U

typedef enum {
	CMD_SSC_DISABLE = 0,
	CMD_SSC_ENABLE = 1
} CMD_SSC_ACTION_E;

u32 cmd_ssc_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_API_SERDES_INIT_S records[CMD_SSC_LANE_MAX];
	TAVSD_SINK_S sink;
	const char *word;
	u32 first = 0;
	u32 count = 0;
	u32 status;
	u32 op_status;
	u32 i;

	reply->str_len = TOOL_DIRECT_STR_LEN;
	tool_reply_sink_init(&sink, reply);
	if (chip_serdes_get_macro_2_phy_and_num(cmd->chip_id, cmd->macro_id,
						&first, &count) != 0) {
		first = 0;
		count = 0;
		tavsd_sink_printf(&sink, "macro %u set ssc function failed",
				  cmd->macro_id);
		/* Nothing is switched for a reply that cannot say so. */
		if (tavsd_sink_overflow(&sink)) {
			return TAVIX_ERR_PRINT;
		}
	}
	if (memcpy_s(records, sizeof(records),
		     &g_tavix_serdes_init_value[cmd->chip_id][first],
		     count * sizeof(records[0])) != EOK) {
		SERDES_PARA_ERR("res != EOK");
		return 1;
	}
	/* Merges the lanes' saved state into the records; without it they stay as copied. */
	status =
		chip_serdes_get_init_value(cmd->chip_id, first, count, records);
	switch (cmd->init_param) {
	case CMD_SSC_DISABLE:
	case CMD_SSC_ENABLE:
		for (i = 0; i < count; i++) {
			u32 mode = (u32)records[i].use_mode &
				   ~(u32)TAVIX_USE_MODE_SSC;

			records[i].use_mode =
				(TAVIX_USE_MODE_E)((cmd->init_param ==
						    CMD_SSC_ENABLE) ?
							   (mode |
							    TAVIX_USE_MODE_SSC) :
							   mode);
		}
		op_status = chip_serdes_macro_reinit(cmd->chip_id,
						     cmd->macro_id, records);
		word = (cmd->init_param == CMD_SSC_ENABLE) ? "enable" :
							     "disable";
		break;
	default:
		op_status = chip_serdes_set_ssc_ppm(cmd->chip_id, cmd->macro_id,
						    cmd->FieldName);
		word = "set";
		break;
	}
	status |= op_status;
	/* The line tells whether the switch itself took effect. */
	tavsd_sink_printf(&sink, "macro %u %s ssc function %s\n", cmd->macro_id,
			  word, (op_status == 0) ? "ok" : "failed");
	return tavix_report_status(&sink, status);
}
