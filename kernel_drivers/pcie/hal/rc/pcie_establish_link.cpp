/* Link bring-up of a root port from the configuration captured at load: controller de-reset, the
 * recorded configuration written back, receive credits, and the port enabled again. */
#include <linux/delay.h>
#include <linux/module.h>

#include "pcie_ctrl_reset.h"
#include "pcie_dfx.h"
#include "pcie_lane_map.h"
#include "pcie_link_config.h"
#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"
#include "safemem.h"
#include "zorv_log.h"

#define NEXT_CAP_0x630 0x630
#define AER_NEXT_CAP 0x310
#define RP_CFG_4E4 0x4E4
#define RP_CFG_4E8 0x4E8
#define RP_LINK_CONTROL3 0x31C
#define RP_GEN4_PHY_CAP 0x8A0
// The Slot Control register encodes an indicator that is off as 3.
#define INDICATOR_OFF 3
#define TL_REG_96C 0x96C
#define TL_ECO_BIT1 0x2

/* The x8, x4 and x2 rows are the same in both port modes. */
#define TL_CREDITS_X8                                                         \
	{                                                                     \
		.ph_vc0_cdt = 0x68, .pd_vc0_cdt = 0x200, .nph_vc0_cdt = 0x68, \
		.npd_vc0_cdt = 0x10, .cplh_vc0_cdt = 0x68,                    \
		.cpld_vc0_cdt = 0x200, .ph_vc0_scale = 3, .pd_vc0_scale = 3,  \
		.nph_vc0_scale = 3, .npd_vc0_scale = 3, .cplh_vc0_scale = 3,  \
		.cpld_vc0_scale = 3, .ph_vc0_cdt_df = 0x68,                   \
		.pd_vc0_cdt_df = 0x200, .nph_vc0_cdt_df = 0x68,               \
		.npd_vc0_cdt_df = 0x10, .cplh_vc0_cdt_df = 0x68,              \
		.cpld_vc0_cdt_df = 0x200                                      \
	}
// Both credit sets are equal here as in the x8 row, but the scale drops from 3 to 1.
#define TL_CREDITS_X4                                                         \
	{                                                                     \
		.ph_vc0_cdt = 0x28, .pd_vc0_cdt = 0xC8, .nph_vc0_cdt = 0x28,  \
		.npd_vc0_cdt = 4, .cplh_vc0_cdt = 0x28, .cpld_vc0_cdt = 0xC8, \
		.ph_vc0_scale = 1, .pd_vc0_scale = 1, .nph_vc0_scale = 1,     \
		.npd_vc0_scale = 1, .cplh_vc0_scale = 1, .cpld_vc0_scale = 1, \
		.ph_vc0_cdt_df = 0x28, .pd_vc0_cdt_df = 0xC8,                 \
		.nph_vc0_cdt_df = 0x28, .npd_vc0_cdt_df = 4,                  \
		.cplh_vc0_cdt_df = 0x28, .cpld_vc0_cdt_df = 0xC8              \
	}
// Completion credits are lower than posted ones in this row, 8 against 0x18 for headers and 0x20
// against 0x78 for data, whereas the x8 and x4 rows give the two the same values.
#define TL_CREDITS_X2                                                         \
	{                                                                     \
		.ph_vc0_cdt = 0x18, .pd_vc0_cdt = 0x78, .nph_vc0_cdt = 0x18,  \
		.npd_vc0_cdt = 2, .cplh_vc0_cdt = 8, .cpld_vc0_cdt = 0x20,    \
		.ph_vc0_scale = 1, .pd_vc0_scale = 1, .nph_vc0_scale = 1,     \
		.npd_vc0_scale = 1, .cplh_vc0_scale = 1, .cpld_vc0_scale = 1, \
		.ph_vc0_cdt_df = 0x18, .pd_vc0_cdt_df = 0x78,                 \
		.nph_vc0_cdt_df = 0x18, .npd_vc0_cdt_df = 2,                  \
		.cplh_vc0_cdt_df = 8, .cpld_vc0_cdt_df = 0x20                 \
	}

/* Rows by port mode (0, 1) then maximum width (x16, x8, x4, x2): the credits,
 * one scale for all six, and the credits of the default set. */
const struct port_tl_cfg g_pcie_tl_credit_data[PCIE_TL_CREDIT_ROWS] = {
	/* mode 0, x16 */
	{
		.ph_vc0_cdt = 0x7F,
		.pd_vc0_cdt = 0x400,
		.nph_vc0_cdt = 0x7F,
		.npd_vc0_cdt = 0x20,
		.cplh_vc0_cdt = 0x100,
		.cpld_vc0_cdt = 0x7FF,
		.ph_vc0_scale = 3,
		.pd_vc0_scale = 3,
		.nph_vc0_scale = 3,
		.npd_vc0_scale = 3,
		.cplh_vc0_scale = 3,
		.cpld_vc0_scale = 3,
		.ph_vc0_cdt_df = 0xD0,
		.pd_vc0_cdt_df = 0x400,
		.nph_vc0_cdt_df = 0xD0,
		.npd_vc0_cdt_df = 0x20,
		.cplh_vc0_cdt_df = 0x100,
		.cpld_vc0_cdt_df = 0x800,
	},
	/* mode 0, x8 */
	TL_CREDITS_X8,
	/* mode 0, x4 */
	TL_CREDITS_X4,
	/* mode 0, x2 */
	TL_CREDITS_X2,
	/* mode 1, x16: fewer completion credits than mode 0's, so a row of its own */
	{
		.ph_vc0_cdt = 0x7F,
		.pd_vc0_cdt = 0x400,
		.nph_vc0_cdt = 0x7F,
		.npd_vc0_cdt = 0x20,
		.cplh_vc0_cdt = 0x7F,
		.cpld_vc0_cdt = 0x400,
		.ph_vc0_scale = 3,
		.pd_vc0_scale = 3,
		.nph_vc0_scale = 3,
		.npd_vc0_scale = 3,
		.cplh_vc0_scale = 3,
		.cpld_vc0_scale = 3,
		.ph_vc0_cdt_df = 0xD0,
		.pd_vc0_cdt_df = 0x400,
		.nph_vc0_cdt_df = 0xD0,
		.npd_vc0_cdt_df = 0x20,
		.cplh_vc0_cdt_df = 0x7F,
		.cpld_vc0_cdt_df = 0x400,
	},
	/* mode 1, x8 */
	TL_CREDITS_X8,
	/* mode 1, x4 */
	TL_CREDITS_X4,
	/* mode 1, x2 */
	TL_CREDITS_X2,
};

/* The credit registers in the order they are read and written, each with its member. */
struct tl_credit_field {
	// Both accessors return a status, zero for success; the value read comes back through the
	// pointer.
	int (*get)(u32 id, u32 *val);
	int (*set)(u32 id, u32 val);
	// Byte offset into struct port_tl_cfg. The copy loops access the member there as a u32, so it
	// must have that type.
	size_t member;
};

// Builds a row from one name, which must be both a member of struct port_tl_cfg and the tail of a
// getter and a setter. ph_vc0_cdt, for example, pairs zorv_pcie_get_tl_ph_vc0_cdt with
// zorv_pcie_set_tl_ph_vc0_cdt.
#define TL_CREDIT_FIELD(name)                                 \
	{                                                     \
		.get = zorv_pcie_get_tl_##name,               \
		.set = zorv_pcie_set_tl_##name,               \
		.member = offsetof(struct port_tl_cfg, name), \
	}

// Capture and restore both walk this table, so a new credit member needs a row here to be read
// from or written to the hardware.
static const struct tl_credit_field g_tl_credit_fields[] = {
	TL_CREDIT_FIELD(ph_vc0_cdt),	  TL_CREDIT_FIELD(pd_vc0_cdt),
	TL_CREDIT_FIELD(nph_vc0_cdt),	  TL_CREDIT_FIELD(npd_vc0_cdt),
	TL_CREDIT_FIELD(cplh_vc0_cdt),	  TL_CREDIT_FIELD(cpld_vc0_cdt),
	TL_CREDIT_FIELD(ph_vc0_scale),	  TL_CREDIT_FIELD(pd_vc0_scale),
	TL_CREDIT_FIELD(nph_vc0_scale),	  TL_CREDIT_FIELD(npd_vc0_scale),
	TL_CREDIT_FIELD(cplh_vc0_scale),  TL_CREDIT_FIELD(cpld_vc0_scale),
	TL_CREDIT_FIELD(ph_vc0_cdt_df),	  TL_CREDIT_FIELD(pd_vc0_cdt_df),
	TL_CREDIT_FIELD(nph_vc0_cdt_df),  TL_CREDIT_FIELD(npd_vc0_cdt_df),
	TL_CREDIT_FIELD(cplh_vc0_cdt_df), TL_CREDIT_FIELD(cpld_vc0_cdt_df),
};

// Fills the structure from the registers, one table row at a time. A failing register does not
// stop the loop, so on -1 the other members may still have been read.
int pcie_get_tl_credit_reg_config(u32 port_id, struct port_tl_cfg *c)
{
	u8 *base = (u8 *)c;
	int ret = 0;
	u32 i;

	if (c == NULL) {
		PCIE_ERR("port %u args is null\n", port_id);
		return -1;
	}
	for (i = 0; i < ARRAY_SIZE(g_tl_credit_fields); i++) {
		// The codes are ORed together, which keeps the fact of a failure but not its value; that
		// is why the result is reduced to -1 or 0.
		ret |= g_tl_credit_fields[i].get(
			port_id,
			(u32 *)(void *)(base + g_tl_credit_fields[i].member));
	}
	return ret != 0 ? -1 : 0;
}

// Counterpart of the reader above. Since the loop runs on after a failure, -1 can mean that part
// of the credits have been written.
int pcie_set_tl_credit_reg_config(u32 port_id, const struct port_tl_cfg *c)
{
	const u8 *base = (const u8 *)c;
	int ret = 0;
	u32 i;

	if (c == NULL) {
		PCIE_ERR("port %u args is null\n", port_id);
		return -1;
	}
	for (i = 0; i < ARRAY_SIZE(g_tl_credit_fields); i++) {
		ret |= g_tl_credit_fields[i].set(
			port_id,
			*(const u32 *)(const void *)(base +
						     g_tl_credit_fields[i]
							     .member));
	}
	return ret != 0 ? -1 : 0;
}

// Position of a width within the four rows of one port mode. Widths without a row, x1 among them,
// give -1, which the caller must test before indexing.
static int width_row(u32 width)
{
	switch (width) {
	case 16:
		return 0;
	case 8:
		return 1;
	case 4:
		return 2;
	case 2:
		return 3;
	default:
		return -1;
	}
}

// Copies the table row for the port's mode and width into out without touching the credit
// registers. When an argument is refused, out keeps its contents.
int pcie_set_tl_credit(u32 port_id, u32 mode, struct port_tl_cfg *out)
{
	u32 width = get_port_width(port_id);
	int row = width_row(width);
	int ret;

	if (out == NULL) {
		PCIE_ERR("port %u args is null\n", port_id);
		return -1;
	}
	// The table has rows for modes 0 and 1 only, so a larger mode would index past its end.
	if (mode > 1) {
		PCIE_ERR("port %u mode %u is invalid\n", port_id, mode);
		return -1;
	}
	if (row < 0) {
		PCIE_ERR("port %u width %u is invalid\n", port_id, width);
		return -1;
	}
	// Four rows per mode: mode 1 at x4 reads row 1 * 4 + 2 = 6.
	ret = memcpy_s(out, sizeof(*out),
		       &g_pcie_tl_credit_data[mode * 4 + (u32)row],
		       sizeof(*out));
	if (ret != 0) {
		PCIE_ERR("memcpy_s failed %d!!\n", ret);
		return -1;
	}
	return 0;
}

/* The record keeps what capture saw: table credits go to the registers only. */
int pcie_rp_tl_credit_config(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	struct port_tl_cfg tl;
	u32 mode = 0;
	int ret;

	if (rec == NULL) {
		return -1;
	}
	// Works on a local copy, so that filling in table values leaves the record unchanged.
	tl = rec->ltssm_cfg.tl_cfg;
	// Zero posted header credits stand for a record without credits. This one member decides for
	// the whole set: either the record or the table row is used, never a mixture.
	if (tl.ph_vc0_cdt == 0) {
		ret = pcie_set_tl_credit(port_id,
					 rec->ltssm_cfg.glb_cfg.port_mode, &tl);
		if (ret != 0) {
			return ret;
		}
	}
	ret = pcie_set_tl_credit_reg_config(port_id, &tl);
	if (ret != 0) {
		return ret;
	}
	(void)pcie_set_cdt_initup(port_id);
	(void)pcie_set_cdt_initup_df(port_id);
	(void)pcie_global_get_port_mode(port_id, &mode);
	// This is the mode the port reports, not the recorded one that chose the table row. It stays
	// 0, and the setting below is left alone, if the read does not fill it in.
	if (mode != 0) {
		(void)zorv_pcie_set_tl_cpl_cdt_infi_en(port_id, 0);
	}
	return 0;
}

// Programs the credits first and gives up if that fails; the register tweaks after them are best
// effort.
int rc_tl_init(u32 port_id)
{
	u32 v = 0;
	int ret;

	// The range test comes first so that the lookup is not made with a port number out of range.
	if (port_id >= MAX_PORTS || get_rc_ltssm(port_id) == NULL) {
		return -1;
	}
	ret = pcie_rp_tl_credit_config(port_id);
	if (ret != 0) {
		return ret;
	}
	PCIE_INFO("RP port%u TL init\n", port_id);
	(void)zorv_pcie_set_tl_tx_nond0_en(port_id, 0);
	// Written back only after a good read; otherwise the write would replace the register's other
	// bits with zeros. The OR sets bits 2:0.
	if (zorv_pcie_core_port_reg_rd(port_id, PCIE_TL_BLOCK, TL_REG_96C,
				       &v) == 0) {
		(void)zorv_pcie_core_port_reg_wr(port_id, PCIE_TL_BLOCK,
						 TL_REG_96C, v | 7U);
	}
	// Drops the value left from the register above before v is used for the next one.
	v = 0;
	if (zorv_pcie_get_tl_eco_tl(port_id, &v) == 0) {
		(void)zorv_pcie_set_tl_eco_tl(port_id, v | TL_ECO_BIT1);
	}
	return 0;
}
EXPORT_SYMBOL(rc_tl_init);

// Writes the recorded equalization words back to configuration space: eight from 0x31C to 0x338
// and four from 0x8A0 to 0x8AC.
int pcie_rp_cfg_equalization(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	const u32 *lc3;
	const u32 *phy;
	u32 i;

	if (rec == NULL) {
		PCIE_ERR("port%u get ltssm fail\n", port_id);
		return PCIE_PARAM_BAD;
	}
	// Both pointers start at one member and are indexed across those after it, so the eight and
	// the four words must stay adjacent u32 members in register order.
	lc3 = &rec->ltssm_cfg.equ_cfg.link_control3_register01;
	phy = &rec->ltssm_cfg.equ_cfg.gen4_phy_cap_reg20;
	for (i = 0; i < 8; i++) {
		(void)zorv_pcie_rp_cfg_wr(port_id, RP_LINK_CONTROL3 + 4 * i,
					  lc3[i]);
	}
	for (i = 0; i < 4; i++) {
		(void)zorv_pcie_rp_cfg_wr(port_id, RP_GEN4_PHY_CAP + 4 * i,
					  phy[i]);
	}
	return 0;
}

// Restores the root port's configuration space from its record. The speed and width limits and the
// target speed must succeed; the writes after them are not checked, so 0 does not prove that they
// took effect.
int rc_cfg_def_config(u32 port_id)
{
	struct rc_ltssm *rec = port_id < MAX_PORTS ? get_rc_ltssm(port_id) :
						     NULL;
	struct ltssm_cfg *cfg;
	int ret;

	if (rec == NULL) {
		PCIE_ERR("port %u get ltssm fail\n", port_id);
		return PCIE_PARAM_BAD;
	}
	cfg = &rec->ltssm_cfg;
	ret = zorv_pcie_rp_set_max_link_speed(port_id, cfg->max_lk_spd);
	if (ret != 0) {
		return ret;
	}
	ret = zorv_pcie_rp_set_max_link_width(port_id, cfg->max_sup_width);
	if (ret != 0) {
		return ret;
	}
	ret = zorv_pcie_rp_set_target_link_speed(port_id, cfg->target_speed);
	if (ret != 0) {
		return ret;
	}
	/* The first port of a chip has no Secondary PCIe capability: its chain goes on from VC. */
	if (pcie_port_in_chip(port_id) == 0) {
		(void)zorv_pcie_rp_set_vc_next_cap_offset(port_id,
							  NEXT_CAP_0x630);
	} else {
		(void)zorv_pcie_rp_set_sec_pcie_next_cap_offset(port_id,
								NEXT_CAP_0x630);
	}
	(void)zorv_pcie_rp_cfg_wr(port_id, RP_CFG_4E4, 0);
	(void)zorv_pcie_rp_cfg_wr(port_id, RP_CFG_4E8, 0);
	(void)zorv_pcie_rp_set_aer_next_cap_addr(port_id, AER_NEXT_CAP);
	(void)zorv_pcie_rp_set_rcb(port_id, 1);
	(void)zorv_pcie_rp_set_pwr_indicator_ctrl(port_id, INDICATOR_OFF);
	(void)zorv_pcie_rp_set_att_indicator_ctrl(port_id, INDICATOR_OFF);
	(void)zorv_pcie_rp_set_crs_sw_visibility(port_id, 1);
	// The recorded value is used only when its valid flag is set; otherwise the register keeps its
	// present setting.
	if (cfg->feature_exchange_en_vld != 0) {
		(void)zorv_pcie_rp_set_feature_exchange_en(
			port_id, cfg->feature_exchange_en);
	}
	(void)pcie_rp_cfg_equalization(port_id);
	return 0;
}
EXPORT_SYMBOL(rc_cfg_def_config);

// Applies the configuration layer by layer. The port mode comes first because
// pcie_rp_tl_credit_config reads it back later. cfg must not be null and should be the port's own
// record: rc_cfg_def_config and rc_tl_init look the record up by port number and do not see cfg.
int pcie_config_init(struct ltssm_cfg *cfg)
{
	u32 port_id = cfg->port_id;
	// A copy, because lane_num is replaced below and the record must keep its own value.
	struct port_mac_cfg mac = cfg->mac_cfg;
	int ret;

	ret = pcie_global_set_port_mode(port_id, cfg->glb_cfg.port_mode);
	if (ret != 0) {
		PCIE_ERR("port %u set port mode fail\n", port_id);
		return ret;
	}
	ret = rc_cfg_def_config(port_id);
	if (ret != 0) {
		return ret;
	}
	(void)pcie_port_equalization_config(port_id, &cfg->equ_cfg);
	// The MAC step gets a lane count, whereas the record holds the encoded number.
	mac.lane_num = transe_gbl_lane_num_to_cfg_width(cfg->glb_cfg.lane_num);
	ret = pcie_port_mac_config(port_id, cfg->glb_cfg.port_mode, &mac);
	if (ret != 0) {
		return ret;
	}
	(void)pcie_port_dl_config(port_id, &cfg->dl_cfg);
	ret = rc_tl_init(port_id);
	if (ret != 0) {
		return ret;
	}
	return pcie_tracer_config(port_id, &cfg->tracer_cfg);
}

// The port is made valid, taken out of reset, configured, and enabled last, so that it does not
// start with half its settings. A failing step returns at once and leaves the earlier ones in
// place.
int pcie_establish_link(struct ltssm_cfg *cfg)
{
	u32 port_id;
	u32 off = 0;
	int ret;

	if (cfg == NULL) {
		PCIE_ERR("port param fail\n");
		return PCIE_PARAM_BAD;
	}
	port_id = cfg->port_id;
	(void)pcie_set_port_valid(port_id, 1);
	// The step's own code is replaced by one that tells the caller the de-reset failed, as opposed
	// to the configuration.
	if (pcie_port_controller_dereset(port_id, cfg->glb_cfg.lane_num) != 0) {
		return PCIE_DEREST_FAIL;
	}
	ret = pcie_config_init(cfg);
	if (ret != 0) {
		return ret;
	}
	ret = pcie_port_linkdown_clr_port_en(port_id, &cfg->glb_cfg);
	if (ret != 0) {
		return ret;
	}
	ret = pcie_port_linkdown_rst_en(port_id, &cfg->glb_cfg);
	if (ret != 0) {
		return ret;
	}
	// This sleeps, so the function must be called from a context that may block.
	msleep(1);
	/* Only looks: a reset claimed the port at its entry, a standalone call leaves it as found. */
	pcie_poll_port_poweroff_status(port_id, &off);
	// A port being powered off is left disabled, yet the call reports success; 0 therefore does
	// not prove that the port was enabled.
	if (off != 0) {
		return 0;
	}
	(void)pcie_set_port_en_enable(port_id, cfg->glb_cfg.port_en);
	PCIE_INFO("establish link finish\n");
	return 0;
}

// Entry point by port number: finds the record and hands it on as the configuration. A port
// without a record and a port in the wrong mode get different error codes.
int pcie_rc_establish_link(u32 port_id)
{
	struct rc_ltssm *rec = port_id < MAX_PORTS ? get_rc_ltssm(port_id) :
						     NULL;

	if (rec == NULL) {
		return PCIE_PORT_BAD;
	}
	// The mode is taken from the record, not from the hardware. On this path a credit table lookup
	// therefore uses the mode 1 rows, 4 to 7.
	if (rec->ltssm_cfg.glb_cfg.port_mode != 1) {
		PCIE_ERR("port %u is not RP mode\n", port_id);
		return PCIE_PARAM_BAD;
	}
	return pcie_establish_link(&rec->ltssm_cfg);
}
EXPORT_SYMBOL(pcie_rc_establish_link);
