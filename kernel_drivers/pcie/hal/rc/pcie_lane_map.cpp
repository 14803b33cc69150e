/* Port-to-lane maps: which SerDes macros and lanes carry a port, by its captured width (for
 * re-initialisation) or by its position's link-mode code (for loopbacks and lane masks). */
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_lane_map.h"
#include "pcie_reg_fields.h"
#include "zorv_log.h"

/* The position-k strap is the field of slot 2k: per-port fields number positions by their bit. */
typedef int (*pcie_link_mode_get_fn)(u32 id, u32 *val);
static const pcie_link_mode_get_fn g_link_mode_get[8] = {
	zorv_pcie_get_port0_link_mode,	zorv_pcie_get_port2_link_mode,
	zorv_pcie_get_port4_link_mode,	zorv_pcie_get_port6_link_mode,
	zorv_pcie_get_port8_link_mode,	zorv_pcie_get_port10_link_mode,
	zorv_pcie_get_port12_link_mode, zorv_pcie_get_port14_link_mode,
};

/* The ports p_lo to p_hi of a chip sit on one macro: a port's first macro lane is its first core
 * lane - lane_sub. A port at the run's first position at least spill_at lanes wide keeps first_cap
 * lanes there and spills into the spill_num listed macros from lane 0. */
struct pcie_lane_map_row {
	u32 p_lo;
	u32 p_hi;
	u32 macro;
	u32 lane_sub;
	u32 spill_at; /* 0: never spills; the fields below only count when it does */
	u32 first_cap;
	u32 spill_num;
	struct {
		u32 macro;
		u32 lanes;
	} spill[PCIE_LANE_GROUPS - 1];
};

static const struct pcie_lane_map_row g_lane_map[] = {
	{ .p_lo = 0,
	  .p_hi = 3,
	  .macro = 5,
	  .lane_sub = 0,
	  .spill_at = 9,
	  .first_cap = 8,
	  .spill_num = 1,
	  .spill = { { .macro = 6, .lanes = 8 } } },
	{ .p_lo = 4, .p_hi = 7, .macro = 6, .lane_sub = 8, .spill_at = 0 },
	{ .p_lo = 8,
	  .p_hi = 11,
	  .macro = 8,
	  .lane_sub = 0,
	  .spill_at = 9,
	  .first_cap = 8,
	  .spill_num = 2,
	  .spill = { { .macro = 7, .lanes = 4 },
		     { .macro = 10, .lanes = 4 } } },
	{ .p_lo = 12,
	  .p_hi = 13,
	  .macro = 7,
	  .lane_sub = 8,
	  .spill_at = 5,
	  .first_cap = 4,
	  .spill_num = 1,
	  .spill = { { .macro = 10, .lanes = 4 } } },
	{ .p_lo = 14, .p_hi = 15, .macro = 10, .lane_sub = 12, .spill_at = 0 },
	{ .p_lo = 16,
	  .p_hi = 17,
	  .macro = 4,
	  .lane_sub = 0,
	  .spill_at = 5,
	  .first_cap = 4,
	  .spill_num = 1,
	  .spill = { { .macro = 9, .lanes = 4 } } },
	{ .p_lo = 18, .p_hi = 19, .macro = 9, .lane_sub = 4, .spill_at = 0 },
};

static const struct pcie_lane_map_row *lane_map_row(u32 p)
{
	u32 i;

	for (i = 0; i < ARRAY_SIZE(g_lane_map); i++) {
		if (p >= g_lane_map[i].p_lo && p <= g_lane_map[i].p_hi) {
			return &g_lane_map[i];
		}
	}
	return NULL;
}

u32 transe_gbl_lane_num_to_cfg_width(u32 code)
{
	switch (code) {
	case 1:
		return 2;
	case 2:
		return 4;
	case 3:
		return 8;
	case 4:
		return 16;
	default:
		return 1;
	}
}

int pcie_global_get_port_num(u32 port_id, u32 *code)
{
	return g_link_mode_get[pcie_port_pos(port_id)](port_id, code);
}

/* Fills up to three lane groups; returns how many. any_pos lets every position of the run spill
 * (the captured-width map), else only the run's first one. */
static u32 lane_groups(u32 port_id, u32 width, int any_pos,
		       struct pcie_macro_lane_s out[PCIE_LANE_GROUPS])
{
	u32 p = pcie_port_in_chip(port_id);
	const struct pcie_lane_map_row *row = lane_map_row(p);
	u32 n = 1;
	u32 i;

	out[0].macro = row->macro;
	out[0].start_lane = pcie_port_first_lane(port_id) - row->lane_sub;
	out[0].lane_num = width;
	if (row->spill_at != 0 && width >= row->spill_at &&
	    (any_pos != 0 || p == row->p_lo)) {
		out[0].lane_num = row->first_cap;
		for (i = 0; i < row->spill_num; i++, n++) {
			out[n].macro = row->spill[i].macro;
			out[n].start_lane = 0;
			out[n].lane_num = row->spill[i].lanes;
		}
	}
	return n;
}

int pcie_portid_to_micro_lane(u32 port_id, struct pci_lane_relation_s *g0,
			      struct pci_lane_relation_s *g1,
			      struct pci_lane_relation_s *g2)
{
	struct pci_lane_relation_s *groups[PCIE_LANE_GROUPS] = { g0, g1, g2 };
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	struct pcie_macro_lane_s rows[PCIE_LANE_GROUPS] = {};
	u32 n;
	u32 i;

	if (rec == NULL) {
		PCIE_ERR("portid invalid, portid = %u\n", port_id);
		return -1;
	}
	n = lane_groups(port_id, rec->ltssm_cfg.max_sup_width, 1, rows);
	for (i = 0; i < PCIE_LANE_GROUPS; i++) {
		groups[i]->macro = rows[i].macro;
		groups[i]->start_lane = rows[i].start_lane;
		groups[i]->lane_num = rows[i].lane_num;
		groups[i]->micro_num = i == 0 ? n : 0;
	}
	return 0;
}

int zorv_pcie_get_macro_from_port_id(u32 port_id,
				     struct pcie_macro_lane_s *rows)
{
	u32 code = 0;
	u32 width;
	int ret;

	ret = pcie_global_get_port_num(port_id, &code);
	if (ret != 0) {
		return ret;
	}
	/* Odd positions are x2 whatever their strap says. */
	width = (pcie_port_pos(port_id) % 2) != 0 ?
			2 :
			transe_gbl_lane_num_to_cfg_width(code);
	(void)lane_groups(port_id, width, 0, rows);
	return 0;
}

int zorv_portid_to_lane(u32 port_id, u32 *width)
{
	u32 code = 0;
	u32 w;
	int ret;

	ret = pcie_global_get_port_num(port_id, &code);
	if (ret != 0) {
		return ret;
	}
	w = transe_gbl_lane_num_to_cfg_width(code);
	if (w == 1) {
		w = 2;
	}
	if (w > 16) {
		PCIE_ERR("port %u width error %u\n", port_id, w);
		return -EINVAL;
	}
	*width = w;
	return 0;
}

int zorv_pcie_port_valid(u32 port_id, u32 *valid)
{
	u32 bitmap = 0;
	int ret;

	ret = zorv_pcie_get_port_valid(port_id, &bitmap);
	if (ret != 0) {
		return ret;
	}
	*valid = (bitmap >> pcie_port_in_chip(port_id)) & 1U;
	return 0;
}
