/* Lane API: lane parameters (polarity, TX FIR and swing, RX CTLE and taps, adaptation, ADC). */
#include "chip_serdes_api.h"
#include "chip_serdes_api_call.h"

// Passes lane parameter reads and writes to the chip driver. Each function fetches the chip's
// operation table and, only if that succeeds, makes one call through the matching slot, returning
// the first non-zero lookup error or else the result of that call. Lanes are physical numbers
// throughout, values are not range-checked, and set and get are independent slots with no cached
// copy here, so a read reflects what the driver reports and not what was last written through this
// layer.
u32 chip_serdes_set_pn_change(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction, u32 ctl_en)
{
	TAVIX_API_REGISTER_S *api = NULL;

	// For chip id 8 the left side is 1 and becomes the result; for a registered chip it is 0, and
	// only then is the right side evaluated with a valid api.
	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_pn_change,
					    chip_id, phy_sds_id, direction,
					    ctl_en);
}
EXPORT_SYMBOL(chip_serdes_set_pn_change);

// Same arguments as chip_serdes_set_pn_change but a separate slot, and without EXPORT_SYMBOL, so
// other modules can reach only the former.
u32 chip_serdes_set_pn_reg(u32 chip_id, u32 phy_sds_id,
			   SERDES_DIRECTION_E direction, u32 ctl_en)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_pn_reg,
					    chip_id, phy_sds_id, direction,
					    ctl_en);
}

// direction picks the side to read, so reading both sides takes two calls. *ctl_en keeps its old
// content if the chip lookup fails.
u32 chip_serdes_get_pn_change(u32 chip_id, u32 phy_sds_id,
			      SERDES_DIRECTION_E direction, u32 *ctl_en)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_pn_change,
					    chip_id, phy_sds_id, direction,
					    ctl_en);
}
EXPORT_SYMBOL(chip_serdes_get_pn_change);

// The whole FIR record is handed over by const pointer, so the caller fills every field it holds;
// a partial change means reading the record first and editing it.
u32 chip_serdes_set_tx_fir(u32 chip_id, u32 phy_sds_id,
			   const TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_tx_fir,
					    chip_id, phy_sds_id, ds_pre_post);
}
EXPORT_SYMBOL(chip_serdes_set_tx_fir);

// Differs from chip_serdes_set_tx_fir only in the slot it uses. Both are exported, and a chip may
// fill one and not the other.
u32 chip_serdes_set_tx_fir_reg(u32 chip_id, u32 phy_sds_id,
			       const TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_tx_fir_reg,
					    chip_id, phy_sds_id, ds_pre_post);
}
EXPORT_SYMBOL(chip_serdes_set_tx_fir_reg);

// Fills the same record type that the setters take, which allows read, edit and write back with
// one variable.
u32 chip_serdes_get_tx_fir(u32 chip_id, u32 phy_sds_id,
			   TAVIX_TX_FIR_PARA_S *ds_pre_post)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_tx_fir,
					    chip_id, phy_sds_id, ds_pre_post);
}
EXPORT_SYMBOL(chip_serdes_get_tx_fir);

u32 chip_serdes_get_tx_swing(u32 chip_id, u32 phy_sds_id, u32 *amp_ctl)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_tx_swing,
					    chip_id, phy_sds_id, amp_ctl);
}
EXPORT_SYMBOL(chip_serdes_get_tx_swing);

// amp_ctl goes down as given, with no clamping to a range in this layer.
u32 chip_serdes_set_tx_swing(u32 chip_id, u32 phy_sds_id, u32 amp_ctl)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_tx_swing,
					    chip_id, phy_sds_id, amp_ctl);
}
EXPORT_SYMBOL(chip_serdes_set_tx_swing);

// The const pointer means that the slot cannot alter the caller's CTLE record through it.
u32 chip_serdes_set_rx_para(u32 chip_id, u32 phy_sds_id,
			    const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_rx_para,
					    chip_id, phy_sds_id, ctle_cfg);
}
EXPORT_SYMBOL(chip_serdes_set_rx_para);

// Check the status before using ctle_cfg: on a bad chip id the record is returned untouched, and
// uninitialised stack data would look like settings.
u32 chip_serdes_get_rx_para(u32 chip_id, u32 phy_sds_id,
			    TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_rx_para,
					    chip_id, phy_sds_id, ctle_cfg);
}
EXPORT_SYMBOL(chip_serdes_get_rx_para);

// tap_cfg is not const, unlike the CTLE setter's record, so callers should not assume that it
// comes back unchanged.
u32 chip_serdes_set_rx_tap(u32 chip_id, u32 phy_sds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_rx_tap,
					    chip_id, phy_sds_id, tap_cfg);
}
EXPORT_SYMBOL(chip_serdes_set_rx_tap);

// Takes the same pointer type as the setter, so the compiler cannot catch a set and get mix-up.
u32 chip_serdes_get_rx_tap(u32 chip_id, u32 phy_sds_id,
			   TAVIX_SERDES_RX_TAP_S *tap_cfg)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_rx_tap,
					    chip_id, phy_sds_id, tap_cfg);
}
EXPORT_SYMBOL(chip_serdes_get_rx_tap);

// Changes one direction per call; the other direction needs its own call.
u32 chip_serdes_set_bitorder(u32 chip_id, u32 phy_sds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E bitordes)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_bitorder,
					    chip_id, phy_sds_id, direction,
					    bitordes);
}
EXPORT_SYMBOL(chip_serdes_set_bitorder);

u32 chip_serdes_get_bitorder(u32 chip_id, u32 phy_sds_id,
			     SERDES_DIRECTION_E direction,
			     SERDES_BITORDER_E *bitordes)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_bitorder,
					    chip_id, phy_sds_id, direction,
					    bitordes);
}
EXPORT_SYMBOL(chip_serdes_get_bitorder);

// ctl_en is not reduced to 0 or 1 here, so a value such as 2 reaches the slot as 2. Nothing in
// this layer undoes the freeze later.
u32 chip_serdes_set_cdr_freeze(u32 chip_id, u32 phy_sds_id, u32 ctl_en)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_cdr_freeze,
					    chip_id, phy_sds_id, ctl_en);
}
EXPORT_SYMBOL(chip_serdes_set_cdr_freeze);

// The DFE control comes before the CTLE control, the reverse of the order in the function's name.
// Both are u32, so swapped arguments compile without a warning.
u32 chip_serdes_set_ctle_dfe_api(u32 chip_id, u32 phy_sds_id,
				 u32 dfe_serdes_ctrl, u32 ctle_serdes_ctrl)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_ctle_dfe_api,
					    chip_id, phy_sds_id,
					    dfe_serdes_ctrl, ctle_serdes_ctrl);
}
EXPORT_SYMBOL(chip_serdes_set_ctle_dfe_api);

// Only forwards the adaptation settings; chip_serdes_adapt_process is a separate call that this
// function does not make.
u32 chip_serdes_set_adapt_api(u32 chip_id, u32 phy_sds_id,
			      SERDES_ADAPT_API_CFG_S *adapt_cfg)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_set_adapt_api,
					    chip_id, phy_sds_id, adapt_cfg);
}
EXPORT_SYMBOL(chip_serdes_set_adapt_api);

// The protection record is passed by non-const pointer and is not checked here, not even for NULL.
u32 chip_serdes_adapt_process(u32 chip_id, u32 phy_sds_id,
			      SERDES_ADAPT_PROTECT_S *adapt_protect_info)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_adapt_process,
					    chip_id, phy_sds_id,
					    adapt_protect_info);
}
EXPORT_SYMBOL(chip_serdes_adapt_process);

// Has two outputs, the ADC record and a u16 code buffer. No length goes with the latter, so its
// size must be agreed between caller and slot.
u32 chip_serdes_get_adc(u32 chip_id, u32 phy_sds_id,
			TAVIX_ADC_PARA_S *pst_adc_para, u16 *p_mos_df_code)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_adc, chip_id,
					    phy_sds_id, pst_adc_para,
					    p_mos_df_code);
}
EXPORT_SYMBOL(chip_serdes_get_adc);

// The flag is an output and the return value is a status: a return of 0 means that the query
// worked, not that the flag is clear.
u32 chip_serdes_get_alos_status(u32 chip_id, u32 phy_sds_id, u32 *alos_flag)
{
	TAVIX_API_REGISTER_S *api = NULL;

	return chip_serdes_api_get(chip_id, &api) ?:
		       CHIP_SERDES_API_SLOT(api, p_chip_serdes_get_alos_status,
					    chip_id, phy_sds_id, alos_flag);
}
EXPORT_SYMBOL(chip_serdes_get_alos_status);
