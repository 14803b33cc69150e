/* Where a port sits: its core, first lane and link-mode code, and the SerDes macros and lanes
 * behind it. */
#ifndef PCIE_LANE_MAP_H
#define PCIE_LANE_MAP_H

#include <linux/types.h>

#include "pcie_port_record.h"

#define PCIE_LANE_GROUPS 3
#define PCIE_PORT_BAD 0x10000000
#define PCIE_STEP_FAIL 0x10000001
#define PCIE_PARAM_BAD 0x10000002

/* One run of consecutive SerDes lanes of one macro; micro_num of a port's first group counts the
 * groups in use. */
struct pci_lane_relation_s {
	u32 macro;
	u32 start_lane;
	u32 lane_num;
	u32 micro_num;
};

/* One row of the loopback map; a row with macro 0 ends it. */
struct pcie_macro_lane_s {
	u32 macro;
	u32 start_lane;
	u32 lane_num;
};

static inline u32 pcie_port_in_chip(u32 port_id)
{
	return port_id % PORTS_PER_CHIP;
}
static inline u32 pcie_port_pos(u32 port_id)
{
	return pcie_port_in_chip(port_id) % 8;
}
/* First lane of the port in its core, and its bit in the per-port fields of core_global. */
static inline u32 pcie_port_first_lane(u32 port_id)
{
	return pcie_port_pos(port_id) * 2;
}
static inline u32 pcie_port_core_bit(u32 port_id)
{
	return 1U << (2 * pcie_port_pos(port_id));
}

#ifdef __cplusplus
extern "C" {
#endif
/* Lanes of a link-mode code: 1 -> 2, 2 -> 4, 3 -> 8, 4 -> 16, others 1. */
u32 transe_gbl_lane_num_to_cfg_width(u32 code);
/* The link-mode code of the port's position (its strap in core_global). */
int pcie_global_get_port_num(u32 port_id, u32 *code);
int pcie_portid_to_micro_lane(u32 port_id, struct pci_lane_relation_s *g0,
			      struct pci_lane_relation_s *g1,
			      struct pci_lane_relation_s *g2);
int zorv_pcie_get_macro_from_port_id(u32 port_id,
				     struct pcie_macro_lane_s *rows);
int zorv_portid_to_lane(u32 port_id, u32 *width);
int zorv_pcie_port_valid(u32 port_id, u32 *valid);
#ifdef __cplusplus
}
#endif

#endif
