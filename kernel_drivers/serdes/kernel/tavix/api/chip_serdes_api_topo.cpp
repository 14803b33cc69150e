/* Lane API: chip topology, lane ids, clocks and status. */
#include "chip_serdes_api.h"
#include "chip_serdes_api_call.h"

// Forwards topology, lane numbering, clock, power, reset and status requests to the function table
// registered for the given chip. In the functions that return a status, chip_serdes_api_get looks
// the table up first; the GNU ?: operator returns that status when it is non-zero and evaluates
// the slot call only when it is 0, so api is not used before a successful lookup. No state is kept
// between calls, and results travel through the caller's pointers. The one function that returns a
// pointer has no room for a status and answers NULL for an unregistered chip.
void *chip_get_serdes_info(u32 chip_id)
{
	/* A registered table always has its topology slot filled. */
	TAVIX_API_REGISTER_S *api = tavsd_chip_operations_get(chip_id);

	if (api == NULL) {
		return NULL;
	}
	// The DFX dispatcher casts this pointer to CHIP_SERDES_INFO_S and reads the lane count from
	// it, so the slot must hand back that layout.
	return (void *)api->p_chip_get_serdes_info(chip_id);
}

// One call fetches both the lane context and, through tavix_cfg_func, the lane's model table.
// chip_serdes_dfx_lane_resolve passes the two as untyped pointers, so the compiler cannot check
// that their types match what the slot fills.
u32 chip_get_serdes_info_all(u32 chip_id, u32 phy_sds_id, void *chip_info,
			     void **tavix_cfg_func)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_get_serdes_info_all,
					    chip_id, phy_sds_id, chip_info,
					    tavix_cfg_func);
}

// The output pointer comes first here, unlike in the neighbouring functions, and the slot takes
// its arguments in the same order.
u32 chip_get_serdes_macro_use(void **macro_use_info, u32 chip_id, u32 macro_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_get_serdes_macro_use,
					    macro_use_info, chip_id, macro_id);
}

// macro_id and pwr_flag reach the slot as given; nothing here tests their range.
u32 chip_serdes_core_pwr(u32 chip_id, u32 macro_id, u32 pwr_flag)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_core_pwr,
					    chip_id, macro_id, pwr_flag);
}

u32 chip_serdes_core_rst(u32 chip_id, u32 macro_id, u32 rst_flag)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_core_rst,
					    chip_id, macro_id, rst_flag);
}

// Takes a lane id, where the two functions above take a macro id; chip_serdes_get_phy_2_macro maps
// the one to the other.
u32 chip_serdes_lane_rst(u32 chip_id, u32 phy_sds_id, u32 rst_flag)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_lane_rst,
					    chip_id, phy_sds_id, rst_flag);
}

// The reading goes through a signed pointer, apart from the returned status, so a negative value
// cannot be mistaken for an error.
u32 chip_get_temperature(u32 chip_id, int32 *temperature)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_get_temperature,
					    chip_id, temperature);
}

u32 chip_serdes_get_phy_2_macro(u32 chip_id, u32 phy_sds_id, u32 *macro_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_phy_2_macro,
					    chip_id, phy_sds_id, macro_id);
}
// Makes the function linkable from other kernel modules; a function without such a line, like
// chip_serdes_lane_rst, is not exported here.
EXPORT_SYMBOL(chip_serdes_get_phy_2_macro);

u32 chip_serdes_get_macro_2_first_phy(u32 chip_id, u32 macro_id,
				      u32 *phy_sds_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_get_macro_2_first_phy,
									 chip_id, macro_id, phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_get_macro_2_first_phy);

u32 chip_serdes_get_macro_2_phy_and_num(u32 chip_id, u32 macro_id,
					u32 *phy_sds_id, u32 *ds_num)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(
							    api, p_chip_serdes_get_macro_2_phy_and_num,
							    chip_id, macro_id, phy_sds_id, ds_num);
}
EXPORT_SYMBOL(chip_serdes_get_macro_2_phy_and_num);

// Splits a lane id into a macro and a DS number; chip_serdes_get_ds_2_phy takes that pair and
// gives the lane id back.
u32 chip_serdes_get_phy_2_ds(u32 chip_id, u32 phy_sds_id, u32 *macro_id,
			     u32 *ds_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_phy_2_ds,
					    chip_id, phy_sds_id, macro_id,
					    ds_id);
}
EXPORT_SYMBOL(chip_serdes_get_phy_2_ds);

u32 chip_serdes_get_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id,
			     u32 *phy_sds_id)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_ds_2_phy,
					    chip_id, macro_id, ds_id,
					    phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_get_ds_2_phy);

// Buffer, length and offset pass through untouched: this layer neither resets the offset nor ends
// the text.
u32 chip_serdes_show_id_map(u32 chip_id, char *out_str, u32 str_len,
			    u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_show_id_map,
					    chip_id, out_str, str_len,
					    str_offset);
}
EXPORT_SYMBOL(chip_serdes_show_id_map);

u32 chip_serdes_show_fre_plan(u32 chip_id, u32 plan_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_show_fre_plan,
					    chip_id, plan_id, out_str, str_len,
					    str_offset);
}
EXPORT_SYMBOL(chip_serdes_show_fre_plan);

u32 chip_serdes_get_mclk(u32 chip_id, u32 macro_id, u32 cs_id, u32 *mclk_khz,
			 u32 *mclk32b_khz)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_mclk,
					    chip_id, macro_id, cs_id, mclk_khz,
					    mclk32b_khz);
}
EXPORT_SYMBOL(chip_serdes_get_mclk);

// chip_serdes_query_eye_full stores this rate in its scan settings and gives up with step 3 when
// the status is non-zero.
u32 chip_serdes_get_data_rate(u32 chip_id, u32 phy_sds_id, u32 *data_rate_khz)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_data_rate,
					    chip_id, phy_sds_id, data_rate_khz);
}
EXPORT_SYMBOL(chip_serdes_get_data_rate);

u32 chip_serdes_get_spine_sel(u32 chip_id, u32 phy_sds_id, u32 *spine_sel)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_spine_sel,
					    chip_id, phy_sds_id, spine_sel);
}

u32 chip_serdes_status_get(TAVIX_KEY_STATUS_S *pst_key,
			   TAVIX_DATA_STATUS_S *pst_data)
{
	// The chip id sits inside the key, so the key must be tested before the lookup can read it.
	if (pst_key == NULL || pst_data == NULL) {
		return CHIP_SERDES_API_NO_RECORD;
	}
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(pst_key->chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_status_get,
					    pst_key, pst_data);
}
EXPORT_SYMBOL(chip_serdes_status_get);

u32 chip_serdes_get_ds_top_status(u32 chip_id, u32 phy_sds_id,
				  TAVIX_DS_TOP_FSM_E *status)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_get_ds_top_status,
									 chip_id, phy_sds_id, status);
}
EXPORT_SYMBOL(chip_serdes_get_ds_top_status);
