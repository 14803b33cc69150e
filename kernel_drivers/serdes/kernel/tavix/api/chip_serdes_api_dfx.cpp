/* Lane API: configuration prints, register dumps, PRBS, loopback, eye scans and register access. */
#include "chip_serdes_api.h"
#include "chip_serdes_api_call.h"

// Forwards diagnostic requests to the chip driver through its registered operation table. A call
// first fetches the table for chip_id, and only when that gives 0 does it go through the one slot
// named in the call; a lookup error is returned at once. Nothing is kept between calls: each one
// looks the table up afresh, and this layer takes no lock and checks no lane number, pointer or
// length. The one exception to the pattern takes a macro and a lane within it, turns them into a
// physical lane and then reuses the ordinary loopback setter.
u32 chip_serdes_show_cs_cfg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			    char *out_str, u32 str_len, u32 *str_offset)
{
	// Stays NULL when the chip id is out of range, because the lookup returns before it writes the
	// pointer; it must not be read until the lookup has given 0.
	TAVIX_API_REGISTER_S *api = NULL;

	// The GNU form a ?: b yields a when it is non-zero and evaluates b only when a is 0. Chip id 8
	// therefore ends here with 1, and an id below 8 without a table ends with 0x4001, in both
	// cases before api is dereferenced. Swapping the operands or calling the slot first would read
	// through a NULL table.
	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_show_cs_cfg,
					    chip_id, phy_sds_id, cs_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_show_cs_cfg);

// Takes no cs_id, unlike the CS variant: the physical lane alone selects what the slot prints.
u32 chip_serdes_show_tx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_show_tx_cfg,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_show_tx_cfg);

// Text, length and offset travel as three separate arguments, and str_offset is a pointer so that
// the slot can report back through it; this layer does not reset it before the call.
u32 chip_serdes_show_rx_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_show_rx_cfg,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_show_rx_cfg);

// A lookup error leaves both the buffer and *str_offset as the caller set them, so the text is
// worth reading only after a 0 status.
u32 chip_serdes_show_ds_cfg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_show_ds_cfg,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_show_ds_cfg);

// The order cs_id, then buffer, must match the slot's. phy_sds_id and cs_id are both u32, so the
// compiler would not notice them being swapped.
u32 chip_serdes_dump_cs_reg(u32 chip_id, u32 phy_sds_id, u32 cs_id,
			    char *out_str, u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_dump_cs_reg,
					    chip_id, phy_sds_id, cs_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_dump_cs_reg);

// Shares its parameter list with the other per-lane dumps; only the slot name decides which dump
// runs, so check that name first when copying one of these functions.
u32 chip_serdes_dump_ds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			    u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_dump_ds_reg,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_dump_ds_reg);

// Has a slot of its own and is not built here from the CS and DS dumps, so a chip may fill those
// two slots and leave this one empty.
u32 chip_serdes_dump_csds_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_dump_csds_reg,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_dump_csds_reg);

// str_len is not compared with *str_offset here; keeping the output inside the buffer is left to
// the slot and to the caller's values.
u32 chip_serdes_dump_ram_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_dump_ram_reg,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_dump_ram_reg);

u32 chip_serdes_dump_rom_reg(u32 chip_id, u32 phy_sds_id, char *out_str,
			     u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_dump_rom_reg,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_dump_rom_reg);

// Has no EXPORT_SYMBOL, unlike its neighbours, so separately loaded modules cannot link to it;
// callers have to be built into the same module.
u32 chip_serdes_dump_adapt_log(u32 chip_id, u32 phy_sds_id, char *out_str,
			       u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_dump_adapt_log,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}

// Affects the transmit side through its own slot; the receive side has to be set by a separate
// call, and nothing here keeps the two patterns equal.
u32 chip_serdes_set_tx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E prbs_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_tx_prbs,
					    chip_id, phy_sds_id, prbs_type);
}
EXPORT_SYMBOL(chip_serdes_set_tx_prbs);

// *prbs_type is not written on a lookup error, so a caller must test the status before trusting
// the value.
u32 chip_serdes_get_tx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E *prbs_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_tx_prbs,
					    chip_id, phy_sds_id, prbs_type);
}
EXPORT_SYMBOL(chip_serdes_get_tx_prbs);

// The custom data is passed by const pointer and not copied in this layer, so it has to stay valid
// for the whole call. Selecting a pattern type is a separate call.
u32 chip_serdes_set_prbs_data(u32 chip_id, u32 phy_sds_id,
			      const TAVIX_PRBS_CUSTOM_DATA_S *custom_data)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_prbs_data,
					    chip_id, phy_sds_id, custom_data);
}
EXPORT_SYMBOL(chip_serdes_set_prbs_data);

// prbs_type is not range-checked here; an unsupported value reaches the slot as it is.
u32 chip_serdes_set_rx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E prbs_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_rx_prbs,
					    chip_id, phy_sds_id, prbs_type);
}
EXPORT_SYMBOL(chip_serdes_set_rx_prbs);

u32 chip_serdes_get_rx_prbs(u32 chip_id, u32 phy_sds_id,
			    SERDES_PRBS_TYPE_E *prbs_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_rx_prbs,
					    chip_id, phy_sds_id, prbs_type);
}
EXPORT_SYMBOL(chip_serdes_get_rx_prbs);

// Makes a single call to the slot, with no wait or retry in this layer; a caller that wants to
// poll has to loop itself.
u32 chip_serdes_get_prbs_status(u32 chip_id, u32 phy_sds_id,
				SERDES_PRBS_STATUS_S *status)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_prbs_status,
					    chip_id, phy_sds_id, status);
}
EXPORT_SYMBOL(chip_serdes_get_prbs_status);

// Expects a physical lane number. Callers that hold a macro and a lane within it use
// chip_serdes_set_loop_back, which ends in this function.
u32 chip_serdes_set_loopback(u32 chip_id, u32 phy_sds_id,
			     SERDES_LOOPBACK_TYPE_E loopback_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_loopback,
					    chip_id, phy_sds_id, loopback_type);
}
EXPORT_SYMBOL(chip_serdes_set_loopback);

// Differs from chip_serdes_set_loopback by one underscore and by its addressing: macro and lane
// within the macro here, physical lane there.
u32 chip_serdes_set_loop_back(u32 chip_id, u32 macro_id, u32 ds_id,
			      SERDES_LOOPBACK_TYPE_E loopback_type)
{
	// The 0 is only a starting value; it is not used as lane 0 after a failed lookup, since that
	// path returns first.
	u32 phy_sds_id = 0;

	if (chip_serdes_api_ds_2_phy(chip_id, macro_id, ds_id, &phy_sds_id) !=
	    0) {
		// Folds every lookup failure into 1. A chip without a table, which the direct setter
		// reports as 0x4001, comes back as 1 here, so 1 does not prove that the chip id was out of
		// range.
		return CHIP_SERDES_API_BAD_CHIP;
	}
	// Looks the table up a second time, so its own errors can still appear: a chip with a lane
	// lookup slot but no loopback slot passes the step above and fails here.
	return chip_serdes_set_loopback(chip_id, phy_sds_id, loopback_type);
}
EXPORT_SYMBOL(chip_serdes_set_loop_back);

u32 chip_serdes_get_loopback(u32 chip_id, u32 phy_sds_id,
			     SERDES_LOOPBACK_TYPE_E *loopback_type)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_loopback,
					    chip_id, phy_sds_id, loopback_type);
}
EXPORT_SYMBOL(chip_serdes_get_loopback);

// Runs the scan in the caller's context and returns the slot's status directly; this layer adds no
// timeout.
u32 chip_serdes_eye_scan_full(u32 chip_id, u32 phy_sds_id, char *out_str,
			      u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_eye_scan_full,
					    chip_id, phy_sds_id, out_str,
					    str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_eye_scan_full);

// Returns points instead of text. buf_len and *valid_len pass through without conversion, so their
// unit is whatever the slot uses, and *valid_len is unset after a lookup error.
u32 chip_serdes_eye_scan_full_data(u32 chip_id, u32 phy_sds_id,
				   TAVIX_FULL_EYE_POINT_S *eye_data,
				   u32 buf_len, u32 *valid_len)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_eye_scan_full_data,
									 chip_id, phy_sds_id, eye_data,
									 buf_len, valid_len);
}
EXPORT_SYMBOL(chip_serdes_eye_scan_full_data);

// Has the same signature as chip_serdes_eye_scan_full but a different slot, so mixing the two up
// would still compile.
u32 chip_serdes_eye_scan_full_print(u32 chip_id, u32 phy_sds_id, char *out_str,
				    u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_eye_scan_full_print,
									 chip_id, phy_sds_id, out_str,
									 str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_eye_scan_full_print);

u32 chip_serdes_eye_scan_four_point(u32 chip_id, u32 phy_sds_id,
				    TAVIX_EYE_RESULT_S *rslt)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_eye_scan_four_point,
									 chip_id, phy_sds_id, rslt);
}
EXPORT_SYMBOL(chip_serdes_eye_scan_four_point);

// Covers a run of lanes in one slot call, without a loop here. Neither a lane_num of 0 nor a run
// past the chip's last lane is caught in this layer.
u32 chip_serdes_pcie_link_log(u32 chip_id, u32 start_sds_id, u32 lane_num,
			      char *out_str, u32 str_len, u32 *str_offset)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_pcie_link_log,
					    chip_id, start_sds_id, lane_num,
					    out_str, str_len, str_offset);
}
EXPORT_SYMBOL(chip_serdes_pcie_link_log);

// Addresses by macro and an index within it, with no translation to a physical lane. The index may
// mean a CS or a DS, and this layer passes it on without telling them apart.
u32 chip_serdes_name_read(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			  const char *field_name, u32 *reg_value)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_name_read,
					    chip_id, macro_id, cs_or_ds_id,
					    field_name, reg_value);
}
EXPORT_SYMBOL(chip_serdes_name_read);

// Takes the value itself where the read takes a pointer. The field name is not looked up or
// checked here.
u32 chip_serdes_name_write(u32 chip_id, u32 macro_id, u32 cs_or_ds_id,
			   const char *field_name, u32 reg_value)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_name_write,
					    chip_id, macro_id, cs_or_ds_id,
					    field_name, reg_value);
}
EXPORT_SYMBOL(chip_serdes_name_write);

// Uses a physical lane, unlike the access by name, so the two families need different lane numbers
// for the same hardware.
u32 chip_serdes_read_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				 u32 *reg_value)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_read_reg_by_addr,
					    chip_id, phy_sds_id, reg_addr,
					    reg_value);
}
EXPORT_SYMBOL(chip_serdes_read_reg_by_addr);

// Does no read-modify-write: reg_value goes to the slot whole, so a caller changing a few bits
// must read the register first and merge them itself.
u32 chip_serdes_write_reg_by_addr(u32 chip_id, u32 phy_sds_id, u32 reg_addr,
				  u32 reg_value)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
						    CHIP_SERDES_API_SLOT(api,
									 p_chip_serdes_write_reg_by_addr,
									 chip_id, phy_sds_id, reg_addr,
									 reg_value);
}
EXPORT_SYMBOL(chip_serdes_write_reg_by_addr);
