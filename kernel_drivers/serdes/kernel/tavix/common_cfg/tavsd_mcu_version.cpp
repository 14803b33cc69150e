/* The firmware version text in a macro's MCU RAM, read the same way for both classes. */
#include <safemem.h>

#include "tavsd_cfg_func.h"

u32 tavsd_get_mcu_fw_version(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset)
{
	char version[2 * TAVSD_MCU_FW_VERSION_WORDS + 1] = { 0 };
	u32 value = 0;
	u32 ret = 0;
	u32 k;
	int len;

	for (k = 0; k < TAVSD_MCU_FW_VERSION_WORDS; k++) {
		value = 0;
		ret |= tavsd_read_reg_by_addr(
			chip_info,
			TAVSD_MCU_RAM_BASE + TAVSD_MCU_FW_VERSION_AT + 2 * k,
			&value);
		version[2 * k] = (char)(value & 0xFF);
		version[2 * k + 1] = (char)((value >> 8) & 0xFF);
	}
	if (out_str != NULL && str_offset != NULL && *str_offset < str_len) {
		len = sprintf_s(out_str + *str_offset, str_len - *str_offset,
				"\nFW_VER:%s\n", version);
		if (len < 0) {
			return 1;
		}
		*str_offset += (u32)len;
	}
	return ret;
}
