/* The tool ioctl: copy and check the header and command record, run the command into a fresh reply
 * buffer, copy the new text back to the tool. */
#include <linux/kernel.h>
#include <linux/uaccess.h>

#include "prdct0_serdes_module.h"
#include "serdestool_dev.h"

/* Room the tool's buffer must keep beyond cur_field_id. */
#define SERDESTOOL_OUT_SLACK 24U

static long serdes_ioctl_cp_from_user(unsigned long ulArg, MSG_MODULE_S *msg,
				      TAVIX_CMD_S *cmd)
{
	if (copy_from_user(msg, (const void __user *)ulArg, sizeof(*msg)) !=
	    0) {
		goto err_copy;
	}
	if (msg->inBuffLen > (s32)sizeof(*cmd)) {
		osal_printf("inBuffLen[%d] is illegal, tavix_cmd %lu\n",
			    msg->inBuffLen, (unsigned long)sizeof(*cmd));
		return 1;
	}
	/* A short record reads as zero in its later fields. */
	if (msg->inBuffLen < 0 ||
	    copy_from_user(cmd, msg->inbuff, (unsigned long)msg->inBuffLen) !=
		    0) {
		goto err_copy;
	}
	/* The parsers read FieldName as a string: keep it terminated inside the record. */
	cmd->FieldName[TAVIX_FIELD_NAME_LEN - 1] = '\0';
	if (cmd->cur_field_id > SERDESTOOL_CUR_FIELD_MAX ||
	    cmd->cur_field_id + SERDESTOOL_OUT_SLACK >= (u32)msg->outBuffLen) {
		osal_printf("the output buff len is illegal[%d:%u]\n",
			    msg->outBuffLen, cmd->cur_field_id);
		return 1;
	}
	return 0;

err_copy:
	printk(KERN_ERR "Copy information from user failed\n");
	return 1;
}

/* Copies the header and the text range [last_offset, cur_offset) to the tool's buffer, the text
 * at the same offset behind the header. Returns the bytes not copied, or 1 when there is nothing
 * to copy. */
static long serdes_ioctl_cp_to_user(void __user *user_buff, u32 user_buff_len,
				    const TAVIX_TOOL_LOGOUT_S *out_buff,
				    u32 cur_offset, u32 last_offset)
{
	u8 __user *user_text = (u8 __user *)user_buff + TAVIX_TOOL_HEAD_LEN;
	const char *text = out_buff == NULL ? NULL : out_buff->out_str;
	unsigned long left;
	u32 end = cur_offset;
	u32 pos;

	if (user_buff == NULL || out_buff == NULL) {
		return 1;
	}
	if (end <= last_offset || end > TAVIX_TOOL_TEXT_MAX) {
		return 1;
	}
	/* The header keeps the full end, so the tool can ask for the rest from there. */
	if (end + TAVIX_TOOL_HEAD_LEN > user_buff_len) {
		osal_printf(
			"outBuffLen is too shot,outBuffLen=%u, cur_offset=%u\n",
			user_buff_len, end);
		end = user_buff_len - TAVIX_TOOL_HEAD_LEN;
	}
	left = copy_to_user(user_buff, out_buff, TAVIX_TOOL_HEAD_LEN);
	for (pos = last_offset; pos < end; pos += TAVIX_TOOL_STR_LEN) {
		u32 piece = min(TAVIX_TOOL_STR_LEN, end - pos);

		left += copy_to_user(user_text + pos, text + pos, piece);
	}
	return (long)left;
}

/* The handler's status goes back into the tool's own record, in its ret_val field, so the tool
 * learns that a command failed from a number and not from the words of the reply. A record too
 * short to hold the field gets nothing. */
static long serdes_ioctl_put_status(const MSG_MODULE_S *msg, s32 status)
{
	u8 __user *ret_val =
		(u8 __user *)msg->inbuff + offsetof(TAVIX_CMD_S, ret_val);

	if (msg->inBuffLen < (s32)sizeof(TAVIX_CMD_S)) {
		return 0;
	}
	return (long)copy_to_user(ret_val, &status, sizeof(status));
}

long serdes_ioctl(struct file *file, unsigned int ulCmd, unsigned long ulArg)
{
	MSG_MODULE_S msg = {};
	TAVIX_CMD_S cmd = {};
	TAVIX_TOOL_LOGOUT_S *reply;
	long ret = 0;
	int status;

	(void)file;
	if (serdes_ioctl_cp_from_user(ulArg, &msg, &cmd) != 0) {
		return 1;
	}
	reply = (TAVIX_TOOL_LOGOUT_S *)osal_malloc_zero(
		TAVIX_TOOL_OUT_BUFF_LEN);
	if (reply == NULL) {
		osal_printf("%d malloc cmd out buffer failed\n", __LINE__);
		return 1;
	}
	if (cmd.chip_id >= chipn) {
		osal_printf("%d current chipn=%u,power chip%u failed\n",
			    __LINE__, chipn, cmd.chip_id);
		ret = -1;
		goto out_free;
	}
	reply->str_len = TAVIX_TOOL_OUT_BUFF_LEN;
	reply->result_offset = cmd.cur_field_id;
	reply->value = 0;
	status = tool_cmd_process(ulCmd, &cmd, reply);
	/* The status first, so that the tool has it even from a command that wrote no text. */
	if (serdes_ioctl_put_status(&msg, status) != 0 ||
	    serdes_ioctl_cp_to_user(msg.outbuff, (u32)msg.outBuffLen, reply,
				    reply->result_offset,
				    cmd.cur_field_id) != 0) {
		osal_printf("%d copy_to_user fail\n", __LINE__);
		ret = 1;
	}

out_free:
	osal_free(reply);
	return ret;
}
