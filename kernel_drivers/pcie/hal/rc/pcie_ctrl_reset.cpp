/* Controller reset: quiesce the port (interrupts and error reporting off, port disabled, traffic
 * drained) and hold its logic, sticky registers and PCS lanes in reset. Every read-modify-write of
 * a register the ports share holds the chip lock for that one register. */
#include <linux/delay.h>
#include <linux/errno.h>

#include "pcie_ctrl_reset.h"
#include "pcie_lane_map.h"
#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"
#include "zorv_log.h"

#define AP_MG_CE_ENA 0x8
#define AP_MG_NFE_ENA 0x10
#define AP_MG_FE_ENA 0x18
#define CORE_PORT_RESET 0x0
#define CORE_PORT_EN 0x4
#define CORE_PHY_RESET 0x8
#define CORE_PCS_SOFT_RESET 0xBC
// With mdelay(1) after each failed poll, a port that stays busy holds the CPU for about 102 ms in
// each of the two waits.
#define PCIE_IDLE_POLLS 102
#define ODR_PORT_IDLE 7

// The clear bits are dropped before the set bits are raised, so a field can be replaced in one
// call by naming its mask in clear and its new value in set.
int pcie_core_global_update(u32 port_id, u32 offset, u32 clear, u32 set)
{
	return zorv_pcie_shared_reg_update(port_id,
					   zorv_pcie_core_global_reg_rd,
					   zorv_pcie_core_global_reg_wr,
					   port_id, offset, clear, set);
}

// Mask of the port's lanes within the core's 16 lane bits. Four lanes starting at lane 8 give 0xF
// << 8 = 0xF00. The final cut keeps a wide port from reaching bit 16 and above, which have other
// uses in the PCS reset register.
static u32 lane_bits(u32 port_id, u32 lanes)
{
	u32 mask = lanes >= 16 ? 0xFFFFU : ((1U << lanes) - 1);

	return (mask << pcie_port_first_lane(port_id)) & 0xFFFFU;
}

// Takes the port's bit out of the three chip-wide error enables, then masks the sources in the
// port's own registers. The chip number is the accessor id for the first group because all ports
// of a chip share those registers.
int pcie_port_int_mask(u32 port_id)
{
	static const u32 enables[] = { AP_MG_CE_ENA, AP_MG_NFE_ENA,
				       AP_MG_FE_ENA };
	u32 chip = port_id / PORTS_PER_CHIP;
	u32 bit = 1U << pcie_port_in_chip(port_id);
	u32 i;

	/* The RAS thread changes bits of 0x10 too. */
	for (i = 0; i < ARRAY_SIZE(enables); i++) {
		(void)zorv_pcie_shared_reg_update(port_id,
						  zorv_pcie_ap_mg_reg_rd,
						  zorv_pcie_ap_mg_reg_wr, chip,
						  enables[i], bit, 0);
	}
	(void)zorv_pcie_rp_set_msi_enable(port_id, 0);
	(void)zorv_pcie_set_system_err_int_disable(port_id, 1);
	(void)zorv_pcie_set_tl_int_mask1(port_id, 0xFFFFFFFF);
	(void)zorv_pcie_set_tl_int_mask0(port_id, 0xFFFFFFFF);
	(void)zorv_pcie_set_dl_int_mask(port_id, 0xFFFFFFFF);
	(void)zorv_pcie_set_mac_int_mask(port_id, 0xFFFFFFFF);
	return 0;
}

// The reset clears this bit before it drains traffic; pcie_establish_link sets it last, once the
// port is configured.
int pcie_set_port_en_enable(u32 port_id, u32 on)
{
	u32 bit = pcie_port_core_bit(port_id);

	(void)pcie_core_global_update(port_id, CORE_PORT_EN, bit,
				      on != 0 ? bit : 0);
	return 0;
}

// A switch apart from the enable bit above: it goes off only after the drain, and comes on before
// the de-reset starts.
int pcie_set_port_valid(u32 port_id, u32 on)
{
	(void)zorv_pcie_set_global_port_en(port_id, on);
	return 0;
}

// Polls until the status reads exactly ODR_PORT_IDLE and gives -EBUSY when the polls run out. The
// mode is not used; the caller decides whether to wait.
int pcie_wait_inbound_idle(u32 port_id, u32 mode)
{
	u32 i;

	(void)mode;
	for (i = 0; i < PCIE_IDLE_POLLS; i++) {
		if (zorv_pcie_get_cfg_dfx_odr_port_idle_status(port_id) ==
		    ODR_PORT_IDLE) {
			return 0;
		}
		mdelay(1);
	}
	PCIE_WARN("INBOUND is not idle\n");
	return -EBUSY;
}

// Same wait as for inbound traffic, but here idle reads as 1.
int pcie_wait_outbound_idle(u32 port_id, u32 mode)
{
	u32 i;

	(void)mode;
	for (i = 0; i < PCIE_IDLE_POLLS; i++) {
		if (zorv_pcie_get_iob_tx_slv_port_status(port_id) == 1) {
			return 0;
		}
		mdelay(1);
	}
	PCIE_WARN("OUTBOUND is not idle\n");
	return -EBUSY;
}

// One half of a pulse: the controller reset calls it with 1 and then at once with 0.
int pcie_iob_tx_cfg_reset(u32 port_id, u32 on)
{
	if (on != 0) {
		(void)zorv_pcie_set_iob_tx_cfg_reset_en(port_id);
	} else {
		(void)zorv_pcie_set_iob_tx_cfg_reset_dis(port_id);
	}
	return 0;
}

/* The port's bit of the port soft-reset field (15:0) and of the controller soft-reset field (31:16). */
static u32 logic_reset_bits(u32 port_id)
{
	// Both fields use the same port position, 16 bits apart: a core bit of 0x8 gives 0x80008.
	u32 bit = pcie_port_core_bit(port_id);

	return bit | (bit << 16);
}

// Raises both soft resets in a single update, then turns on the FLR setting;
// pcie_port_logic_dereset undoes the two in the same order.
int pcie_port_logic_reset(u32 port_id)
{
	(void)pcie_core_global_update(port_id, CORE_PORT_RESET, 0,
				      logic_reset_bits(port_id));
	(void)zorv_pcie_set_tl_dve_flr_en(port_id, 1);
	return 0;
}

int pcie_port_logic_dereset(u32 port_id)
{
	(void)pcie_core_global_update(port_id, CORE_PORT_RESET,
				      logic_reset_bits(port_id), 0);
	(void)zorv_pcie_set_tl_dve_flr_en(port_id, 0);
	return 0;
}

int pcie_port_sticky_reset(u32 port_id)
{
	(void)pcie_core_global_update(port_id, CORE_PHY_RESET, 0,
				      pcie_port_core_bit(port_id));
	return 0;
}

int pcie_port_sticky_dereset(u32 port_id)
{
	(void)pcie_core_global_update(port_id, CORE_PHY_RESET,
				      pcie_port_core_bit(port_id), 0);
	return 0;
}

int pcie_pcs_lane_reset(u32 port_id, u32 lanes)
{
	(void)pcie_core_global_update(port_id, CORE_PCS_SOFT_RESET, 0,
				      lane_bits(port_id, lanes));
	return 0;
}

// Releases the lanes and then sets their EIOS enable bits, whose result is the one returned. The
// two masks differ for a port that does not start at lane 0: the reset bits follow its first lane,
// the EIOS bits do not.
int pcie_pcs_lane_dereset(u32 port_id, u32 lanes)
{
	(void)pcie_core_global_update(port_id, CORE_PCS_SOFT_RESET,
				      lane_bits(port_id, lanes), 0);
	return pcie_pcs_eios_enable(port_id, lanes);
}

// Nothing is done to the SerDes on the way down; pcie_serdes_lane_dereset re-initialises the lanes
// on the way up.
int pcie_serdes_lane_reset(u32 port_id)
{
	(void)port_id;
	return 0;
}

// Interrupts go first, so that the shutdown itself raises none, then new traffic is stopped, then
// what is in flight is drained, and only then are the resets raised. An unknown port is refused
// before a register is touched.
int pcie_rp_port_controller_reset(u32 port_id, u32 mode)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	u32 lanes;

	if (rec == NULL) {
		return PCIE_PARAM_BAD;
	}
	(void)pcie_port_int_mask(port_id);
	(void)pcie_set_port_en_enable(port_id, 0);
	// In the other mode the drain is skipped, which saves up to about 204 ms of polling.
	if (mode == PCIE_RESET_MODE_RESET) {
		/* A port that stays busy is reset all the same. */
		(void)pcie_wait_inbound_idle(port_id, mode);
		(void)pcie_wait_outbound_idle(port_id, mode);
	}
	(void)pcie_set_port_valid(port_id, 0);
	(void)pcie_iob_tx_cfg_reset(port_id, 1);
	(void)pcie_iob_tx_cfg_reset(port_id, 0);
	if (pcie_port_logic_reset(port_id) != 0) {
		PCIE_ERR("port %u logic reset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	if (pcie_port_sticky_reset(port_id) != 0) {
		PCIE_ERR(" port %u sticky reset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	// The record holds the encoded lane number, which has to be decoded before it can serve as a
	// lane count.
	lanes = transe_gbl_lane_num_to_cfg_width(
		rec->ltssm_cfg.glb_cfg.lane_num);
	if (pcie_pcs_lane_reset(port_id, lanes) != 0) {
		PCIE_ERR("port %u pcs lane reset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	if (pcie_serdes_lane_reset(port_id) != 0) {
		PCIE_ERR("port %u logic reset fail\n", port_id);
		return PCIE_STEP_FAIL;
	}
	// Holds the resets for at least 1 ms before the caller can go on to release them.
	mdelay(1);
	return 0;
}
