/* The controller windows of each chip and the raw register access through them. */
#ifndef PCIE_REG_BASE_H
#define PCIE_REG_BASE_H

#include <linux/spinlock.h>
#include <linux/types.h>

#include "pcie_port_record.h"

#define PCIE_CORES 3
#define PCIE_CHIP_SHIFT 45

#define PCIE_APB_PHY 0x148200000ULL
#define PCIE_APB_SIZE 0x200000
#define PCIE_PCS_PHY 0x1483C0000ULL
#define PCIE_PCS_SIZE 0x30000
#define PCIE_SUBCTRL_PHY 0x148070000ULL
#define PCIE_SUBCTRL_SIZE 0x1000
#define PCIE_NVME_PHY 0x148800000ULL
#define PCIE_NVME_SIZE 0x200000
#define PCIE_VIRTIO_PHY 0x148A00000ULL
#define PCIE_VIRTIO_SIZE 0x200000

/* Blocks of a port window. */
#define PCIE_TL_BLOCK 0x0
#define PCIE_RP_BLOCK 0x1000
#define PCIE_DL_BLOCK 0x2000
#define PCIE_MAC_BLOCK 0x3000

#define PCIE_PCS_LANE_BASE 0x1000
#define PCIE_PCS_LANE_STRIDE 0x80

struct pcie_ctrl {
	u8 __iomem *apb_base;
	u8 __iomem *ap_iob_tx;
	u8 __iomem *ap_iob_rx_com;
	u8 __iomem *ap_iob_rx_am;
	u8 __iomem *ap_iob_rx_odr;
	u8 __iomem *ap_mg;
	u8 __iomem *ap_dma;
	u8 __iomem *ap_int;
	u8 __iomem *ap_qvi_axim;
	u8 __iomem *pcie_global;
	u8 __iomem *subctrl_base;
	u8 __iomem *pcs_base;
	u8 __iomem *nvme_base;
	u8 __iomem *virtio_base;
	u8 __iomem *core_global[PCIE_CORES];
	u8 __iomem *pcs[PCIE_CORES];
	u8 __iomem *core_port[PORTS_PER_CHIP];
};

/* A block reached by chip or port id: how the controller of the id is found, where the block
 * starts in it, and what to log when the controller is not configured. */
struct pcie_raw_block {
	struct pcie_ctrl *(*lookup)(u32 id);
	u8 __iomem *(*base)(struct pcie_ctrl *pcie, u32 id);
	const char *msg;
};

#ifdef __cplusplus
extern "C" {
#endif
extern unsigned int env_chips;

struct pcie_ctrl *get_pcie_by_portid(u32 port_id);
struct pcie_ctrl *get_pcie_by_chipid(u32 chip_id);
spinlock_t *get_pcie_reg_lock(u32 chip_id);
int pcie_resource_ioremap(u32 chip_id);
int pcie_apb_probe(void);
void pcie_apb_exit(u32 chip_id);
void pcie_apb_remove(void);

/* One 32-bit access, ordered as readl/writel order it. */
u32 pcie_reg_rd(const u8 __iomem *addr);
void pcie_reg_wr(u8 __iomem *addr, u32 val);

/* One access at the block's base + offset, or -1 when the id has no configured controller; func
 * is the caller, whom the failure's log line names. */
int pcie_raw_block_rd(const struct pcie_raw_block *block, const char *func,
		      u32 id, u32 offset, u32 *val);
int pcie_raw_block_wr(const struct pcie_raw_block *block, const char *func,
		      u32 id, u32 offset, u32 val);

u32 pcie_apb_read(u32 chip_id, u32 offset);
void pcie_apb_write(u32 chip_id, u32 offset, u32 val);
int zorv_pcie_core_port_reg_rd(u32 port_id, u32 block, u32 offset, u32 *val);
int zorv_pcie_core_port_reg_wr(u32 port_id, u32 block, u32 offset, u32 val);
/* The MAC, TL and DL blocks of a port, each read and written in the shape that field and fill-back
 * tables call: 0, or -1 (logged) when the port has no configured controller. */
static inline int pcie_mac_block_rd(u32 port_id, u32 offset, u32 *val)
{
	return zorv_pcie_core_port_reg_rd(port_id, PCIE_MAC_BLOCK, offset, val);
}
static inline int pcie_mac_block_wr(u32 port_id, u32 offset, u32 val)
{
	return zorv_pcie_core_port_reg_wr(port_id, PCIE_MAC_BLOCK, offset, val);
}
static inline int pcie_tl_block_rd(u32 port_id, u32 offset, u32 *val)
{
	return zorv_pcie_core_port_reg_rd(port_id, PCIE_TL_BLOCK, offset, val);
}
static inline int pcie_tl_block_wr(u32 port_id, u32 offset, u32 val)
{
	return zorv_pcie_core_port_reg_wr(port_id, PCIE_TL_BLOCK, offset, val);
}
static inline int pcie_dl_block_rd(u32 port_id, u32 offset, u32 *val)
{
	return zorv_pcie_core_port_reg_rd(port_id, PCIE_DL_BLOCK, offset, val);
}
static inline int pcie_dl_block_wr(u32 port_id, u32 offset, u32 val)
{
	return zorv_pcie_core_port_reg_wr(port_id, PCIE_DL_BLOCK, offset, val);
}
/* One access of a port's block; when the port has no configured controller, "WHAT reg OFFSET
 * fail" is logged as func's and a read answers all ones. */
u32 pcie_port_block_read(u32 port_id, u32 block, u32 offset, const char *func,
			 const char *what);
void pcie_port_block_write(u32 port_id, u32 block, u32 offset, u32 val,
			   const char *func, const char *what);
u32 pcie_mac_reg_read(u32 port_id, u32 offset);
void pcie_mac_reg_write(u32 port_id, u32 offset, u32 val);
int zorv_pcie_rp_cfg_rd(u32 port_id, u32 offset, u32 *val);
int zorv_pcie_rp_cfg_wr(u32 port_id, u32 offset, u32 val);
u32 pcie_rp_cfg_read(u32 port_id, u32 offset);
void pcie_rp_cfg_write(u32 port_id, u32 offset, u32 val);
int zorv_pcie_pcs_reg_rd(u32 port_id, u32 offset, u32 *val);
int zorv_pcie_pcs_reg_wr(u32 port_id, u32 offset, u32 val);
u32 pcie_pcs_reg_read(u32 port_id, u32 offset);
void pcie_pcs_reg_write(u32 port_id, u32 offset, u32 val);
#ifdef __cplusplus
}
#endif

#endif
