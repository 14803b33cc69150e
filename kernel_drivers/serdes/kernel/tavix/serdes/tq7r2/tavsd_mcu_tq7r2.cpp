/* MCU of a 30G-class macro: reset, image load into MCU RAM, image hand-out, version read-out. */
#include <safemem.h>

#include "tavsd_tq7r2.h"

u32 tavsd_set_mcu_reset_tq7(CTX_S *chip_info, SERDES_RESET_TYPE_E reset_type)
{
	u32 ret;

	ret = tavsd_write_reg(chip_info, 0, CP_CSR8r, TQ7_MCURSTBf,
			      (u32)reset_type);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_write_reg(chip_info, 0, CP_CSR8r, TQ7_MCURSTBf, reset_type)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	osal_ms_delay(1);
	return 0;
}

u32 tavsd_get_mcu_reset_tq7(CTX_S *chip_info, SERDES_RESET_TYPE_E *reset_type)
{
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, 0, CP_CSR8r, TQ7_MCURSTBf, &value);
	*reset_type = (ret == 0) ? (SERDES_RESET_TYPE_E)value : SERDES_RESET;
	return ret;
}

u32 tavsd_load_fw_tq7(CTX_S *chip_info, const u8 *data, u32 data_byte_len)
{
	u32 ret;

	ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (data_byte_len > MCU_IMAGE_MAX_TQ7BP) {
		data_byte_len = MCU_IMAGE_MAX_TQ7BP;
	}
	ret = tavsd_mcu_ram_fill(chip_info, TAVSD_MCU_RAM_BASE,
				 MCU_RAM_WORDS_TQ7BP, data, data_byte_len);
	if (ret != 0) {
		/* The text names the write as this load has always logged it. */
		SERDES_CHK_ERR(
			"tavsd_write_reg_by_addr(chip_info, MCU_RAM_BASE_TQ7BP + 2 * i, data)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	return 0;
}

/* With *buff NULL the caller receives the model's own image storage; what it writes there is what
 * later loads of that kind load. */
u32 tavsd_upgrade_fw_tq7(CTX_S *chip_info, u32 fw_type, u8 **buff,
			 u32 *buff_len)
{
	if (buff == NULL || buff_len == NULL) {
		return 1;
	}
	if (*buff == NULL) {
		if (fw_type == TAVIX_FIRMWARE_RAM_CALIB) {
			*buff = g_tavix_lr_calib_tq7;
			*buff_len = g_tavix_lr_calib_tq7_len;
		} else {
			*buff = g_tavix_lr_adapt_tq7;
			*buff_len = g_tavix_lr_adapt_tq7_len;
		}
		return 0;
	}
	/* MCU RAM is about to change: until a load records what it holds, the next load must really
     * load. */
	(void)tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0,
				    TAVIX_FIRMWARE_NOT_LOADED);
	return tavsd_load_fw_tq7(chip_info, *buff, *buff_len);
}

u32 tavsd_get_fw_version_tq7(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset)
{
	return tavsd_get_mcu_fw_version(chip_info, out_str, str_len,
					str_offset);
}
