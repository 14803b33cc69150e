/* FW: read the firmware version of the start lane's macro, or replace a built-in MCU image from the
 * tool's buffer. */
#include <safemem.h>

#include "tavix_tool_cmd.h"

#define CMD_FW_COPY_BLOCK 10240U

/* The image changes only when the tool's whole image arrived: a failed copy keeps the old one. */
static u32 cmd_upgrade_fw_copy(const TAVIX_CMD_S *cmd, u8 *image, u32 image_len)
{
	u8 *staging = (u8 *)osal_malloc(image_len);
	u32 ret;

	if (staging == NULL) {
		osal_printf("%d malloc firmware staging buffer failed\n",
			    __LINE__);
		return 1;
	}
	ret = osal_cp_from_usr(staging, image_len, cmd->fw.fw_buff,
			       cmd->fw.fw_len, CMD_FW_COPY_BLOCK);
	if (ret == 0 &&
	    memcpy_s(image, image_len, staging, cmd->fw.fw_len) != EOK) {
		ret = 1;
	}
	osal_free(staging);
	return ret;
}

static u32 cmd_upgrade_fw_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	u8 *image = NULL;
	u32 image_len = 0;
	TAVSD_SINK_S sink;
	u32 status;

	status = chip_serdes_upgrade_fw(cmd->chip_id, cmd->macro_id,
					cmd->fw.fw_type, &image, &image_len);
	if (status == 0) {
		status |= cmd_upgrade_fw_copy(cmd, image, image_len);
	}
	tool_reply_sink_init(&sink, reply);
	tavsd_sink_printf(
		&sink, "chip%u,macro%u upgrade firmware %s\n", cmd->chip_id,
		cmd->macro_id,
		(status == 0) ?
			"successfully, please reinit the macro to take effect" :
			"FAILED");
	return tavix_report_status(&sink, status);
}

static u32 cmd_read_fw_ver_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	cmd_dfx_key_init(cmd, &key);
	key.cmd_type = SERDES_GET_FW_VERSION;
	return cmd_dfx_process(&key, 0, 0, reply);
}

u32 cmd_fw_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	if (cmd->rw != 0) {
		return cmd_upgrade_fw_process(cmd, reply);
	}
	return cmd_read_fw_ver_process(cmd, reply);
}
