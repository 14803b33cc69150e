/* Raw access to the TL and DL blocks and to the chip- and core-shared blocks. */
#include <linux/module.h>

#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "zorv_log.h"

// Gives the TL and DL blocks of a port, and the blocks shared by a chip or core, their own read
// and write functions. TL and DL go through the port window helpers. The shared blocks are each
// described by a constant pcie_raw_block, whose lookup and base callbacks pcie_raw_block_rd and
// pcie_raw_block_wr use to form the address. Those descriptors decide whether the id an accessor
// takes is a chip id or a port id. No lock is taken here, so a caller that reads, changes and
// writes back a shared register must hold one.
u32 pcie_tl_reg_read(u32 port_id, u32 offset)
{
	return pcie_port_block_read(port_id, PCIE_TL_BLOCK, offset, __func__,
				    "read tl");
}

void pcie_tl_reg_write(u32 port_id, u32 offset, u32 val)
{
	pcie_port_block_write(port_id, PCIE_TL_BLOCK, offset, val, __func__,
			      "write tl");
}

// The port accessor below logs a bad port as well, so one failed DL access leaves two log lines:
// the lookup failure, then the register offset.
int zorv_pcie_dl_reg_read(u32 port_id, u32 offset, u32 *val)
{
	if (zorv_pcie_core_port_reg_rd(port_id, PCIE_DL_BLOCK, offset, val) !=
	    0) {
		PCIE_ERR("read dl reg %x fail\n", offset);
		return -1;
	}
	return 0;
}

int zorv_pcie_dl_reg_write(u32 port_id, u32 offset, u32 val)
{
	if (zorv_pcie_core_port_reg_wr(port_id, PCIE_DL_BLOCK, offset, val) !=
	    0) {
		PCIE_ERR("write dl reg %x fail\n", offset);
		return -1;
	}
	return 0;
}

// All ones stands for a failed read. Callers that must tell this from real data use
// zorv_pcie_dl_reg_read and its return code.
u32 pcie_dl_reg_read(u32 port_id, u32 offset)
{
	u32 val = 0;

	if (zorv_pcie_dl_reg_read(port_id, offset, &val) != 0) {
		return 0xFFFFFFFF;
	}
	return val;
}

void pcie_dl_reg_write(u32 port_id, u32 offset, u32 val)
{
	(void)zorv_pcie_dl_reg_write(port_id, offset, val);
}

/* Where each block starts in its controller. */
static u8 __iomem *ap_iob_tx_base(struct pcie_ctrl *pcie, u32 chip_id)
{
	(void)chip_id;
	return pcie->ap_iob_tx;
}

static u8 __iomem *ap_iob_rx_odr_base(struct pcie_ctrl *pcie, u32 chip_id)
{
	(void)chip_id;
	return pcie->ap_iob_rx_odr;
}

static u8 __iomem *ap_mg_base(struct pcie_ctrl *pcie, u32 chip_id)
{
	(void)chip_id;
	return pcie->ap_mg;
}

// One global block serves the whole chip; the port id has done its work once lookup has found the
// controller.
static u8 __iomem *global_base(struct pcie_ctrl *pcie, u32 port_id)
{
	(void)port_id;
	return pcie->pcie_global;
}

static u8 __iomem *core_global_base(struct pcie_ctrl *pcie, u32 port_id)
{
	// Ports of one core share this block: port 33 is port 13 of chip 1, and 13 / 8 gives core 1.
	return pcie->core_global[(port_id % PORTS_PER_CHIP) / 8];
}

/* The AP blocks are a chip's, reached by chip id; the global ones by the id of any port. */
static const struct pcie_raw_block ap_iob_tx_block = {
	.lookup = get_pcie_by_chipid,
	.base = ap_iob_tx_base,
	.msg = "iob_tx get_pcie_by_portid failed\n",
};

static const struct pcie_raw_block ap_iob_rx_odr_block = {
	.lookup = get_pcie_by_chipid,
	.base = ap_iob_rx_odr_base,
	.msg = "get_pcie_by_portid failed\n",
};

static const struct pcie_raw_block ap_mg_block = {
	.lookup = get_pcie_by_chipid,
	.base = ap_mg_base,
	.msg = "get_pcie_by_portid failed\n",
};

// Looked up by port id, so a caller with only a chip id must pass a port of that chip, such as
// chip_id * PORTS_PER_CHIP.
static const struct pcie_raw_block global_block = {
	.lookup = get_pcie_by_portid,
	.base = global_base,
	.msg = "pcie_global get_pcie_by_portid failed\n",
};

static const struct pcie_raw_block core_global_block = {
	.lookup = get_pcie_by_portid,
	.base = core_global_base,
	.msg = "core_global get_pcie_by_portid failed\n",
};

// Takes a chip id. Passing a port id would reach another chip or fail the lookup: port 1 would be
// taken as chip 1.
int zorv_pcie_ap_iob_tx_reg_rd(u32 chip_id, u32 offset, u32 *val)
{
	return pcie_raw_block_rd(&ap_iob_tx_block, __func__, chip_id, offset,
				 val);
}

int zorv_pcie_ap_iob_tx_reg_wr(u32 chip_id, u32 offset, u32 val)
{
	return pcie_raw_block_wr(&ap_iob_tx_block, __func__, chip_id, offset,
				 val);
}

int zorv_pcie_ap_iob_rx_odr_reg_rd(u32 chip_id, u32 offset, u32 *val)
{
	return pcie_raw_block_rd(&ap_iob_rx_odr_block, __func__, chip_id,
				 offset, val);
}

int zorv_pcie_ap_iob_rx_odr_reg_wr(u32 chip_id, u32 offset, u32 val)
{
	return pcie_raw_block_wr(&ap_iob_rx_odr_block, __func__, chip_id,
				 offset, val);
}

int zorv_pcie_ap_mg_reg_rd(u32 chip_id, u32 offset, u32 *val)
{
	return pcie_raw_block_rd(&ap_mg_block, __func__, chip_id, offset, val);
}

int zorv_pcie_ap_mg_reg_wr(u32 chip_id, u32 offset, u32 val)
{
	return pcie_raw_block_wr(&ap_mg_block, __func__, chip_id, offset, val);
}

int zorv_pcie_global_reg_rd(u32 port_id, u32 offset, u32 *val)
{
	return pcie_raw_block_rd(&global_block, __func__, port_id, offset, val);
}

int zorv_pcie_global_reg_wr(u32 port_id, u32 offset, u32 val)
{
	return pcie_raw_block_wr(&global_block, __func__, port_id, offset, val);
}

int zorv_pcie_core_global_reg_rd(u32 port_id, u32 offset, u32 *val)
{
	return pcie_raw_block_rd(&core_global_block, __func__, port_id, offset,
				 val);
}

int zorv_pcie_core_global_reg_wr(u32 port_id, u32 offset, u32 val)
{
	return pcie_raw_block_wr(&core_global_block, __func__, port_id, offset,
				 val);
}

// The port id only selects the chip, because the subctrl window is not divided by port. A write
// therefore replaces the whole register for the chip.
int zorv_pcie_subctrl_reg_wr(u32 port_id, u32 offset, u32 val)
{
	struct pcie_ctrl *pcie = get_pcie_by_portid(port_id);

	if (pcie == NULL) {
		PCIE_ERR("get_pcie_by_portid failed\n");
		return -1;
	}
	pcie_reg_wr(pcie->subctrl_base + offset, val);
	return 0;
}

// Turns the return code into a log line for callers that cannot use it.
void zorv_pcie_dbg_subctrl_reg_wr(u32 port_id, u32 offset, u32 val)
{
	if (zorv_pcie_subctrl_reg_wr(port_id, offset, val) != 0) {
		PCIE_ERR("zorv_pcie_dbg_subctrl_reg_wr failed\n");
	}
}
