/* MCU of a 16G-class macro: reset, image load into MCU RAM, image hand-out, version read-out and
 * the load-once wrapper bring-up and adaptation use. */
#include <safemem.h>

#include "tavsd_tq5r2.h"

// Controls the MCU through one reset bit and fills its RAM while that bit holds it. Both load
// paths, tavsd_load_fw_tq5r2 with a caller's image and tavsd_load_firmware_tq5r2 with the built-in
// one, go through tavsd_fw_image_load_tq5r2, which does not restart the MCU;
// tavsd_release_mcu_tq5r2 has to be called afterwards. Only tavsd_load_firmware_tq5r2 consults and
// updates the saved firmware version. The reset type is written to the bit as it is, and a bit of
// 0 means held.
u32 tavsd_set_mcu_reset_tq5r2(CTX_S *chip_info, SERDES_RESET_TYPE_E reset_type)
{
	u32 ret;

	ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR8r,
				     TQ5_MCURSTBf, (u32)reset_type);
	/* the MCU needs the millisecond whatever the write reported */
	osal_ms_delay(1);
	return ret;
}

// Casts the raw bit back to the enum, the reverse of the setter; use the result only when the
// return is 0.
u32 tavsd_get_mcu_reset_tq5r2(CTX_S *chip_info, SERDES_RESET_TYPE_E *reset_type)
{
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, TAVIX_MCU_ID, CP_CSR8r, TQ5_MCURSTBf,
			     &value);
	*reset_type = (SERDES_RESET_TYPE_E)value;
	return ret;
}

u32 tavsd_release_mcu_tq5r2(CTX_S *chip_info)
{
	u32 value = 0;
	u32 ret;

	ret = tavsd_read_reg(chip_info, TAVIX_MCU_ID, CP_CSR8r, TQ5_MCURSTBf,
			     &value);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_read_reg(chip_info, TAVIX_MCU_ID, CP_CSR8r, TQ5_MCURSTBf, &value)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Only a held MCU is released, so calling this on a running one neither writes the bit nor
	// spends the setter's millisecond.
	if (value == 0) {
		ret = tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_UNDO_RESET);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_UNDO_RESET)",
				ret);
			return SERDES_STEP(ret, 2);
		}
	}
	return 0;
}

/* Prints which image is about to load: its version text, as far as the image reaches. */
static void tavsd_print_fw_text_tq5r2(CTX_S *chip_info, const u8 *data,
				      u32 data_byte_len)
{
	char text[TQ5_FW_VERSION_END] = { 0 };
	u32 i;

	osal_printf("macro %u loading fw ", chip_info->macro_id);
	// Bounded by the image length as well, so a short image gives a shorter or empty text instead
	// of a read past its end.
	for (i = TQ5_FW_VERSION_START;
	     i < TQ5_FW_VERSION_END && i < data_byte_len; i++) {
		text[i - TQ5_FW_VERSION_START] = (char)data[i];
	}
	osal_printf("%s\n", text);
}

/* The whole of MCU RAM is written: the image's words, then zeros. The MCU stays held. */
static u32 tavsd_fw_image_load_tq5r2(CTX_S *chip_info, const u8 *data,
				     u32 data_byte_len)
{
	u32 mask = 0;
	u32 ret;

	tavsd_print_fw_text_tq5r2(chip_info, data, data_byte_len);
	// The MCU must be held before its RAM is overwritten, or it would execute from memory that is
	// changing.
	ret = tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_mcu_ram_fill(chip_info, TAVSD_MCU_RAM_BASE,
				 MCU_RAM_WORDS_TQ5BP, data, data_byte_len);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 2);
	}
	// The error flags are cleared after the fill, so that nothing raised before or during it is
	// carried over.
	ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR9r,
				     TQ5_RAMECCERRf, 0);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR9r,
				      TQ5_ROMPARERRf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 3);
	}
	ret = tavsd_read_reg(chip_info, TAVIX_MCU_ID, CP_CSR10r,
			     TQ5_MCUINTMASKf, &mask);
	if (ret == 0) {
		// Read, then ORed, to set bits 10 and 11 and keep the others: a mask of 0x0003 becomes
		// 0x0C03. The write is skipped if the read failed, as the old bits would be unknown.
		ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR10r,
					     TQ5_MCUINTMASKf, mask | 0x0C00);
	}
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 4);
	}
	// The four inhibit fields are set together and share step 5, so that step does not tell which
	// one failed.
	ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR15r,
				     TQ5_INSTROMPARERRMCUINHIBITf, 1);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR15r,
				      TQ5_INSTRAMECCERRMCUINHIBITf, 1);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR15r,
				      TQ5_DATROMPARERRMCUINHIBITf, 1);
	ret |= tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR15r,
				      TQ5_DATRAMECCERRMCUINHIBITf, 1);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 5);
	}
	ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR15r,
				     TQ5_RAMECCBYPASSf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CP_CSR15r, TQ5_RAMECCBYPASSf, 0)",
			ret);
		return SERDES_STEP(ret, 6);
	}
	return 0;
}

// Leaves the saved version alone, so a later unforced tavsd_load_firmware_tq5r2 still decides by
// the earlier record.
u32 tavsd_load_fw_tq5r2(CTX_S *chip_info, const u8 *data, u32 data_byte_len)
{
	u32 ret;

	ret = tavsd_fw_image_load_tq5r2(chip_info, data, data_byte_len);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_fw_image_load_tq5r2(chip_info, data, data_byte_len)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

/* The class has one image, so the kind is not looked at. With *buff NULL the caller receives the
 * built-in image's storage; what it writes there is what later loads load. */
u32 tavsd_upgrade_fw_tq5r2(CTX_S *chip_info, u32 fw_type, u8 **buff,
			   u32 *buff_len)
{
	(void)fw_type;
	if (buff == NULL || buff_len == NULL) {
		SERDES_PARA_ERR("(buff == NULL || buff_len == NULL)");
		return 1;
	}
	// A caller replacing the image calls twice: once with *buff NULL to learn the storage and its
	// length, then with *buff set, which loads *buff_len bytes into the MCU.
	if (*buff == NULL) {
		*buff = g_tavix_all_ctle_dfe_tq5r2_fw;
		*buff_len = g_tavix_all_ctle_dfe_tq5r2_fw_len;
		return 0;
	}
	return tavsd_load_fw_tq5r2(chip_info, *buff, *buff_len);
}

/* Both classes keep the version text at the same place of MCU RAM. */
u32 tavsd_get_fw_version_tq5r2(CTX_S *chip_info, char *out_str, u32 str_len,
			       u32 *str_offset)
{
	return tavsd_get_mcu_fw_version(chip_info, out_str, str_len,
					str_offset);
}

// Loads the built-in image at most once per record: when the saved version already says it is in
// RAM, the call returns 0 without touching the MCU. A nonzero force_flag skips that lookup and
// loads again.
u32 tavsd_load_firmware_tq5r2(CTX_S *chip_info, u32 force_flag)
{
	u32 fw_version = TAVIX_FIRMWARE_NOT_LOADED;
	u32 ret;

	if (force_flag == 0) {
		ret = tavsd_get_save_uint32(
			chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0, &fw_version);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_get_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0, &fw_version)",
				ret);
			return SERDES_STEP(ret, 1);
		}
		if (fw_version == TAVIX_FIRMWARE_RAM_CTLE_DFE) {
			return 0;
		}
	}
	// The record is reset before RAM is touched. If the load then fails halfway, the next unforced
	// call sees NOT_LOADED and tries again instead of relying on a partial image.
	ret = tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0,
				    TAVIX_FIRMWARE_NOT_LOADED);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0, TAVIX_FIRMWARE_NOT_LOADED)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	ret = tavsd_fw_image_load_tq5r2(chip_info,
					g_tavix_all_ctle_dfe_tq5r2_fw,
					g_tavix_all_ctle_dfe_tq5r2_fw_len);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_fw_image_load_tq5r2(chip_info, g_tavix_all_ctle_dfe_tq5r2_fw, "
			"g_tavix_all_ctle_dfe_tq5r2_fw_len)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// Recorded only after the whole load succeeded; if this write fails, the image is in RAM but
	// the call still reports step 5.
	ret = tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0,
				    TAVIX_FIRMWARE_RAM_CTLE_DFE);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0, "
			"TAVIX_FIRMWARE_RAM_CTLE_DFE)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}
