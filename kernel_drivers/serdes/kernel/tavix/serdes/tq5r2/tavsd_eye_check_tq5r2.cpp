/* Whether a lane's receiver can be measured or adapted: a data rate given, the receiver powered
 * and out of reset. */
#include "tavsd_tq5r2.h"

u32 tavsd_eye_pre_check_tq5r2(CTX_S *chip_info, u32 ds_id, u32 data_rate_k)
{
	SERDES_POWER_TYPE_E power = SERDES_POWER_DOWN;
	u32 rx_rstb = 0;

	if (data_rate_k == 0) {
		osal_printf(
			"\nchip_id%u macro %u ds %u please enter data rate(khz)",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 1;
	}
	if (tavsd_get_rx_power_tq5r2(chip_info, ds_id, &power) != 0 ||
	    power == SERDES_POWER_DOWN) {
		osal_printf(
			"\nchip_id%u macro %u ds %u can not get eye OR run adapt when rx power down",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 2;
	}
	if (tavsd_read_reg(chip_info, ds_id, DS_RX_CSR10r, TQ5_RXRSTBf,
			   &rx_rstb) != 0 ||
	    rx_rstb == 0) {
		osal_printf(
			"\nchip_id%u macro %u ds %u can not get eye OR run adapt when rx reset",
			chip_info->chip_id, chip_info->macro_id, ds_id);
		return 3;
	}
	return 0;
}
