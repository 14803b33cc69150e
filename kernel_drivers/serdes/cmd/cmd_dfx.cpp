/* Tool commands served by the DFX query and set dispatchers: the common steps and the commands that
 * only translate their record into a key. */
#include "tavix_tool_cmd.h"

// Turns the tool's command record into a DFX key and runs it through the chip layer's query or set
// dispatcher. A handler clears the key, fills in the fields its command needs, and passes it
// through cmd_dfx_process to cmd_dfx_sink_run, which lays a sink over the reply's text and hands
// back the new text end. The status travels back unchanged as the handler's result. The key must
// be initialised before other fields are set, because initialising wipes it.
#define CMD_ADAPT_SUB_MAX 6U
#define CMD_ADAPT_ARG_SHIFT 8U

// The room is worked out once, here, from the reply's current str_len; a later change of str_len
// does not reach this sink. Text is appended at result_offset rather than at the start.
void tool_reply_sink_init(TAVSD_SINK_S *sink, TAVIX_TOOL_LOGOUT_S *reply)
{
	tavsd_sink_init(sink, reply->out_str, tool_reply_room(reply),
			&reply->result_offset);
}

// Clearing the whole key first means a field that a handler does not set reaches the dispatcher as
// zero, not as stack contents.
void cmd_dfx_key_init(const TAVIX_CMD_S *cmd, TAVIX_SERDES_INFO_CMD_S *key)
{
	*key = TAVIX_SERDES_INFO_CMD_S{};
	key->cmd_para.chip_id = cmd->chip_id;
	key->cmd_para.start_sds_id = cmd->start_sds_id;
}

u32 cmd_dfx_sink_run(TAVIX_SERDES_INFO_CMD_S *key, u32 is_set, u32 value,
		     u32 start, u32 room, TAVIX_TOOL_LOGOUT_S *reply)
{
	// Positional initialiser: room, text, start offset, value. A change in the member order of
	// TAVIX_SERDES_LOGOUT_S would silently mix up the three numbers.
	TAVIX_SERDES_LOGOUT_S sink = { room, reply->out_str, start, value };
	u32 ret = (is_set != 0) ? chip_serdes_info_set_cmd(key, &sink) :
				  chip_serdes_info_query_cmd(key, &sink);

	// Copied back whatever the status, so text written before a failure still counts as part of
	// the reply. The reply's str_len and value are left to the caller.
	reply->result_offset = sink.result_offset;
	return ret;
}

u32 cmd_dfx_process(TAVIX_SERDES_INFO_CMD_S *key, u32 is_set, u32 value,
		    TAVIX_TOOL_LOGOUT_S *reply)
{
	u32 ret = cmd_dfx_sink_run(key, is_set, value, 0, TOOL_DFX_ROOM, reply);

	// The sink's room was passed explicitly as 10240 - 12 = 10228 bytes, so str_len plays no part
	// in the run and can be set afterwards.
	reply->str_len = TOOL_DFX_STR_LEN;
	return ret;
}

/* A query of the start lane or the record's lanes with no further key fields. */
static u32 cmd_dfx_query(TAVIX_CMD_S *cmd, u32 cmd_type, u32 sds_num, u32 value,
			 TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = sds_num;
	key.cmd_type = cmd_type;
	return cmd_dfx_process(&key, 0, value, reply);
}

u32 cmd_map_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	return cmd_dfx_query(cmd, SERDES_GET_MACRO_LANE_MAP, 0, 0, reply);
}

u32 cmd_freqplan_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	return cmd_dfx_query(cmd, SERDES_GET_FREQ_PLAN, cmd->sds_num, 0, reply);
}

u32 cmd_dpm_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	return cmd_dfx_query(cmd, SERDES_GET_DPM_INFO, cmd->sds_num, 0, reply);
}

u32 cmd_dravik_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	return cmd_dfx_query(cmd, SERDES_DRAVIK_INFO, 0, cmd->val0, reply);
}

u32 cmd_voltage_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = cmd->sds_num;
	key.cmd_type = SERDES_GET_VOLTAGE;
	/* The ADC parameters travel in the record's bytes 92 to 99, lowest byte first. */
	key.adc_param.adc_type = (u8)cmd->chnl_sel;
	// Example: chnl_sel 0x04030201 gives adc_type 1, adc_freq 2, use_vbg_as_ref 3 and decm_factor
	// 4; tap1_type 0x0A020320 gives ref_vol 0x0320 (800), avg_time 2 and return_type 10.
	key.adc_param.adc_freq = (u8)(cmd->chnl_sel >> 8);
	key.adc_param.use_vbg_as_ref = (u8)(cmd->chnl_sel >> 16);
	key.adc_param.decm_factor = (u8)(cmd->chnl_sel >> 24);
	key.adc_param.ref_vol = (u16)cmd->tap1_type;
	key.adc_param.avg_time = (u8)(cmd->tap1_type >> 16);
	key.adc_param.return_type = (u8)(cmd->tap1_type >> 24);
	return cmd_dfx_process(&key, 0, 0, reply);
}

u32 cmd_impedance_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	cmd_dfx_key_init(cmd, &key);
	// The lane count is not taken from the record here and stays 0 from the key's initialisation.
	key.cmd_para.direction = cmd->direction;
	key.cmd_type = SERDES_GET_IMPEDANCE;
	return cmd_dfx_process(&key, 0, 0, reply);
}

/* A read (rw 0) runs the query type, anything else the set type, on the record's lanes and text. */
static u32 cmd_dfx_rw(TAVIX_CMD_S *cmd, u32 query_type, u32 set_type, u32 value,
		      TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = cmd->sds_num;
	key.cmd_para.FieldName = cmd->FieldName;
	key.cmd_type = (cmd->rw == TAVIX_RW_TYPE_READ) ? query_type : set_type;
	return cmd_dfx_process(&key, (cmd->rw == TAVIX_RW_TYPE_READ) ? 0 : 1,
			       value, reply);
}

u32 cmd_reg_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	return cmd_dfx_rw(cmd, SERDES_REG_READ, SERDES_REG_WRITE, cmd->val0,
			  reply);
}

u32 cmd_cdr_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	// The value is fixed at 0, so val0 has no effect on this command; a set is described by the
	// lanes and FieldName.
	return cmd_dfx_rw(cmd, SERDES_GET_CDR_CFG, SERDES_CDR_CFG_SET, 0,
			  reply);
}

u32 cmd_pn_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;

	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = cmd->sds_num;
	key.cmd_para.direction = cmd->direction;
	// This command is a set whatever rw holds, and its type goes into cmd_type_set, where
	// cmd_dfx_rw uses cmd_type.
	key.cmd_type_set = SERDES_PN_SET;
	return cmd_dfx_process(&key, 1, cmd->val0, reply);
}

u32 cmd_adapt_process(TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	TAVIX_SERDES_INFO_CMD_S key;
	TAVSD_SINK_S sink;

	if (cmd->cmd_type > CMD_ADAPT_SUB_MAX) {
		tool_reply_sink_init(&sink, reply);
		tavsd_sink_printf(&sink, "Invalid adapt subcmd\n");
		return tavix_report_status(&sink, 1);
	}
	cmd_dfx_key_init(cmd, &key);
	key.cmd_para.sds_num = cmd->sds_num;
	key.cmd_para.FieldName = cmd->FieldName;
	key.cmd_type_set = SERDES_ADAPT_SET;
	// One value carries both numbers: the sub-command in the low 8 bits, which the limit of 6
	// fits, and val0 above it. Sub-command 3 with val0 5 gives 0x503. The top 8 bits of val0 are
	// shifted out.
	return cmd_dfx_process(
		&key, 1, cmd->cmd_type | (cmd->val0 << CMD_ADAPT_ARG_SHIFT),
		reply);
}
