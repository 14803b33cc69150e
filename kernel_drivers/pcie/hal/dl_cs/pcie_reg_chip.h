/* Raw access to the TL and DL blocks of a port and to the blocks a chip or a core shares. */
#ifndef PCIE_REG_CHIP_H
#define PCIE_REG_CHIP_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif
/* Declares the raw 32-bit accessors for TL, DL and the shared blocks. The ones returning int give
   0 or -1 and pass a read value through val; pcie_tl_reg_read and pcie_dl_reg_read return the
   value itself, with all ones on failure. */
u32 pcie_tl_reg_read(u32 port_id, u32 offset);
void pcie_tl_reg_write(u32 port_id, u32 offset, u32 val);
u32 pcie_dl_reg_read(u32 port_id, u32 offset);
void pcie_dl_reg_write(u32 port_id, u32 offset, u32 val);
int zorv_pcie_dl_reg_read(u32 port_id, u32 offset, u32 *val);
int zorv_pcie_dl_reg_write(u32 port_id, u32 offset, u32 val);
/* The AP accessors take a chip id, while the global, core global and subctrl ones take a port id;
   both are u32, so the compiler will not catch a mix-up. */
int zorv_pcie_ap_iob_tx_reg_rd(u32 chip_id, u32 offset, u32 *val);
int zorv_pcie_ap_iob_tx_reg_wr(u32 chip_id, u32 offset, u32 val);
int zorv_pcie_ap_iob_rx_odr_reg_rd(u32 chip_id, u32 offset, u32 *val);
int zorv_pcie_ap_iob_rx_odr_reg_wr(u32 chip_id, u32 offset, u32 val);
int zorv_pcie_ap_mg_reg_rd(u32 chip_id, u32 offset, u32 *val);
int zorv_pcie_ap_mg_reg_wr(u32 chip_id, u32 offset, u32 val);
int zorv_pcie_global_reg_rd(u32 port_id, u32 offset, u32 *val);
int zorv_pcie_global_reg_wr(u32 port_id, u32 offset, u32 val);
int zorv_pcie_core_global_reg_rd(u32 port_id, u32 offset, u32 *val);
int zorv_pcie_core_global_reg_wr(u32 port_id, u32 offset, u32 val);
int zorv_pcie_subctrl_reg_wr(u32 port_id, u32 offset, u32 val);
void zorv_pcie_dbg_subctrl_reg_wr(u32 port_id, u32 offset, u32 val);
#ifdef __cplusplus
}
#endif

#endif
