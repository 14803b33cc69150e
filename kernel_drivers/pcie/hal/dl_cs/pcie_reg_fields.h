/* Field accessors of the controller blocks: the table's rows, and the few with their own shape. */
#ifndef PCIE_REG_FIELDS_H
#define PCIE_REG_FIELDS_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif
#define PCIE_FIELD_DECL_GET(name) int name(u32 id, u32 *val);
#define PCIE_FIELD_DECL_SET(name) int name(u32 id, u32 val);
#define PCIE_FIELD_DECL_LSET(name) int name(u32 port_id, u32 lane, u32 val);
#define PCIE_FIELD(kind, name, block, offset, hi, lo, exported) \
	PCIE_FIELD_DECL_##kind(name)
#include "pcie_reg_field_table.h"
#undef PCIE_FIELD

/* PCS 0x394: the 3-bit link mode of the port's position, at 4 x (port in chip mod 8). */
int zorv_pcie_set_pcs_port_link_mode(u32 port_id, u32 mode);
/* 1 when the port's outbound slave is idle, 0 when not, -1 when the read fails. */
int zorv_pcie_get_iob_tx_slv_port_status(u32 port_id);
/* The port's 3-bit order-idle field (7 = inbound idle), or -1. */
int zorv_pcie_get_cfg_dfx_odr_port_idle_status(u32 port_id);
/* Bits of registers the 20 ports of a chip share: changed under the chip lock. */
int zorv_pcie_set_iob_tx_cfg_reset_en(u32 port_id);
int zorv_pcie_set_iob_tx_cfg_reset_dis(u32 port_id);
int zorv_pcie_set_iob_tx_force_idle(u32 port_id, u32 on);
int zorv_pcie_set_global_port_en(u32 port_id, u32 on);
/* One read-modify-write of a register shared by the ports of a chip or core, under the chip lock of
 * port_id: the bits in clear go, those in set come. id is what rd and wr take (port or chip id). */
typedef int (*pcie_shared_rd_fn)(u32 id, u32 offset, u32 *val);
typedef int (*pcie_shared_wr_fn)(u32 id, u32 offset, u32 val);
int zorv_pcie_shared_reg_update(u32 port_id, pcie_shared_rd_fn rd,
				pcie_shared_wr_fn wr, u32 id, u32 offset,
				u32 clear, u32 set);
/* AP MG 0x40 + 8 x index of a chip (the index is not checked). */
int zorv_pcie_get_pcie_ce_cnt_cfg(u32 chip_id, u32 index, u32 *val);
#ifdef __cplusplus
}
#endif

#endif
