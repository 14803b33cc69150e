/* Loopback of a root port at the MAC, the PCS or the SerDes, and the P0 power-state mode. */
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_dfx.h"
#include "pcie_lane_map.h"
#include "pcie_reg_base.h"
#include "pcie_reg_fields.h"
#include "pcie_serdes_lane.h"
#include "safemem.h"
#include "zorv_log.h"

// Switches a root port into or out of loopback at the layer its mode number selects.
// pcie_loopback_set checks port and mode and then calls one worker: the MAC one changes a lane
// mask shared by the core's ports and waits for the link state, while the PCS and SerDes ones go
// lane by lane. The workers first turn the port id into a lane range or into macro rows, and stop
// with that lookup's error before writing anything.
#define CORE_LOCAL_LOOPBACK_MODE 0x14
// The state the trace table calls ltssm_loopback_active.
#define LTSSM_LOOPBACK_ACTIVE 0x39
#define LOOPBACK_CHECK_DONE 2
// With a sleep of at least 1 ms after each try, the wait lasts one second or more before it gives
// up.
#define LOOPBACK_WAIT_TRIES 1000
#define PCIE_LANES_PER_CORE 16

/* Adds (enable) or removes the port's lanes in the core's loopback lane mask in one hold of the
 * chip lock, as the ports of the core share the mask. The new value is logged before anything is
 * written; entering loopback starts from a zero data error count. */
static void loopback_mask_update(u32 port_id, u32 mask, u32 enable, u32 first,
				 u32 lanes)
{
	spinlock_t *lock = NULL;
	unsigned long flags = 0;
	u32 cur = 0;
	u32 now;
	int ret;

	// The lock belongs to the chip, not the port. lock stays NULL when it was not taken, which is
	// what the unlock at the end tests.
	if (get_pcie_by_portid(port_id) != NULL) {
		lock = get_pcie_reg_lock(port_id / PORTS_PER_CHIP);
		spin_lock_irqsave(lock, flags);
	}
	// The write below depends on this status: after a failed read cur says nothing about the other
	// ports, and writing it back could drop their lanes.
	ret = zorv_pcie_get_local_loopback_mode(port_id, &cur);
	// For a port on lanes 4 to 7 the mask is 0xF0: with 0x0F set by a neighbour, enabling gives
	// 0xFF and disabling gives 0x0F again.
	now = enable != 0 ? (cur | mask) : (cur & ~mask);
	PCIE_DEBUG("port %u lp cfg mac value 0x%x lane %u num %u\n", port_id,
		   now, first, lanes);
	if (enable != 0) {
		(void)zorv_pcie_set_loop_back_link_data_err_cnt(port_id, 0);
	}
	if (ret == 0) {
		(void)zorv_pcie_set_local_loopback_mode(port_id, now);
	}
	if (lock != NULL) {
		spin_unlock_irqrestore(lock, flags);
	}
}

// Puts the lanes in the mask, requests loopback and then polls. A time-out gives -EBUSY and leaves
// the mask bits and the request set; a call with enable 0 clears both.
static int zorv_mac_loopback_set_enable(u32 port_id, u32 mask, u32 first,
					u32 lanes)
{
	u32 state = 0;
	u32 check = 0;
	u32 cnt = 0;
	u32 i;

	loopback_mask_update(port_id, mask, 1, first, lanes);
	(void)zorv_pcie_set_reg_enter_loopback(port_id, 1);
	for (i = 0; i < LOOPBACK_WAIT_TRIES; i++) {
		(void)zorv_pcie_get_info_mac_ltssm_st(port_id, &state);
		(void)zorv_pcie_get_loopback_master_check_st(port_id, &check);
		// Both must hold in the same pass: the link has reached the loopback state and the master
		// check has finished.
		if (state == LTSSM_LOOPBACK_ACTIVE &&
		    check == LOOPBACK_CHECK_DONE) {
			return 0;
		}
		// This sleeps, so enabling MAC loopback needs a context that may sleep.
		msleep(1);
	}
	(void)zorv_pcie_get_loop_back_link_data_err_cnt(port_id, &cnt);
	PCIE_ERR("[ERR]port %u,err_stat 0x%x 0x%x err_cnt %u\n", port_id, state,
		 check, cnt);
	return -EBUSY;
}

int zorv_mac_loopback_set(u32 port_id, u32 enable)
{
	u32 lanes = 0;
	u32 first = pcie_port_first_lane(port_id);
	u32 mask;
	u32 cnt = 0;
	int ret;

	ret = zorv_portid_to_lane(port_id, &lanes);
	if (ret != 0) {
		return ret;
	}
	// Four lanes from lane 8 give 0xF << 8, or 0xF00. A count of 32 is handled apart because
	// shifting a 32-bit value by 32 is undefined.
	mask = (lanes >= 32 ? 0xFFFFFFFFU : ((1U << lanes) - 1)) << first;
	PCIE_DEBUG("Port is %u start lane%u, lanenum %u\r\n", port_id, first,
		   lanes);
	if (enable != 0) {
		return zorv_mac_loopback_set_enable(port_id, mask, first,
						    lanes);
	}
	(void)zorv_pcie_get_loop_back_link_data_err_cnt(port_id, &cnt);
	// The errors counted during the loopback are reported before it is left, and do not make
	// leaving it fail. The next enable sets the count back to zero.
	if (cnt != 0) {
		PCIE_WARN("[WARN]loopback data err, value %u\n", cnt);
	}
	loopback_mask_update(port_id, mask, 0, first, lanes);
	(void)zorv_pcie_set_reg_enter_loopback(port_id, 0);
	return 0;
}

// The pcie_loop_mode number is itself the value handed to the register setter, so renumbering
// modes 2 to 5 would change what is programmed. Disabling writes 0.
int zorv_pcs_loopback_set(u32 port_id, u32 mode, u32 enable)
{
	u32 lanes = 0;
	u32 first = pcie_port_first_lane(port_id);
	u32 lane;
	int ret;

	ret = zorv_portid_to_lane(port_id, &lanes);
	if (ret != 0) {
		return ret;
	}
	PCIE_DEBUG("Port is %u start lane%u, lanenum %u\n", port_id, first,
		   lanes);
	for (lane = first; lane < first + lanes; lane++) {
		(void)zorv_pcie_set_pcs_cfg_loopback_mode(
			port_id, lane, enable != 0 ? mode : 0);
	}
	return 0;
}

/* Every lane is tried; the first failing status is the result. The rows are three at most: an x16
 * port fills them all and has no end row. */
int zorv_pcie_serdes_parallel_external_loopback(u32 port_id, u32 enable)
{
	struct pcie_macro_lane_s rows[PCIE_LANE_GROUPS];
	u32 type = enable != 0 ? PCIE_SERDES_LOOPBACK_PARALLEL_RX_TO_TX :
				 PCIE_SERDES_LOOPBACK_OFF;
	u32 chip = port_id / PORTS_PER_CHIP;
	u32 result = 0;
	u32 phy;
	u32 ret;
	u32 r;
	u32 i;
	int err;

	// Zeroed rows mark the end of the list: the loop below stops at the first row whose macro is
	// 0.
	err = memset_s(rows, sizeof(rows), 0, sizeof(rows));
	if (err != 0) {
		PCIE_ERR("memset_s failed %d!!\n", err);
		return err;
	}
	err = zorv_pcie_get_macro_from_port_id(port_id, rows);
	if (err != 0) {
		return err;
	}
	// The index is tested first, so a full table is not read past its end.
	for (r = 0; r < PCIE_LANE_GROUPS && rows[r].macro != 0; r++) {
		for (i = 0; i < rows[r].lane_num; i++) {
			phy = 0;
			// A row names lanes within a macro, while the loopback call wants the phy number, so
			// each lane is translated first. A row with start lane 4 and 4 lanes covers 4 to 7.
			ret = chip_serdes_get_ds_2_phy(chip, rows[r].macro,
						       rows[r].start_lane + i,
						       &phy);
			if (ret == 0) {
				ret = chip_serdes_set_loopback(chip, phy, type);
			}
			if (ret != 0 && result == 0) {
				result = ret;
			}
		}
	}
	return (int)result;
}

int pcie_tavix_p0_auto_mode_set(u32 port_id, u32 lanes, u32 enable)
{
	u32 first = pcie_port_first_lane(port_id);
	u32 lane;

	if (port_id >= MAX_PORTS) {
		PCIE_ERR("port_id is over MAX_PORTS(0x%x)\n", MAX_PORTS);
		return -EINVAL;
	}
	// The range must end within the core: first lane 8 with 8 lanes reaches 16 and passes, 12 with
	// 8 reaches 20 and is refused.
	if (first + lanes > PCIE_LANES_PER_CORE) {
		PCIE_ERR("param is invalid\n");
		return -EINVAL;
	}
	for (lane = first; lane < first + lanes; lane++) {
		(void)zorv_pcie_set_cfg_powerstate_en(port_id, lane, enable);
	}
	return 0;
}

/* Modes 7 and 8 only switch the P0 power-state mode of the port's PCS lanes. */
static int zorvpcie_serdes_serial_para(u32 port_id, u32 enable)
{
	u32 lanes = 0;
	int ret;

	ret = zorv_portid_to_lane(port_id, &lanes);
	if (ret != 0) {
		return ret;
	}
	(void)pcie_tavix_p0_auto_mode_set(port_id, lanes, enable);
	return 0;
}

int pcie_loopback_set(u32 port_id, u32 mode, u32 enable,
		      struct print_info *info)
{
	(void)info;
	// The limit follows the number of chips present, not the largest number supported: with 20
	// ports to a chip, two chips allow ids 0 to 39.
	if (port_id >= env_chips * PORTS_PER_CHIP) {
		PCIE_ERR("Port_id is %u over maxport %u,\n", port_id,
			 env_chips * PORTS_PER_CHIP);
		return -EINVAL;
	}
	if (mode >= PCI_LOOP_MAX) {
		PCIE_ERR("mode is %u over PCI_LOOP_MAX %u,\n", mode,
			 PCI_LOOP_MAX);
		return -EINVAL;
	}
	switch (mode) {
	// The two MAC modes share one path, and the mode number is not passed on.
	case PCI_MAC_IN_PIPE_LOOP:
	case PCI_MAC_IN_REMOTE_LOOP:
		return zorv_mac_loopback_set(port_id, enable);
	case PCI_PCS_IN_ENCODE_LOOP:
	case PCI_PCS_EXT_BUF_LOOP:
	case PCI_PCS_IN_PIPE_LOOP:
	case PCI_PCS_EXT_PIPE_LOOP:
		return zorv_pcs_loopback_set(port_id, mode, enable);
	case PCI_SERDES_PAR_EXT_LOOP:
		return zorv_pcie_serdes_parallel_external_loopback(port_id,
								   enable);
	case PCI_SERDES_SER_IN_LOOP:
	case PCI_SERDES_PAR_IN_LOOP:
		return zorvpcie_serdes_serial_para(port_id, enable);
	// PCI_SERDES_SER_EXT_LOOP passes the range check above but has no worker, so it is refused
	// here.
	default:
		return -EINVAL;
	}
}
EXPORT_SYMBOL(pcie_loopback_set);
