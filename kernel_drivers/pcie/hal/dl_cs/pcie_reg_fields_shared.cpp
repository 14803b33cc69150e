/* The field accessors with their own shape: per-port bits of chip-shared registers (under the
 * chip lock), per-port fields at a port-dependent position, and the error-counter table. */
#include <linux/module.h>
#include <linux/spinlock.h>

#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"

// Holds the accessors whose bit position or register depends on the port, which a fixed table row
// cannot express. Getters shift the port's bits down and return them, or -1. Setters of
// chip-shared bits go through shared_port_bit to zorv_pcie_shared_reg_update, which does the read
// and write under the chip's lock so that two ports cannot undo each other's change.
#define IOB_TX_FORCE_IDLE 0x8F4
#define IOB_TX_CFG_RESET 0x904
#define IOB_TX_SLV_PORT_STATUS 0x220C
#define GLOBAL_AP_PORT_EN 0x48
#define PCS_PORT_LINK_MODE 0x394
#define AP_MG_CE_CNT_CFG 0x40

static u32 port_in_chip(u32 port_id)
{
	return port_id % PORTS_PER_CHIP;
}

int zorv_pcie_set_pcs_port_link_mode(u32 port_id, u32 mode)
{
	// Each port of a core has a 4-bit slot, of which 3 bits are written: port 10 is at position 2,
	// so its mode goes to bits 10 to 8.
	u32 shift = 4 * (port_in_chip(port_id) % 8);
	u32 old = 0;

	if (zorv_pcie_pcs_reg_rd(port_id, PCS_PORT_LINK_MODE, &old) != 0) {
		return -1;
	}
	return zorv_pcie_pcs_reg_wr(port_id, PCS_PORT_LINK_MODE,
				    ((mode & 7) << shift) |
					    (old & ~(7U << shift)));
}

int zorv_pcie_get_iob_tx_slv_port_status(u32 port_id)
{
	u32 val = 0;

	if (zorv_pcie_ap_iob_tx_reg_rd(port_id / PORTS_PER_CHIP,
				       IOB_TX_SLV_PORT_STATUS, &val) != 0) {
		return -1;
	}
	// One bit per port of the chip: port 23 reads chip 1 and tests bit 3.
	return (int)((val >> port_in_chip(port_id)) & 1);
}

int zorv_pcie_get_cfg_dfx_odr_port_idle_status(u32 port_id)
{
	// One register per core, indexed by p / 8. Port 17 reads 0x9A0 and takes bits 6 to 4.
	static const u32 core_reg[PCIE_CORES] = { 0x1A0, 0x5A0, 0x9A0 };
	u32 p = port_in_chip(port_id);
	u32 val = 0;

	if (zorv_pcie_ap_iob_rx_odr_reg_rd(port_id / PORTS_PER_CHIP,
					   core_reg[p / 8], &val) != 0) {
		return -1;
	}
	return (int)((val >> (4 * (p % 8))) & 7);
}

int zorv_pcie_shared_reg_update(u32 port_id, pcie_shared_rd_fn rd,
				pcie_shared_wr_fn wr, u32 id, u32 offset,
				u32 clear, u32 set)
{
	spinlock_t *lock;
	unsigned long flags;
	u32 val = 0;
	int ret;

	// The id must be proven valid before the lock is fetched, since get_pcie_reg_lock indexes its
	// array unchecked.
	if (get_pcie_by_portid(port_id) == NULL) {
		(void)rd(id, offset,
			 &val); /* logs the raw accessor's message */
		return -1;
	}
	lock = get_pcie_reg_lock(port_id / PORTS_PER_CHIP);
	// rd and wr run with interrupts off and the spinlock held, so they must not sleep. The lock is
	// chosen by port_id, whatever kind of id the callbacks take.
	spin_lock_irqsave(lock, flags);
	ret = rd(id, offset, &val);
	if (ret == 0) {
		(void)wr(id, offset, (val & ~clear) | set);
	}
	spin_unlock_irqrestore(lock, flags);
	return ret == 0 ? 0 : -1;
}

/* Sets or clears the port's bit of a register the chip's 20 ports share. */
static int shared_port_bit(pcie_shared_rd_fn rd, pcie_shared_wr_fn wr, u32 id,
			   u32 port_id, u32 offset, u32 on)
{
	u32 bit = 1U << port_in_chip(port_id);

	// The bit is cleared in both cases and set again only when on is non-zero. For port 22 the
	// mask is 4: set is 4 for on, 0 for off.
	return zorv_pcie_shared_reg_update(port_id, rd, wr, id, offset, bit,
					   on != 0 ? bit : 0);
}

int zorv_pcie_set_iob_tx_cfg_reset_en(u32 port_id)
{
	return shared_port_bit(zorv_pcie_ap_iob_tx_reg_rd,
			       zorv_pcie_ap_iob_tx_reg_wr,
			       port_id / PORTS_PER_CHIP, port_id,
			       IOB_TX_CFG_RESET, 1);
}

int zorv_pcie_set_iob_tx_cfg_reset_dis(u32 port_id)
{
	return shared_port_bit(zorv_pcie_ap_iob_tx_reg_rd,
			       zorv_pcie_ap_iob_tx_reg_wr,
			       port_id / PORTS_PER_CHIP, port_id,
			       IOB_TX_CFG_RESET, 0);
}

int zorv_pcie_set_iob_tx_force_idle(u32 port_id, u32 on)
{
	return shared_port_bit(zorv_pcie_ap_iob_tx_reg_rd,
			       zorv_pcie_ap_iob_tx_reg_wr,
			       port_id / PORTS_PER_CHIP, port_id,
			       IOB_TX_FORCE_IDLE, on);
}

int zorv_pcie_set_global_port_en(u32 port_id, u32 on)
{
	// The global accessors take a port id, so port_id is passed both as their id and as the source
	// of the bit.
	return shared_port_bit(zorv_pcie_global_reg_rd, zorv_pcie_global_reg_wr,
			       port_id, port_id, GLOBAL_AP_PORT_EN, on);
}

int zorv_pcie_get_pcie_ce_cnt_cfg(u32 chip_id, u32 index, u32 *val)
{
	// Entries are 8 bytes apart: index 3 reads 0x40 + 24 = 0x58.
	return zorv_pcie_ap_mg_reg_rd(chip_id, AP_MG_CE_CNT_CFG + 8 * index,
				      val);
}
EXPORT_SYMBOL(zorv_pcie_get_pcie_ce_cnt_cfg);
