/* Register write by address or by field name, the parser that tells the two apart and the register
 * lookup reads share. */
#include <linux/ctype.h>

#include "chip_serdes_dfx.h"

// Writes one register of the start lane, chosen by the command's text. The parser decides whether
// that text is an address or a field name, the target lookup adds the lane's macro and ds ids, and
// the write then takes one of two paths. A text that is not a number is no error here: it yields
// the name type and leaves *data untouched, so callers must look at the type before using the
// address.
u32 tavsd_regaddr_str_to_num(const char *string, u32 *data,
			     TAVIX_STR2NUM_TYPE_E *type)
{
	char *end = NULL;
	s32 num;

	if (data == NULL || type == NULL) {
		return 1;
	}
	num = osal_str2i(string, ' ', &end);
	/* An address is a number running to the end of the text, one blank after it at most. */
	if (string != NULL &&
	    (isdigit((unsigned char)string[0]) ||
	     (string[0] == '-' && isdigit((unsigned char)string[1]))) &&
	    end != NULL && *end == '\0') {
		*data = (u32)num;
		*type = TAVIX_STR2NUM_TYPE_REG_ADDR;
	} else {
		*type = TAVIX_STR2NUM_TYPE_REG_NAME;
	}
	return 0;
}

// The caller passes its own name as func, so a failure is logged under the command that asked. The
// ids are looked up for an address too, so a lane without a mapping fails both kinds of access.
u32 chip_serdes_dfx_reg_target(const char *func, const TAVIX_CMD_PARA_S *para,
			       u32 *reg_addr, TAVIX_STR2NUM_TYPE_E *str_type,
			       u32 *macro_id, u32 *ds_id)
{
	u32 ret;

	ret = tavsd_regaddr_str_to_num(para->FieldName, reg_addr, str_type);
	if (ret != 0) {
		SERDES_CHK_ERR_OF(
			func,
			"tavsd_regaddr_str_to_num(pst_key->cmd_para.FieldName, &reg_addr, &str_type)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = chip_serdes_get_phy_2_ds(para->chip_id, para->start_sds_id,
				       macro_id, ds_id);
	if (ret != 0) {
		SERDES_CHK_ERR_OF(
			func,
			"chip_serdes_get_phy_2_ds(chip_id, phy_sds_id, &macro_id, &ds_id)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

u32 chip_serdes_cmd_set_reg_write(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				  TAVIX_SERDES_LOGOUT_S *pst_data)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVIX_STR2NUM_TYPE_E str_type = TAVIX_STR2NUM_TYPE_REG_NAME;
	u32 value = pst_data->value;
	TAVSD_SINK_S sink;
	u32 reg_addr = 0;
	u32 macro_id = 0;
	u32 ds_id = 0;
	u32 ret;

	tavix_logout_sink_init(&sink, pst_data);
	ret = chip_serdes_dfx_reg_target(__func__, para, &reg_addr, &str_type,
					 &macro_id, &ds_id);
	if (ret != 0) {
		return ret;
	}
	if (str_type == TAVIX_STR2NUM_TYPE_REG_NAME) {
		// A field name is resolved within a macro and ds, while the address write below takes the
		// lane id itself.
		ret = chip_serdes_name_write(para->chip_id, macro_id, ds_id,
					     para->FieldName, value);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"chip_serdes_name_write(chip_id, macro_id, ds_id, pst_key->cmd_para.FieldName, "
				"pst_data->value)",
				ret);
			// A failed name write returns a step code and prints no line; a failed address write
			// prints one and reports its status through the sink.
			return SERDES_STEP(ret, 4);
		}
		tavsd_sink_printf(&sink,
				  "\nCHIP%u MACRO%u DS%u %s set to 0x%x(%u)  ",
				  para->chip_id, macro_id, ds_id,
				  para->FieldName, value, value);
		return tavix_report_status(&sink, 0);
	}
	ret = chip_serdes_write_reg_by_addr(para->chip_id, para->start_sds_id,
					    reg_addr, value);
	if (ret != 0) {
		tavsd_sink_printf(&sink, "\n write fail ret 0x%x", ret);
		return tavix_report_status(&sink, ret);
	}
	tavsd_sink_printf(&sink, "\nRegWriteOk! reg 0x%x value: 0x%x", reg_addr,
			  value);
	return tavix_report_status(&sink, 0);
}
