/* Controller reset and de-reset of a root port, and the steps they are made of. */
#ifndef PCIE_CTRL_RESET_H
#define PCIE_CTRL_RESET_H

#include <linux/types.h>

#define PCIE_RESET_MODE_RESET 0
#define PCIE_RESET_MODE_POWEROFF 1

/* PCS lane register operations of the default table. */
enum op_tpye {
	OP_END = 0,
	OP_WR = 1,
	OP_RO = 2,
	OP_WC = 3,
};

struct pcs_lane_cfg {
	u32 offset;
	u32 val;
	u32 op_type;
};

#ifdef __cplusplus
extern "C" {
#endif
extern const struct pcs_lane_cfg g_pcs_lane_cfg_default[];

/* Bits of a core-global register of the port's core, under the chip lock. */
int pcie_core_global_update(u32 port_id, u32 offset, u32 clear, u32 set);
int pcie_rp_port_controller_reset(u32 port_id, u32 mode);
int pcie_port_controller_dereset(u32 port_id, u32 code);

int pcie_port_int_mask(u32 port_id);
int pcie_set_port_en_enable(u32 port_id, u32 on);
int pcie_set_port_valid(u32 port_id, u32 on);
int pcie_wait_inbound_idle(u32 port_id, u32 mode);
int pcie_wait_outbound_idle(u32 port_id, u32 mode);
int pcie_iob_tx_cfg_reset(u32 port_id, u32 on);
int pcie_port_logic_reset(u32 port_id);
int pcie_port_logic_dereset(u32 port_id);
int pcie_port_sticky_reset(u32 port_id);
int pcie_port_sticky_dereset(u32 port_id);
int pcie_pcs_lane_reset(u32 port_id, u32 lanes);
int pcie_pcs_lane_dereset(u32 port_id, u32 lanes);
int pcie_pcs_init(u32 port_id, u32 code);
int pcie_lane_cfg_set_default(u32 port_id, u32 lanes);
int pcie_pcs_eios_enable(u32 port_id, u32 lanes);
int pcie_serdes_lane_reset(u32 port_id);
int pcie_serdes_lane_dereset(u32 port_id);
int pcie_port_tl_clock_set(u32 port_id, u32 open);
#ifdef __cplusplus
}
#endif

#endif
