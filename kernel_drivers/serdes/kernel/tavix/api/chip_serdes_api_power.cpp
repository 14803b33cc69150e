/* Lane API: macro and lane power, resets, re-initialisation and firmware. */
#include "chip_serdes_api.h"
#include "chip_serdes_api_call.h"

// Carries power, reset, re-initialisation and firmware requests to the chip driver, one slot call
// per request once the chip's operation table has been found. The addressing varies: some
// functions take a physical lane, others a macro number or a range of lanes, all as plain u32, so
// a wrong kind of number compiles silently. No order between power, reset and re-initialisation is
// enforced here and no state is remembered, which leaves the sequence to the caller. Setting lane
// power by macro first resolves the physical lane and then goes through the ordinary lane power
// setter.
u32 chip_serdes_set_macro_powerup(u32 chip_id, u32 phy_sds_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_set_macro_powerup,
									 chip_id, phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_set_macro_powerup);

// Names the macro through a physical lane, not by macro number; passing macro 4 here would be read
// as lane 4.
u32 chip_serdes_macro_reset(u32 chip_id, u32 phy_sds_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_macro_reset,
					    chip_id, phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_macro_reset);

// Does not check whether other lanes are still in use before it calls the slot.
u32 chip_serdes_set_macro_powerdown(u32 chip_id, u32 phy_sds_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_set_macro_powerdown,
									 chip_id, phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_set_macro_powerdown);

// Last step of chip_serdes_set_lane_power as well, so a change here affects both ways of
// addressing a lane.
u32 chip_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E power_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_ds_power,
					    chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_set_ds_power);

// For callers that know the macro and the lane within it; the driver's own lookup slot does the
// conversion, because the mapping belongs to the chip.
u32 chip_serdes_set_lane_power(u32 chip_id, u32 macro_id, u32 ds_id,
			       SERDES_POWER_TYPE_E power_type)
{
	u32 phy_sds_id = 0;

	// Also fails when the chip has no lookup slot, even if its power slot is filled.
	if (chip_serdes_api_ds_2_phy(chip_id, macro_id, ds_id, &phy_sds_id) !=
	    0) {
		// The original cause is lost here: bad chip id, absent table, empty lookup slot and the
		// lookup's own error all become 1.
		return CHIP_SERDES_API_BAD_CHIP;
	}
	// From here on the status is that of the direct setter, which can still be 0x4001 or 0x4000.
	return chip_serdes_set_ds_power(chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_set_lane_power);

// Reports through *power_type, which is left alone when the table lookup fails.
u32 chip_serdes_get_ds_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E *power_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_ds_power,
					    chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_get_ds_power);

// Uses the transmit slot alone; chip_serdes_set_ds_power and the receive setter are separate
// slots, and this layer does not keep the three in step.
u32 chip_serdes_set_tx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E power_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_tx_power,
					    chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_set_tx_power);

u32 chip_serdes_get_tx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E *power_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_tx_power,
					    chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_get_tx_power);

// Same argument types as the transmit setter, so only the slot name separates the two directions.
u32 chip_serdes_set_rx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E power_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_rx_power,
					    chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_set_rx_power);

u32 chip_serdes_get_rx_power(u32 chip_id, u32 phy_sds_id,
			     SERDES_POWER_TYPE_E *power_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_rx_power,
					    chip_id, phy_sds_id, power_type);
}
EXPORT_SYMBOL(chip_serdes_get_rx_power);

// reset_type is forwarded once. If a caller needs one reset state followed by another, it has to
// make both calls and any delay between them itself.
u32 chip_serdes_set_mcu_reset(u32 chip_id, u32 phy_sds_id,
			      SERDES_RESET_TYPE_E reset_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_mcu_reset,
					    chip_id, phy_sds_id, reset_type);
}
EXPORT_SYMBOL(chip_serdes_set_mcu_reset);

// The parameter is called ctle_reset but has the same enum type as the other resets, and it is
// passed on without interpretation.
u32 chip_serdes_set_ds_api_reset(u32 chip_id, u32 phy_sds_id,
				 SERDES_RESET_TYPE_E ctle_reset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_ds_api_reset,
					    chip_id, phy_sds_id, ctle_reset);
}
EXPORT_SYMBOL(chip_serdes_set_ds_api_reset);

u32 chip_serdes_set_tx_reset(u32 chip_id, u32 phy_sds_id,
			     SERDES_RESET_TYPE_E reset_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_tx_reset,
					    chip_id, phy_sds_id, reset_type);
}
EXPORT_SYMBOL(chip_serdes_set_tx_reset);

// Leaves the transmit side to chip_serdes_set_tx_reset; resetting both takes two calls, with two
// statuses to check.
u32 chip_serdes_set_rx_reset(u32 chip_id, u32 phy_sds_id,
			     SERDES_RESET_TYPE_E reset_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_rx_reset,
					    chip_id, phy_sds_id, reset_type);
}
EXPORT_SYMBOL(chip_serdes_set_rx_reset);

// Takes a macro number, unlike chip_serdes_macro_reset, which takes a lane.
u32 chip_serdes_macro_reinit(u32 chip_id, u32 macro_id,
			     TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_macro_reinit,
					    chip_id, macro_id, serdes_use_info);
}
EXPORT_SYMBOL(chip_serdes_macro_reinit);

// Adds a 64-bit mode_param to the plain re-initialisation and passes it without narrowing. The
// slot spells usemode as one word, and there is no EXPORT_SYMBOL, so only code in the same module
// can call it.
u32 chip_serdes_macro_reinit_use_mode(u32 chip_id, u32 macro_id,
				      TAVIX_API_SERDES_INIT_S *serdes_use_info,
				      u64 mode_param)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_macro_reinit_usemode,
									 chip_id, macro_id, serdes_use_info,
									 mode_param);
}

// Reads a run of lanes into the caller's memory. Nothing here checks that serdes_init_value has
// room for lane_num lanes. Not exported.
u32 chip_serdes_get_init_value(u32 chip_id, u32 start_lane, u32 lane_num,
			       TAVIX_API_SERDES_INIT_S *serdes_init_value)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_init_value,
					    chip_id, start_lane, lane_num,
					    serdes_init_value);
}

// Receives a lane count but no starting lane or macro, so any placement has to come from
// serdes_use_info.
u32 chip_serdes_par_init(u32 chip_id, u32 lane_num,
			 TAVIX_API_SERDES_INIT_S *serdes_use_info)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_par_init,
					    chip_id, lane_num, serdes_use_info);
}
EXPORT_SYMBOL(chip_serdes_par_init);

// Works on one physical lane, where chip_serdes_macro_reinit works on a macro; cs_calib_ver is
// passed on unchecked.
u32 chip_serdes_lane_reinit(u32 chip_id, u32 phy_sds_id,
			    TAVIX_CS_CALIB_VER_E cs_calib_ver)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_lane_reinit,
					    chip_id, phy_sds_id, cs_calib_ver);
}
EXPORT_SYMBOL(chip_serdes_lane_reinit);

// buff is a pointer to a pointer and buff_len a pointer, so the slot can change both. This layer
// neither allocates, copies nor frees the image; ownership is between caller and slot. Not
// exported.
u32 chip_serdes_upgrade_fw(u32 chip_id, u32 macro_id, u32 fw_type, u8 **buff,
			   u32 *buff_len)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_upgrade_fw,
					    chip_id, macro_id, fw_type, buff,
					    buff_len);
}

// The setting arrives as text and is not parsed here, so a malformed string is detected only if
// the slot does so.
u32 chip_serdes_set_ssc_ppm(u32 chip_id, u32 macro_id, char *str_param)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_ssc_ppm,
					    chip_id, macro_id, str_param);
}
EXPORT_SYMBOL(chip_serdes_set_ssc_ppm);
