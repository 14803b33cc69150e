/* The two exported port operations: a reset back to the configuration captured at load, and a
 * power-off that quiesces the port and powers its SerDes lanes down. The port status decides
 * which proceeds when both run on one port. */
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_ctrl_reset.h"
#include "pcie_dfx.h"
#include "pcie_lane_map.h"
#include "pcie_link_config.h"
#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"
#include "pcie_serdes_lane.h"
#include "zorv_log.h"

// Runs the two operations against each other through port_status, which the power-off sets to
// POWEROFFING under the port's lock before it touches the hardware. The reset looks for a
// power-off before it starts and again after its pause, and gives up with 0 if it finds one.
// Otherwise it resets the controller, brings the link up and restores the saved registers, in that
// order. The power-off resets the controller in its own mode, powers down the SerDes lanes, writes
// the lane masks and finally records POWEROFFED.
#define RESET_PAUSE_MS 10
#define CORE2_PORT0_PAUSE_MS 100
#define PCIE_CORE2_FIRST_PORT 16
#define SUBCTRL_LANE_MASK_A 0x39C
#define SUBCTRL_LANE_MASK_B 0x3BC
#define SUBCTRL_LANE_MASK_CORE2_A 0x3A4
#define SUBCTRL_LANE_MASK_CORE2_B 0x3C4

static void set_status(u32 port_id, u64 status)
{
	spinlock_t *lock = get_rc_port_lock(port_id);
	unsigned long flags;

	spin_lock_irqsave(lock, flags);
	get_rc_ltssm(port_id)->port_status = status;
	spin_unlock_irqrestore(lock, flags);
}

// Writes the saved configuration-space values back in list order. An index of -1 ends the list
// early; a full list ends at FILL_BACK_REG_NUM.
static void restore_cfgspace(u32 port_id)
{
	const struct fill_back_reg *list =
		get_rc_ltssm(port_id)->port_cfg.cfg_reg;
	u32 i;

	for (i = 0; i < FILL_BACK_REG_NUM && list[i].index != -1; i++) {
		(void)zorv_pcie_rp_cfg_wr(port_id, list[i].offset, list[i].val);
	}
}

// Takes the port down and up by its valid and enable bits alone, without a controller reset or a
// new link bring-up. Valid is cleared before enable and set after it. It sleeps, so it must not be
// called from atomic context.
int pcie_core2_port0_reset(u32 port_id)
{
	u32 off = 0;

	if (get_rc_ltssm(port_id) == NULL ||
	    get_rc_port_lock(port_id) == NULL) {
		PCIE_ERR("para wrong here\n");
		return -EINVAL;
	}
	PCIE_INFO("pcie core2 port0 reset start\n");
	(void)pcie_set_port_valid(port_id, 0);
	(void)pcie_set_port_en_enable(port_id, 0);
	msleep(CORE2_PORT0_PAUSE_MS);
	pcie_poll_port_poweroff_status(port_id, &off);
	// A power-off has taken over, so the port stays disabled and this still counts as success.
	if (off != 0) {
		return 0;
	}
	(void)pcie_set_port_en_enable(port_id, 1);
	(void)pcie_set_port_valid(port_id, 1);
	(void)pcie_set_port_status_ready(port_id);
	PCIE_INFO("pcie core2 port0 reset finish\n");
	return 0;
}

// A return of 0 does not prove that the port was reset: an unused port and one being powered off
// give 0 too. Errors come from a port number out of range, the controller reset or the link
// bring-up.
int pcie_port_reset(u32 port_id)
{
	u32 off = 0;
	int ret;

	if (port_id >= env_chips * PORTS_PER_CHIP) {
		return PCIE_PARAM_BAD;
	}
	if (pcie_get_port_status_valid(port_id) != 1) {
		PCIE_INFO("port id: %u is not used, port reset just return\n",
			  port_id);
		return 0;
	}
	pcie_check_port_poweroff_status(port_id, &off);
	if (off != 0) {
		return 0;
	}
	(void)pcie_ltssm_trace_show(port_id, NULL);
	// Port 16 of a chip takes the short path, and its result is not passed on.
	if (pcie_port_in_chip(port_id) == PCIE_CORE2_FIRST_PORT) {
		(void)pcie_core2_port0_reset(port_id);
		return 0;
	}
	PCIE_INFO("port id: %u start reset flow\n", port_id);
	ret = pcie_rp_port_controller_reset(port_id, PCIE_RESET_MODE_RESET);
	if (ret != 0) {
		return ret;
	}
	mdelay(RESET_PAUSE_MS);
	// The power-off may have begun during the reset or the pause; bringing the link up now would
	// work against it.
	pcie_poll_port_poweroff_status(port_id, &off);
	if (off != 0) {
		return 0;
	}
	PCIE_INFO("port id: %u start establish_link\n", port_id);
	ret = pcie_rc_establish_link(port_id);
	if (ret != 0) {
		return ret;
	}
	// This has to follow the bring-up, as the controller reset came before it and the saved values
	// are meant to be the last ones written.
	PCIE_INFO("port id: %u start restore config\n", port_id);
	(void)pcie_set_ras_port_config(port_id);
	restore_cfgspace(port_id);
	(void)zorv_pcie_rp_set_presencd_det_st(port_id, 1);
	/* Ready never overwrites a power-off that started after the last check. */
	(void)pcie_set_port_status_ready(port_id);
	return 0;
}
EXPORT_SYMBOL(pcie_port_reset);

// Powers down the lanes found from the captured width. Failures are logged, not returned, and one
// failing lane does not stop the others.
void set_serdes(u32 port_id)
{
	struct pci_lane_relation_s groups[PCIE_LANE_GROUPS];
	u32 chip = port_id / PORTS_PER_CHIP;
	u32 phy;
	u32 g;
	u32 i;
	u32 ret;
	int rc;

	rc = pcie_rp_port_controller_reset(port_id, PCIE_RESET_MODE_POWEROFF);
	if (rc != 0) {
		PCIE_ERR("pcie rp port controler reset failed %d\n", rc);
	}
	if (pcie_portid_to_micro_lane(port_id, &groups[0], &groups[1],
				      &groups[2]) != 0) {
		return;
	}
	// The first group's micro_num holds the number of groups in use. Port 0 captured at x16 has
	// two: lanes 0 to 7 of macro 5, then lanes 0 to 7 of macro 6.
	for (g = 0; g < groups[0].micro_num && g < PCIE_LANE_GROUPS; g++) {
		for (i = 0; i < groups[g].lane_num; i++) {
			phy = 0;
			ret = chip_serdes_get_ds_2_phy(chip, groups[g].macro,
						       groups[g].start_lane + i,
						       &phy);
			if (ret == 0) {
				ret = chip_serdes_set_ds_power(
					chip, phy, PCIE_SERDES_POWER_DOWN);
			}
			if (ret != 0) {
				PCIE_ERR(
					"ds_powerdown FAIL! ret%d port%u micro%u lane%u\n",
					(int)ret, port_id, groups[g].macro,
					groups[g].start_lane + i);
			}
		}
	}
}

/* Set registers: the mask alone is written, lanes not in it are left as they are. */
int set_pcie_dbg_subctrl_reg(u32 port_id, u32 port_in_chip, u32 lanes)
{
	u32 mask;

	switch (lanes) {
	case 2:
		mask = 0x3;
		break;
	case 4:
		mask = 0xF;
		break;
	case 8:
		mask = 0xFF;
		break;
	case 16:
		// Ports from 16 on cannot be x16, so the mask becomes 0 and the call ends in -EINVAL.
		mask = port_in_chip <= 15 ? 0xFFFF : 0;
		break;
	default:
		mask = 0;
		break;
	}
	if (mask == 0) {
		PCIE_ERR("pcie width error\n");
		return -EINVAL;
	}
	// Two bits per port number put the mask on the port's first lane: port 4 with 8 lanes writes
	// 0xFF << 8 = 0xFF00. Ports from 16 on count from 0 again in their own registers, so port 18
	// with 4 lanes writes 0xF0.
	if (port_in_chip <= 15) {
		zorv_pcie_dbg_subctrl_reg_wr(port_id, SUBCTRL_LANE_MASK_A,
					     mask << (2 * port_in_chip));
		zorv_pcie_dbg_subctrl_reg_wr(port_id, SUBCTRL_LANE_MASK_B,
					     mask << (2 * port_in_chip));
	} else {
		zorv_pcie_dbg_subctrl_reg_wr(port_id, SUBCTRL_LANE_MASK_CORE2_A,
					     mask << (2 * (port_in_chip - 16)));
		zorv_pcie_dbg_subctrl_reg_wr(port_id, SUBCTRL_LANE_MASK_CORE2_B,
					     mask << (2 * (port_in_chip - 16)));
	}
	return 0;
}

int zorv_pcie_port_reset_poweroff(u32 port_id)
{
	u32 lanes = 0;
	int ret;

	/* The bitmap captured at load: a reset in progress has cleared the live valid bit, and its
     * lanes must go down all the same. */
	if (pcie_port_valid_captured(port_id) != 0) {
		set_serdes(port_id);
	}
	// The width here comes from the strap, not the capture, and x1 is raised to x2, so the
	// smallest mask is two lanes.
	ret = zorv_portid_to_lane(port_id, &lanes);
	if (ret != 0) {
		PCIE_ERR("pcie portid to lane failed %d\n", ret);
		return ret;
	}
	return set_pcie_dbg_subctrl_reg(port_id, pcie_port_in_chip(port_id),
					lanes);
}

int pcie_port_reset_poweroff(u32 port_id)
{
	struct rc_ltssm *rec;
	spinlock_t *lock;
	unsigned long flags;
	int ret;

	if (port_id >= env_chips * PORTS_PER_CHIP) {
		PCIE_ERR("Port_id(%u) is over MAX_PORTS_PROD(%u)\n", port_id,
			 env_chips * PORTS_PER_CHIP);
		return -EINVAL;
	}
	rec = get_rc_ltssm(port_id);
	lock = get_rc_port_lock(port_id);
	if (rec == NULL || lock == NULL) {
		PCIE_ERR("port_info or status_lock invalid!\n");
		return -EINVAL;
	}
	// Test and change share one lock section, so the status cannot move between them. The lock is
	// dropped before the slow hardware work; POWEROFFING stands in for it from then on.
	spin_lock_irqsave(lock, flags);
	if (rec->port_status == PORT_UNUSED) {
		spin_unlock_irqrestore(lock, flags);
		PCIE_INFO(
			"port id: %u is not used, port poweroff just return\n",
			port_id);
		return 0;
	}
	rec->port_status = POWEROFFING;
	spin_unlock_irqrestore(lock, flags);
	ret = zorv_pcie_port_reset_poweroff(port_id);
	// On failure the status stays POWEROFFING and POWEROFFED is not recorded.
	if (ret != 0) {
		return ret;
	}
	set_status(port_id, POWEROFFED);
	return 0;
}
EXPORT_SYMBOL(pcie_port_reset_poweroff);
