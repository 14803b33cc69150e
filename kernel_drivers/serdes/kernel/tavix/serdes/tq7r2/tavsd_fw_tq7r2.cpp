/* Which image MCU RAM holds: calibration and adaptation loads with their record, the read-back
 * check, the firmware defaults, the API-area clear and the clock words the firmware reads. */
#include "tavsd_tq7r2.h"

// The seven writes and one read all run whatever the earlier ones return, and their statuses are
// ORed into one check at the end. A nonzero result therefore tells that something failed, not
// which access it was. Both image loaders and the API-area clear end up here, so each leaves the
// same settings behind.
u32 tavsd_default_firmware_set_tq7(CTX_S *chip_info)
{
	const CHIP_MACRO_INFO_S *macro =
		&chip_info->chip_info->chip_macro_info[chip_info->macro_id];
	u32 mask = 0;
	u32 ret = 0;

	// The lane index comes from the chip table entry of the macro selected in the context, so
	// macro_id must be set before any load.
	ret |= tavsd_write_reg(chip_info, 0, CSAPI_CSR0r,
			       TQ7_DS_INDEX_NORTH_CS_APIf,
			       macro->ds_id_north_cs);
	// These are the two flags tavsd_dump_fw_api_diag_log_tq7 reports as fatal; writing 0 keeps a
	// flag from before the load out of a later report.
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR9r, TQ7_RAMECCERRf, 0);
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR9r, TQ7_ROMPARERRf, 0);
	// Read, OR and write back, so that bits already set in the mask survive: 0x001 becomes 0xC01,
	// with only bits 10 and 11 forced on.
	ret |= tavsd_read_reg(chip_info, 0, CP_CSR10r, TQ7_MCUINTMASKf, &mask);
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR10r, TQ7_MCUINTMASKf,
			       mask | 0xC00);
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR15r,
			       TQ7_INSTROMPARERRMCUINHIBITf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR15r,
			       TQ7_INSTRAMECCERRMCUINHIBITf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR15r,
			       TQ7_DATROMPARERRMCUINHIBITf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR15r,
			       TQ7_DATRAMECCERRMCUINHIBITf, 1);
	ret |= tavsd_write_reg(chip_info, 0, CP_CSR15r, TQ7_RAMECCBYPASSf, 0);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	return 0;
}

// Zeroes the API area with the MCU held in reset, then puts the defaults back. The MCU is still in
// reset on return, so releasing it is left to the caller.
u32 tavsd_clr_ram_api_tq7(CTX_S *chip_info)
{
	u32 addr;
	u32 ret;
	u32 ret_clr = 0;

	ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq7(chip_info, SERDES_RESET)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Addresses count bytes while each write covers a 16-bit word, hence the step of 2; the end
	// address is included.
	for (addr = MCU_RAM_API_START_TQ7BP; addr <= MCU_RAM_API_END_TQ7BP;
	     addr += 2) {
		// A failed write does not stop the loop. Its status is kept apart in ret_clr, because ret
		// is reused below, and is handed back only if the defaults went in.
		ret_clr |= tavsd_write_reg_by_addr(chip_info, addr, 0);
	}
	// Setting the defaults after the loop means that nothing it zeroes can undo them.
	ret = tavsd_default_firmware_set_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_default_firmware_set_tq7(chip_info)",
			       ret);
		return SERDES_STEP(ret, 2);
	}
	return ret_clr;
}

// Compares RAM with the image word by word and returns 0 on a full match, but also when the check
// is not enabled. A 0 is therefore no proof that the RAM was read.
u32 tavsd_chk_loaded_fw(CTX_S *chip_info, u32 start_addr, const u8 *data,
			u32 data_byte_len)
{
	u32 match_flag = 0;
	u32 chk_en = 0;
	u32 words;
	u32 value;
	u32 expect;
	u32 ret;
	u32 i;

	ret = tavsd_get_top_set_uint32(chip_info, TAVIX_TOP_GET_FW_LOAD_CHK_EN,
				       0, &match_flag, &chk_en);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_top_set_uint32(chip_info, TAVIX_TOP_GET_FW_LOAD_CHK_EN, 0, &match_flag, &chk_en)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	// Both the flag and the enable must be nonzero, so a board setting that is absent or off skips
	// the read-back, as does an empty image.
	if (match_flag == 0 || chk_en == 0 || data_byte_len == 0) {
		return 0;
	}
	// Rounds up so that an odd last byte is still compared: 5 bytes give 3 words.
	words = (data_byte_len + 1) / 2;
	for (i = 0; i < words; i++) {
		// The low byte comes first, so bytes 0x34, 0x12 are expected as 0x1234. With an odd length
		// the last word has no second byte; its high half is taken as 0 instead of reading past
		// the image.
		expect = data[2 * i] | ((2 * i + 1 < data_byte_len) ?
						((u32)data[2 * i + 1] << 8) :
						0);
		value = 0;
		ret = tavsd_read_reg_by_addr(chip_info, start_addr + 2 * i,
					     &value);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_read_reg_by_addr(chip_info, start_addr + 2 * i, &value)",
				ret);
			return SERDES_STEP(ret, 2);
		}
		// Only the first mismatch is printed, then the check stops with a plain 3, not a
		// SERDES_STEP code.
		if (value != expect) {
			osal_printf(
				"\nchip%u macro_id%u sram addr 0x%x write ERR! exp 0x%x : 0x%x ",
				chip_info->chip_id, chip_info->macro_id,
				start_addr + 2 * i, expect, value);
			return 3;
		}
	}
	return 0;
}

/* 1 when the image version is already in RAM and not forced out (nothing written); else 0 with the
 * saved version set to NOT_LOADED until the new image is in. Save failures go to *ret_save. */
static u32 tavsd_fw_keep_or_mark_unloaded_tq7(CTX_S *chip_info, u32 force_flag,
					      u32 version, u32 *ret_save)
{
	// Starting from NOT_LOADED means a failed read that stores nothing leads to a fresh load
	// rather than a false match.
	u32 fw_version = TAVIX_FIRMWARE_NOT_LOADED;

	if (force_flag == 0) {
		*ret_save = tavsd_get_save_uint32(
			chip_info, TAVIX_SAVE_TYPE_FW_VERSION, 0, &fw_version);
		if (fw_version == version) {
			return 1;
		}
	}
	*ret_save |= tavsd_set_save_uint32(chip_info,
					   TAVIX_SAVE_TYPE_FW_VERSION, 0,
					   TAVIX_FIRMWARE_NOT_LOADED);
	return 0;
}

// Loads the calibration image, or reuses the one in RAM. A failed save of the version does not
// stop the load; it shows up only in the final return value, when the image is already in place.
u32 tavsd_load_lr_calib_fw_tq7(CTX_S *chip_info, u32 force_flag)
{
	u32 ret_save = 0;
	u32 ret;

	if (tavsd_fw_keep_or_mark_unloaded_tq7(chip_info, force_flag,
					       TAVIX_FIRMWARE_RAM_CALIB,
					       &ret_save) != 0) {
		// A kept image still has its API area from the previous run, so that area is cleared and
		// the defaults are set again instead of reloading.
		return tavsd_clr_ram_api_tq7(chip_info) | ret_save;
	}
	ret = tavsd_load_fw_tq7(chip_info, g_tavix_lr_calib_tq7,
				g_tavix_lr_calib_tq7_len);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_load_fw_tq7(chip_info, g_tavix_lr_calib_tq7, g_tavix_lr_calib_tq7_len)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	ret = tavsd_default_firmware_set_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_default_firmware_set_tq7(chip_info)",
			       ret);
		return SERDES_STEP(ret, 5);
	}
	// The version is recorded only once image and defaults are in. After an earlier failure the
	// record stays NOT_LOADED, and the next call loads again even without force.
	ret_save |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION,
					  0, TAVIX_FIRMWARE_RAM_CALIB);
	return ret_save;
}

// Same pattern as the calibration load, with a read-back check and the clock setup added. A kept
// image returns at once and no register is written.
u32 tavsd_load_lr_adapt_fw_tq7(CTX_S *chip_info, u32 force_flag)
{
	u32 ret_save = 0;
	u32 ret;

	if (tavsd_fw_keep_or_mark_unloaded_tq7(chip_info, force_flag,
					       TAVIX_FIRMWARE_RAM_CTLE_DFE,
					       &ret_save) != 0) {
		return 0;
	}
	ret = tavsd_load_fw_tq7(chip_info, g_tavix_lr_adapt_tq7,
				g_tavix_lr_adapt_tq7_len);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_load_fw_tq7(chip_info, g_tavix_lr_adapt_tq7, g_tavix_lr_adapt_tq7_len)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// The comparison has to come before the defaults and the clock setup, so that their writes
	// cannot show up as mismatches.
	ret = tavsd_chk_loaded_fw(chip_info, TAVSD_MCU_RAM_BASE,
				  g_tavix_lr_adapt_tq7,
				  g_tavix_lr_adapt_tq7_len);
	if (ret != 0) {
		/* The text keeps the RAM base's former name, as the log has always shown it. */
		SERDES_CHK_ERR(
			"tavsd_chk_loaded_fw(chip_info, MCU_RAM_BASE_TQ7BP, g_tavix_lr_adapt_tq7, "
			"g_tavix_lr_adapt_tq7_len)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	ret = tavsd_default_firmware_set_tq7(chip_info);
	if (ret != 0) {
		SERDES_CHK_ERR("tavsd_default_firmware_set_tq7(chip_info)",
			       ret);
		return SERDES_STEP(ret, 7);
	}
	ret_save |= tavsd_set_save_uint32(chip_info, TAVIX_SAVE_TYPE_FW_VERSION,
					  0, TAVIX_FIRMWARE_RAM_CTLE_DFE);
	ret = tavsd_clk_firmware_set_tq7(chip_info,
					 TAVIX_FIRMWARE_RAM_CTLE_DFE);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_clk_firmware_set_tq7(chip_info, TAVIX_FIRMWARE_RAM_CTLE_DFE)",
			ret);
		return SERDES_STEP(ret, 9);
	}
	return ret_save;
}

// Only the calibration type is tested for; any other value loads the adaptation image. The MCU
// reset is released here for adaptation only, not after a calibration load.
u32 tavsd_load_firmware_tq7(CTX_S *chip_info,
			    TAVIX_FIRMWARE_TYPE_E loading_type, u32 force_flag)
{
	u32 ret;

	if (loading_type == TAVIX_FIRMWARE_RAM_CALIB) {
		ret = tavsd_load_lr_calib_fw_tq7(chip_info, force_flag);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_load_lr_calib_fw_tq7(chip_info, force_flag)",
				ret);
			return SERDES_STEP(ret, 1);
		}
		// Runs for a kept image as well, after its API area has been cleared. The adaptation
		// loader does its own clock setup, so there is no matching call below.
		ret = tavsd_clk_firmware_set_tq7(chip_info,
						 TAVIX_FIRMWARE_RAM_CALIB);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_clk_firmware_set_tq7(chip_info, TAVIX_FIRMWARE_RAM_CALIB)",
				ret);
			return SERDES_STEP(ret, 2);
		}
		return 0;
	}
	ret = tavsd_load_lr_adapt_fw_tq7(chip_info, force_flag);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_load_lr_adapt_fw_tq7(chip_info, force_flag)",
			ret);
		return SERDES_STEP(ret, 3);
	}
	// The release comes last, so that the firmware starts with its image, defaults and clock setup
	// in place.
	ret = tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_set_mcu_reset_tq7(chip_info, SERDES_UNDO_RESET)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	return 0;
}

// For calibration it hands the firmware both reference clock frequencies; for any other type it
// passes the whole core clock configuration to the rate-up step instead.
u32 tavsd_clk_firmware_set_tq7(CTX_S *chip_info,
			       TAVIX_FIRMWARE_TYPE_E loading_type)
{
	TAVIX_TOP_CORECLK_CFG_S cfg = {};
	u32 ret;

	ret = tavsd_get_top_coreclk_cfg_tq7(chip_info, &cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_top_coreclk_cfg_tq7(chip_info, &top_coreclk_cfg)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	if (loading_type == TAVIX_FIRMWARE_RAM_CALIB) {
		// The field counts in units of 10 kHz, that is MHz times 100: 156250 kHz is written as
		// 15625. The division drops a remainder below 10 kHz.
		ret = tavsd_write_reg(chip_info, 0, CSAPI_CSR1r,
				      TQ7_REFCLK0_FREQM100_APIf,
				      cfg.refclk0_khz / 10);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_write_reg(chip_info, 0, CSAPI_CSR1r, TQ7_REFCLK0_FREQM100_APIf, "
				"top_coreclk_cfg.refclk0_khz / 10)",
				ret);
			return SERDES_STEP(ret, 2);
		}
		ret = tavsd_write_reg(chip_info, 0, CSAPI_CSR2r,
				      TQ7_REFCLK1_FREQM100_APIf,
				      cfg.refclk1_khz / 10);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_write_reg(chip_info, 0, CSAPI_CSR2r, TQ7_REFCLK1_FREQM100_APIf, "
				"top_coreclk_cfg.refclk1_khz / 10)",
				ret);
			return SERDES_STEP(ret, 3);
		}
		return 0;
	}
	ret = tavsd_coreclk_rate_up_tq7(chip_info, &cfg);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_coreclk_rate_up_tq7(chip_info, &top_coreclk_cfg)",
			ret);
		// Step 2 stands for a failed rate-up here but for the first reference clock write in the
		// calibration branch, so the loading type is needed to read the code.
		return SERDES_STEP(ret, 2);
	}
	return 0;
}
