/* Controller de-reset: the port's SerDes lanes re-initialised, its PCS lanes initialised from the
 * default table, then the resets released with the TL clock gated meanwhile. */
#include <linux/errno.h>

#include "pcie_ctrl_reset.h"
#include "pcie_lane_map.h"
#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"
#include "pcie_serdes_lane.h"
#include "zorv_log.h"

// Bits 15:0 of this register hold the lane resets that pcie_pcs_lane_reset raises and
// pcie_pcs_lane_dereset drops. Bit 16 lies outside that field, so the de-reset clears it in a step
// of its own.
#define CORE_PCS_SOFT_RESET 0xBC
#define PCS_SOFT_RESET_BIT (1U << 16)
#define PCS_EMPTY_THRES 0x34
#define PCS_EMPTY_THRES_MASK (7U << 3)
#define PCS_EIOS_EN 0x5C
#define PCS_PORT_LINK_MODE 0x394
#define SUBCTRL_TL_CLK_OPEN 0x3C8
#define SUBCTRL_TL_CLK_CLOSE 0x3CC
#define SUBCTRL_TL_CLK_OPEN_CORE2 0x3D0
#define SUBCTRL_TL_CLK_CLOSE_CORE2 0x3D4
#define PCIE_CORE2_FIRST_PORT 16

// Offsets are those of lane 0, and the walk stops at the OP_END row, which must stay last. The val
// column counts for OP_WR rows alone: OP_RO rows are skipped and OP_WC rows write back what was
// just read.
const struct pcs_lane_cfg g_pcs_lane_cfg_default[] = {
	{ 0x1000, 0, OP_WR },	    { 0x1004, 0, OP_WR },
	{ 0x1008, 0, OP_WR },	    { 0x100C, 0x336200, OP_WR },
	{ 0x1010, 0, OP_WR },	    { 0x1014, 0, OP_RO },
	{ 0x1018, 0, OP_RO },	    { 0x101C, 0, OP_WC },
	{ 0x1020, 0, OP_WR },	    { 0x1024, 0, OP_WR },
	{ 0x1028, 0, OP_RO },	    { 0x102C, 0, OP_RO },
	{ 0x1030, 0, OP_RO },	    { 0x1034, 0, OP_RO },
	{ 0x1038, 0, OP_RO },	    { 0x103C, 0, OP_RO },
	{ 0x1040, 0, OP_RO },	    { 0x1044, 0, OP_WR },
	{ 0x1048, 0x7FF, OP_WR },   { 0x104C, 0, OP_WC },
	{ 0x1050, 0x7BC84, OP_WR }, { 0x1054, 0, OP_RO },
	{ 0x1058, 0, OP_WR },	    { 0x105C, 0, OP_WR },
	{ 0x1060, 0, OP_WR },	    { 0x1064, 0, OP_WR },
	{ 0x1068, 0, OP_RO },	    { 0x106C, 0, OP_WR },
	{ 0, 0, OP_END },
};

// The second port_id is the id handed to the accessors. It is separate from the first because some
// registers are addressed by chip, as in pcie_port_int_mask.
static int pcs_update(u32 port_id, u32 offset, u32 clear, u32 set)
{
	return zorv_pcie_shared_reg_update(port_id, zorv_pcie_pcs_reg_rd,
					   zorv_pcie_pcs_reg_wr, port_id,
					   offset, clear, set);
}

// Translates the port into lane groups, then each lane of a group into its PHY number, and
// re-initialises the lanes one by one. The first failing lane ends the walk, with the lanes before
// it already done.
int pcie_serdes_lane_dereset(u32 port_id)
{
	struct pci_lane_relation_s groups[PCIE_LANE_GROUPS];
	u32 chip = port_id / PORTS_PER_CHIP;
	u32 off = 0;
	u32 phy;
	u32 g;
	u32 i;
	u32 ret;

	if (pcie_portid_to_micro_lane(port_id, &groups[0], &groups[1],
				      &groups[2]) != 0) {
		return -1;
	}
	// The first group's micro_num is the number of groups in use; the second bound keeps the index
	// inside the array.
	for (g = 0; g < groups[0].micro_num && g < PCIE_LANE_GROUPS; g++) {
		/* Only looks: the reset's entry check already claimed the port. */
		pcie_poll_port_poweroff_status(port_id, &off);
		// A port being powered off stops the work but still returns 0, so the caller carries on.
		// pcie_establish_link looks at the status again before it enables the port.
		if (off != 0) {
			return 0;
		}
		for (i = 0; i < groups[g].lane_num; i++) {
			phy = 0;
			ret = chip_serdes_get_ds_2_phy(chip, groups[g].macro,
						       groups[g].start_lane + i,
						       &phy);
			if (ret != 0) {
				return (int)ret;
			}
			ret = chip_serdes_lane_reinit(chip, phy, 0);
			if (ret != 0) {
				return (int)ret;
			}
		}
	}
	return 0;
}

int pcie_lane_cfg_set_default(u32 port_id, u32 lanes)
{
	u32 first = pcie_port_first_lane(port_id);
	const struct pcs_lane_cfg *e;
	u32 lane;
	u32 reg;
	u32 val;

	for (lane = first; lane < first + lanes; lane++) {
		for (e = g_pcs_lane_cfg_default; e->op_type != OP_END; e++) {
			// Moves the lane 0 offset to this lane: for lane 2, the row at 0x100C becomes 0x100C +
			// 2 * PCIE_PCS_LANE_STRIDE.
			reg = e->offset + lane * PCIE_PCS_LANE_STRIDE;
			if (e->op_type == OP_WR) {
				(void)zorv_pcie_pcs_reg_wr(port_id, reg,
							   e->val);
			} else if (e->op_type == OP_WC) {
				// Writing back the value read clears just the bits found set, if a one clears its
				// bit. A failed read skips the write.
				val = 0;
				if (zorv_pcie_pcs_reg_rd(port_id, reg, &val) ==
				    0) {
					(void)zorv_pcie_pcs_reg_wr(port_id, reg,
								   val);
				}
			}
		}
	}
	return 0;
}

// Takes the encoded lane number: the decoded width sets how many lanes are walked, while the code
// itself goes into the link mode register. The default table is written first, so the thresholds
// below are applied on top of it.
int pcie_pcs_init(u32 port_id, u32 code)
{
	u32 lanes = transe_gbl_lane_num_to_cfg_width(code);
	u32 first = pcie_port_first_lane(port_id);
	// Each port has a 4-bit slot, of which the low three bits are used. Position 2 gives shift 8,
	// so code 3 clears 0x700 and sets 0x300.
	u32 shift = 4 * pcie_port_pos(port_id);
	u32 lane;

	(void)pcie_lane_cfg_set_default(port_id, lanes);
	for (lane = first; lane < first + lanes; lane++) {
		(void)zorv_pcie_set_cfg_loc_lf_fs_en(port_id, lane, 0);
		(void)zorv_pcie_set_cfg_g12_rd_thres(port_id, lane, 15);
		(void)zorv_pcie_set_cfg_g34_rd_thres(port_id, lane, 15);
		(void)zorv_pcie_set_cfg_afull_off_thres(port_id, lane, 23);
		(void)zorv_pcie_set_cfg_afull_on_thres(port_id, lane, 23);
	}
	/* Both registers are the core's: the other ports' fields must survive. */
	(void)pcs_update(port_id, PCS_EMPTY_THRES, PCS_EMPTY_THRES_MASK,
			 7U << 3);
	(void)pcs_update(port_id, PCS_PORT_LINK_MODE, 7U << shift,
			 (code & 7U) << shift);
	return 0;
}

/* Counted from bit 0 whatever the port's first lane. */
int pcie_pcs_eios_enable(u32 port_id, u32 lanes)
{
	// A shift by 32 is undefined for a 32-bit value, hence the separate case. Four lanes give 0xF.
	u32 bits = lanes >= 32 ? 0xFFFFFFFFU : ((1U << lanes) - 1);

	(void)pcs_update(port_id, PCS_EIOS_EN, 0, bits);
	return 0;
}

// Opening and closing go through separate registers, so the port's bits are written without
// reading the register first. Lane counts outside the accepted set return -EINVAL with nothing
// written.
int pcie_port_tl_clock_set(u32 port_id, u32 open)
{
	u32 p = pcie_port_in_chip(port_id);
	u32 lanes = 0;
	u32 shift;
	u32 reg;
	u32 mask;
	int ret;

	ret = zorv_portid_to_lane(port_id, &lanes);
	if (ret != 0) {
		PCIE_ERR("pcie portid to lane failed %d\n", ret);
		return ret;
	}
	// This port's clock is switched only when it runs eight lanes. Other widths are left alone and
	// count as success, so this test must come before the width check below.
	if (p == PCIE_CORE2_FIRST_PORT && lanes != 8) {
		PCIE_ERR("%s",
			 open != 0 ?
				 "pcie core2 port0 do nothing\n" :
				 "pcie core2 port0 do not close tl clock\n");
		return 0;
	}
	PCIE_INFO("pcie portid %u lane_num is %u\n", port_id, lanes);
	if (lanes == 2 || lanes == 4 || lanes == 8 ||
	    (lanes == 16 && p < PCIE_CORE2_FIRST_PORT)) {
		mask = (1U << lanes) - 1;
	} else {
		PCIE_ERR("port %u lane num error\n", port_id);
		return -EINVAL;
	}
	if (p < PCIE_CORE2_FIRST_PORT) {
		// Each port step moves the mask by two bits. Port 4 with four lanes writes 0xF << 8 =
		// 0xF00.
		shift = 2 * p;
		reg = open != 0 ? SUBCTRL_TL_CLK_OPEN : SUBCTRL_TL_CLK_CLOSE;
	} else {
		// The second register pair counts from bit 0 again: port 18 with two lanes writes 3 << 4 =
		// 0x30.
		shift = 2 * (p - PCIE_CORE2_FIRST_PORT);
		reg = open != 0 ? SUBCTRL_TL_CLK_OPEN_CORE2 :
				  SUBCTRL_TL_CLK_CLOSE_CORE2;
	}
	(void)zorv_pcie_subctrl_reg_wr(port_id, reg, mask << shift);
	return 0;
}

// Brings the port up from the lanes inwards: SerDes, PCS, then port logic and sticky registers.
// The PCS is configured while its lanes are still held in reset, and the last two resets are
// released with the TL clock closed.
int pcie_port_controller_dereset(u32 port_id, u32 code)
{
	u32 lanes = transe_gbl_lane_num_to_cfg_width(code);

	if (pcie_serdes_lane_dereset(port_id) != 0) {
		PCIE_ERR("port %u logic dereset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	(void)zorv_pcie_shared_reg_update(port_id, zorv_pcie_core_global_reg_rd,
					  zorv_pcie_core_global_reg_wr, port_id,
					  CORE_PCS_SOFT_RESET,
					  PCS_SOFT_RESET_BIT, 0);
	if (pcie_pcs_init(port_id, code) != 0) {
		PCIE_ERR("port %u pcs init fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	if (pcie_pcs_lane_dereset(port_id, lanes) != 0) {
		PCIE_ERR("port %u pcs lane dereset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	// A clock failure is logged without ending the de-reset, so a width that
	// pcie_port_tl_clock_set refuses does not stop the port here.
	if (pcie_port_tl_clock_set(port_id, 0) != 0) {
		PCIE_ERR("port %u tl clock close fail\n", port_id);
	}
	// From here on, each failure path must open the clock again before returning, or the port
	// would be left with it closed.
	if (pcie_port_logic_dereset(port_id) != 0) {
		(void)pcie_port_tl_clock_set(port_id, 1);
		PCIE_ERR("port %u logic dereset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	if (pcie_port_sticky_dereset(port_id) != 0) {
		(void)pcie_port_tl_clock_set(port_id, 1);
		PCIE_ERR("port %u sticky dereset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	if (pcie_port_tl_clock_set(port_id, 1) != 0) {
		PCIE_ERR("port %u tl clock open fail\n", port_id);
	}
	return 0;
}
