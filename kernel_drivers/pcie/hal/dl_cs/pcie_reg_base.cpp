/* Mapping of the controller windows of every chip, and raw access by chip and by port. */
#include <linux/errno.h>
#include <linux/io.h>
#include <linux/module.h>
#include <linux/string.h>

#include "pcie_reg_base.h"
#include "zorv_log.h"

// Maps five register windows per chip with ioremap, derives block, core and port addresses inside
// them, and serves 32-bit reads and writes by chip or port id. A chip has one entry in g_pcie and
// one lock in g_pcie_reg_lock. pcie_apb_probe fills both and must succeed before the accessors
// run, because the NULL they test for means an id out of range, not an unmapped window. An access
// finds the controller from the id, adds block and offset to a stored base, and ends in readl or
// writel.
static struct pcie_ctrl g_pcie[MAX_CHIPS];
static spinlock_t g_pcie_reg_lock[MAX_CHIPS];

struct pcie_ctrl *get_pcie_by_chipid(u32 chip_id)
{
	// Both bounds matter: env_chips is how far the probe loop runs, MAX_CHIPS is the size of
	// g_pcie, and an index past either gives NULL.
	if (chip_id >= env_chips || chip_id >= MAX_CHIPS) {
		return NULL;
	}
	return &g_pcie[chip_id];
}

struct pcie_ctrl *get_pcie_by_portid(u32 port_id)
{
	// Port ids run on across the chips: with 20 ports per chip, port 43 belongs to chip 43 / 20 =
	// 2 and is port 43 % 20 = 3 in it. An id that is too large is caught by the chip check.
	return get_pcie_by_chipid(port_id / PORTS_PER_CHIP);
}

// There is no range check here, so the caller validates chip_id first, as
// zorv_pcie_shared_reg_update does through get_pcie_by_portid. The lock is usable once
// pcie_apb_probe has initialised it.
spinlock_t *get_pcie_reg_lock(u32 chip_id)
{
	return &g_pcie_reg_lock[chip_id];
}

u32 pcie_reg_rd(const u8 __iomem *addr)
{
	return readl(addr);
}

void pcie_reg_wr(u8 __iomem *addr, u32 val)
{
	writel(val, addr);
}

static u64 chip_phy(u32 chip_id, u64 phy)
{
	// The cast must come before the shift, since shifting a 32-bit value by 45 is undefined. Chip
	// 1's APB window starts at 0x200000000000 + 0x148200000 = 0x200148200000.
	return ((u64)chip_id << PCIE_CHIP_SHIFT) + phy;
}

int pcie_resource_ioremap(u32 chip_id)
{
	struct pcie_ctrl *pcie = get_pcie_by_chipid(chip_id);

	if (pcie == NULL) {
		PCIE_ERR("chip[%u] invalid\n", chip_id);
		return -EINVAL;
	}
	PCIE_INFO("pcie_probe apb = 0x%llx\n",
		  (unsigned long long)chip_phy(chip_id, PCIE_APB_PHY));
	pcie->apb_base = (u8 __iomem *)ioremap(chip_phy(chip_id, PCIE_APB_PHY),
					       PCIE_APB_SIZE);
	if (pcie->apb_base == NULL) {
		goto err_apb;
	}
	pcie->pcs_base = (u8 __iomem *)ioremap(chip_phy(chip_id, PCIE_PCS_PHY),
					       PCIE_PCS_SIZE);
	if (pcie->pcs_base == NULL) {
		goto err_pcs;
	}
	pcie->subctrl_base = (u8 __iomem *)ioremap(
		chip_phy(chip_id, PCIE_SUBCTRL_PHY), PCIE_SUBCTRL_SIZE);
	if (pcie->subctrl_base == NULL) {
		goto err_subctrl;
	}
	pcie->nvme_base = (u8 __iomem *)ioremap(
		chip_phy(chip_id, PCIE_NVME_PHY), PCIE_NVME_SIZE);
	if (pcie->nvme_base == NULL) {
		goto err_nvme;
	}
	pcie->virtio_base = (u8 __iomem *)ioremap(
		chip_phy(chip_id, PCIE_VIRTIO_PHY), PCIE_VIRTIO_SIZE);
	if (pcie->virtio_base == NULL) {
		goto err_virtio;
	}
	return 0;

// The labels fall through, undoing the mappings in reverse order. If the NVMe window fails,
// control enters at err_nvme and releases subctrl, PCS and APB, leaving their pointers NULL.
err_virtio:
	iounmap(pcie->nvme_base);
	pcie->nvme_base = NULL;
err_nvme:
	iounmap(pcie->subctrl_base);
	pcie->subctrl_base = NULL;
err_subctrl:
	iounmap(pcie->pcs_base);
	pcie->pcs_base = NULL;
err_pcs:
	iounmap(pcie->apb_base);
	pcie->apb_base = NULL;
err_apb:
	return -EFAULT;
}

// Pure address arithmetic on apb_base and pcs_base, so both must be mapped first. The results are
// not mappings of their own and need no iounmap.
static void pcie_derive_bases(struct pcie_ctrl *pcie)
{
	u32 core;
	u32 p;

	pcie->ap_iob_tx = pcie->apb_base + 0x0;
	pcie->ap_iob_rx_com = pcie->apb_base + 0x4000;
	pcie->ap_iob_rx_am = pcie->apb_base + 0x6000;
	pcie->ap_iob_rx_odr = pcie->apb_base + 0x6400;
	pcie->ap_mg = pcie->apb_base + 0x8000;
	pcie->ap_dma = pcie->apb_base + 0xC000;
	pcie->ap_int = pcie->apb_base + 0x10000;
	pcie->ap_qvi_axim = pcie->apb_base + 0x13000;
	pcie->pcie_global = pcie->apb_base + 0x20000;
	for (core = 0; core < PCIE_CORES; core++) {
		// Cores start one step into the window, after the shared blocks set above: core 0 at
		// 0x80000, core 2 at 0x180000.
		pcie->core_global[core] = pcie->apb_base + 0x80000 * (core + 1);
		pcie->pcs[core] = pcie->pcs_base + 0x10000 * core;
	}
	for (p = 0; p < PORTS_PER_CHIP; p++) {
		// Eight ports go to a core, 0x8000 apart. Port 9 is port 1 of core 1: 0x100000 + 0x4000 +
		// 0x8000 = 0x10C000 from apb_base. Port 19 ends up at 0x19C000, still inside the 0x200000
		// window.
		pcie->core_port[p] =
			pcie->core_global[p / 8] + 0x4000 + (p % 8) * 0x8000;
	}
}

int pcie_apb_probe(void)
{
	u32 chip;
	int ret;

	for (chip = 0; chip < env_chips; chip++) {
		ret = pcie_resource_ioremap(chip);
		if (ret != 0) {
			PCIE_ERR("chip[%u] apb init fail\n", chip);
			goto err_unmap;
		}
		pcie_derive_bases(&g_pcie[chip]);
		spin_lock_init(&g_pcie_reg_lock[chip]);
	}
	return 0;

err_unmap:
	// The failing chip has already undone its own mappings, so only the lower ones are released: a
	// failure at chip 2 exits chips 1 and 0. Testing before decrementing keeps the unsigned index
	// from wrapping.
	while (chip > 0) {
		chip--;
		pcie_apb_exit(chip);
	}
	return ret;
}

void pcie_apb_exit(u32 chip_id)
{
	struct pcie_ctrl *pcie = get_pcie_by_chipid(chip_id);

	if (pcie == NULL) {
		PCIE_ERR("chip[%u] invalid\n", chip_id);
		return;
	}
	// The derived block and port addresses point into these windows, so the whole entry is zeroed
	// afterwards and none of them outlives its mapping.
	iounmap(pcie->virtio_base);
	iounmap(pcie->nvme_base);
	iounmap(pcie->subctrl_base);
	iounmap(pcie->pcs_base);
	iounmap(pcie->apb_base);
	(void)memset(pcie, 0, sizeof(*pcie));
}

void pcie_apb_remove(void)
{
	u32 chip;

	for (chip = 0; chip < env_chips; chip++) {
		pcie_apb_exit(chip);
	}
}

// An invalid chip answers all ones, which a caller cannot tell from a register holding that value.
// The offset is added unchecked and must stay below PCIE_APB_SIZE.
u32 pcie_apb_read(u32 chip_id, u32 offset)
{
	struct pcie_ctrl *pcie = get_pcie_by_chipid(chip_id);

	if (pcie == NULL) {
		PCIE_ERR("param fail\n");
		return 0xFFFFFFFF;
	}
	return pcie_reg_rd(pcie->apb_base + offset);
}
EXPORT_SYMBOL(pcie_apb_read);

void pcie_apb_write(u32 chip_id, u32 offset, u32 val)
{
	struct pcie_ctrl *pcie = get_pcie_by_chipid(chip_id);

	if (pcie == NULL) {
		PCIE_ERR("param fail\n");
		return;
	}
	pcie_reg_wr(pcie->apb_base + offset, val);
}
EXPORT_SYMBOL(pcie_apb_write);

// Adds block and offset to the port's window, so PCIE_DL_BLOCK with offset 0x10 reads at 0x2010 in
// it. On failure *val is left untouched.
int zorv_pcie_core_port_reg_rd(u32 port_id, u32 block, u32 offset, u32 *val)
{
	struct pcie_ctrl *pcie = get_pcie_by_portid(port_id);

	if (pcie == NULL) {
		PCIE_ERR("get_pcie_by_portid failed\n");
		return -1;
	}
	*val = pcie_reg_rd(pcie->core_port[port_id % PORTS_PER_CHIP] + block +
			   offset);
	return 0;
}
EXPORT_SYMBOL(zorv_pcie_core_port_reg_rd);

int zorv_pcie_core_port_reg_wr(u32 port_id, u32 block, u32 offset, u32 val)
{
	struct pcie_ctrl *pcie = get_pcie_by_portid(port_id);

	if (pcie == NULL) {
		PCIE_ERR("get_pcie_by_portid failed\n");
		return -1;
	}
	pcie_reg_wr(pcie->core_port[port_id % PORTS_PER_CHIP] + block + offset,
		    val);
	return 0;
}
EXPORT_SYMBOL(zorv_pcie_core_port_reg_wr);

// func is passed down so that the log names the public accessor, while the text in what tells
// which block was being read.
u32 pcie_port_block_read(u32 port_id, u32 block, u32 offset, const char *func,
			 const char *what)
{
	u32 val = 0;

	if (zorv_pcie_core_port_reg_rd(port_id, block, offset, &val) != 0) {
		/* The line names the accessor that was called, not this helper. */
		zorvlog(ZORV_LOG_ERROR, PCIE_MODULE_NAME, func, __LINE__,
			"%s reg %x fail\n", what, offset);
		return 0xFFFFFFFF;
	}
	return val;
}

void pcie_port_block_write(u32 port_id, u32 block, u32 offset, u32 val,
			   const char *func, const char *what)
{
	if (zorv_pcie_core_port_reg_wr(port_id, block, offset, val) != 0) {
		zorvlog(ZORV_LOG_ERROR, PCIE_MODULE_NAME, func, __LINE__,
			"%s reg %x fail\n", what, offset);
	}
}

u32 pcie_mac_reg_read(u32 port_id, u32 offset)
{
	return pcie_port_block_read(port_id, PCIE_MAC_BLOCK, offset, __func__,
				    "read mac");
}

void pcie_mac_reg_write(u32 port_id, u32 offset, u32 val)
{
	pcie_port_block_write(port_id, PCIE_MAC_BLOCK, offset, val, __func__,
			      " write mac");
}

// Computes the address itself instead of calling zorv_pcie_core_port_reg_rd, so a bad port returns
// -1 without a log line.
int zorv_pcie_rp_cfg_rd(u32 port_id, u32 offset, u32 *val)
{
	struct pcie_ctrl *pcie = get_pcie_by_portid(port_id);

	if (pcie == NULL) {
		return -1;
	}
	*val = pcie_reg_rd(pcie->core_port[port_id % PORTS_PER_CHIP] +
			   PCIE_RP_BLOCK + offset);
	return 0;
}

int zorv_pcie_rp_cfg_wr(u32 port_id, u32 offset, u32 val)
{
	struct pcie_ctrl *pcie = get_pcie_by_portid(port_id);

	if (pcie == NULL) {
		return -1;
	}
	pcie_reg_wr(pcie->core_port[port_id % PORTS_PER_CHIP] + PCIE_RP_BLOCK +
			    offset,
		    val);
	return 0;
}

/* A failed read answers 0 here, where pcie_dl_reg_read answers all ones: the two stay apart. */
u32 pcie_rp_cfg_read(u32 port_id, u32 offset)
{
	u32 val = 0;

	if (zorv_pcie_rp_cfg_rd(port_id, offset, &val) != 0) {
		return 0;
	}
	return val;
}

void pcie_rp_cfg_write(u32 port_id, u32 offset, u32 val)
{
	(void)zorv_pcie_rp_cfg_wr(port_id, offset, val);
}

static u8 __iomem *pcs_base(struct pcie_ctrl *pcie, u32 port_id)
{
	// Selects the PCS block of the port's core with no per-port step: ports 16 to 19 of a chip all
	// get pcs[2], and the caller's offset must pick out the port or lane.
	return pcie->pcs[(port_id % PORTS_PER_CHIP) / 8];
}

static const struct pcie_raw_block pcs_block = {
	.lookup = get_pcie_by_portid,
	.base = pcs_base,
	.msg = "get_pcie_by_portid failed\n",
};

int zorv_pcie_pcs_reg_rd(u32 port_id, u32 offset, u32 *val)
{
	return pcie_raw_block_rd(&pcs_block, __func__, port_id, offset, val);
}

int zorv_pcie_pcs_reg_wr(u32 port_id, u32 offset, u32 val)
{
	return pcie_raw_block_wr(&pcs_block, __func__, port_id, offset, val);
}

u32 pcie_pcs_reg_read(u32 port_id, u32 offset)
{
	u32 val = 0;

	if (zorv_pcie_pcs_reg_rd(port_id, offset, &val) != 0) {
		PCIE_ERR("read pcs reg %x fail\n", offset);
		return 0xFFFFFFFF;
	}
	return val;
}

void pcie_pcs_reg_write(u32 port_id, u32 offset, u32 val)
{
	if (zorv_pcie_pcs_reg_wr(port_id, offset, val) != 0) {
		PCIE_ERR("write pcs reg %x fail\n", offset);
	}
}

// Common path of the raw block accessors: lookup turns the id into a controller, then base gets
// the same id to choose the start of the block. NULL means the lookup failed and has been logged.
static u8 __iomem *pcie_raw_block_addr(const struct pcie_raw_block *block,
				       const char *func, u32 id, u32 offset)
{
	struct pcie_ctrl *pcie = block->lookup(id);

	if (pcie == NULL) {
		/* The line names the accessor that was called, not this helper. */
		zorvlog(ZORV_LOG_ERROR, PCIE_MODULE_NAME, func, __LINE__, "%s",
			block->msg);
		return NULL;
	}
	return block->base(pcie, id) + offset;
}

int pcie_raw_block_rd(const struct pcie_raw_block *block, const char *func,
		      u32 id, u32 offset, u32 *val)
{
	u8 __iomem *addr = pcie_raw_block_addr(block, func, id, offset);

	if (addr == NULL) {
		return -1;
	}
	*val = pcie_reg_rd(addr);
	return 0;
}

int pcie_raw_block_wr(const struct pcie_raw_block *block, const char *func,
		      u32 id, u32 offset, u32 val)
{
	u8 __iomem *addr = pcie_raw_block_addr(block, func, id, offset);

	if (addr == NULL) {
		return -1;
	}
	pcie_reg_wr(addr, val);
	return 0;
}
