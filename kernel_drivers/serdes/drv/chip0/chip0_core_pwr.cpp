/* Macro core power at the SoC-level pins, and spread-spectrum clocking set from text. */
#include <linux/ctype.h>

#include "chip0_lane_ops.h"

// Switches a macro's core power through its SoC pins and passes spread-spectrum settings, given as
// text, to the model's function. The text is parsed in full and its PLL number checked before that
// function is looked up, so malformed text changes nothing.
#define CHIP0_SSC_PARAM_NUM 5U

static u32 chip0_top_pin_write(u32 chip_id, u32 macro_id,
			       TAVIX_TOP_SET_TYPE_E pin, u32 value)
{
	TAVIX_TOP_SET_U data;

	data.data_uint32 = value;
	return chip0_serdes_top_set_process(chip_id, macro_id, TAVIX_WRITE, pin,
					    0, NULL, &data);
}

u32 chip0_serdes_core_pwr(u32 chip_id, u32 macro_id, u32 pwr_flag)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	u32 phy_sds_id = 0;
	u32 ret;

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	if (macro_id >= chip_serdes_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_serdes_info->chip_macro_num");
		return 2;
	}
	if (pwr_flag != 0) {
		// Both pins go to 0 first; reset is then set to 3 and, at least 10 us later, power to 1.
		// The statuses are ORed, so a failed write does not cut the sequence short.
		ret = chip0_top_pin_write(chip_id, macro_id,
					  TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0);
		ret |= chip0_top_pin_write(chip_id, macro_id,
					   TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0);
		osal_us_delay(10);
		ret |= chip0_top_pin_write(chip_id, macro_id,
					   TAVIX_TOP_SET_MACRO_GRSTB_PIN, 3);
		osal_us_delay(10);
		ret |= chip0_top_pin_write(chip_id, macro_id,
					   TAVIX_TOP_SET_MACRO_PWRDB_PIN, 1);
		return ret;
	}
	// The model's power-down is addressed by lane, so the macro's first lane stands for it.
	if (chip0_serdes_get_macro_2_first_phy(chip_id, macro_id,
					       &phy_sds_id) != 0) {
		CHIP0_CHK_ERR(
			"chip_serdes_get_macro_2_first_phy(chip_id, macro_id, &phy_sds_id)",
			1);
		return SERDES_STEP(1, 3);
	}
	/* The model's power-down failing is the caller's business too. */
	ret = chip0_serdes_set_macro_powerdown(chip_id, phy_sds_id);
	// The power pin is cleared even if the model's power-down failed.
	return ret | chip0_top_pin_write(chip_id, macro_id,
					 TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0);
}

/* Five integers separated by commas and nothing else; 0 when the text is exactly that. */
static u32 chip0_ssc_param_parse(const char *str_param, int32 *value)
{
	const char *p = str_param;
	u32 i;

	for (i = 0; i < CHIP0_SSC_PARAM_NUM; i++) {
		char *end = NULL;
		const char *num_end;

		value[i] = osal_str2i(p, ',', &end);
		if (end == NULL || end == p) {
			return 1;
		}
		num_end = end;
		if (i + 1 < CHIP0_SSC_PARAM_NUM) {
			// osal_str2i has stepped past the comma, so it is looked for one character back: after
			// "0,30" yields 0, end is on the 3 and end[-1] is the comma.
			if (end[-1] != ',') {
				return 1;
			}
			num_end = end - 1;
		} else if (*end != '\0' || end[-1] == ',') {
			return 1;
		}
		// Refuses a field without digits, such as "," or "-,", where end moved although no number
		// was read. Hex digits pass because the base is taken from the prefix, as in 0x1F.
		if (num_end == p || !isxdigit((unsigned char)num_end[-1])) {
			return 1;
		}
		p = end;
	}
	return 0;
}

u32 chip0_serdes_set_ssc_ppm(u32 chip_id, u32 macro_id, char *str_param)
{
	CHIP_SERDES_INFO_ALL_S chip_info = {};
	TAVIX_CFG_FUN_REGISTER_S *tavix_cfg_func;
	int32 value[CHIP0_SSC_PARAM_NUM] = {};

	if (str_param == NULL) {
		SERDES_PARA_ERR("str_param == NULL");
		return 1;
	}
	chip0_macro_ctx(chip_id, macro_id, &chip_info);
	if (macro_id >= chip_info.chip_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_info->chip_macro_num");
		return 2;
	}
	/* pll_id, ssc_freq, ssc_att, ssc_camp, ssc_type; anything else reaches no register. */
	if (chip0_ssc_param_parse(str_param, value) != 0) {
		SERDES_PARA_ERR(
			"str_param is not pll_id,ssc_freq,ssc_att,ssc_camp,ssc_type");
		return 1;
	}
	// The cast turns a negative number such as -1 into a huge one, so this test refuses it too.
	if ((u32)value[0] >= CHIP_MACRO_CS_MAX) {
		SERDES_PARA_ERR("pll_id >= CHIP_MACRO_CS_MAX");
		return 1;
	}
	tavix_cfg_func = tavsd_cfg_fun_ptr_get(
		chip_info.chip_info->chip_macro_info[macro_id].tavix_model);
	return CHIP0_SLOT_CALL(tavix_cfg_func, tavsd_set_ssc_ppm, 3, &chip_info,
			       (u32)value[0], (u32)value[1], (u32)value[2],
			       (u32)value[3], (u32)value[4]);
}
