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

/* The ports of one macro run: their first macro lane is f - lane_sub. A port at the run's first
 * position wider than spill_at - 1 lanes keeps first_cap lanes there and spills into the listed
 * macros from lane 0. */
struct pcie_lane_map_row {
	u32 p_lo;
	u32 p_hi;
	u32 macro;
	u32 lane_sub;
	u32 spill_at; /* 0: never spills */
	u32 first_cap;
	u32 spill_num;
	struct {
		u32 macro;
		u32 lanes;
	} spill[PCIE_LANE_GROUPS - 1];
};

static const struct pcie_lane_map_row g_lane_map[] = {
	{ 0, 3, 5, 0, 9, 8, 1, { { 6, 8 }, { 0, 0 } } },
	{ 4, 7, 6, 8, 0, 0, 0, { { 0, 0 }, { 0, 0 } } },
	{ 8, 11, 8, 0, 9, 8, 2, { { 7, 4 }, { 10, 4 } } },
	{ 12, 13, 7, 8, 5, 4, 1, { { 10, 4 }, { 0, 0 } } },
	{ 14, 15, 10, 12, 0, 0, 0, { { 0, 0 }, { 0, 0 } } },
	{ 16, 17, 4, 0, 5, 4, 1, { { 9, 4 }, { 0, 0 } } },
	{ 18, 19, 9, 4, 0, 0, 0, { { 0, 0 }, { 0, 0 } } },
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

/* Fills up to three groups {macro, first lane, lanes}; returns how many. any_pos lets every
 * position of the run spill (the captured-width map), else only the run's first one. */
static u32 lane_groups(u32 port_id, u32 width, int any_pos,
		       u32 out[PCIE_LANE_GROUPS][3])
{
	u32 p = pcie_port_in_chip(port_id);
	const struct pcie_lane_map_row *row = lane_map_row(p);
	u32 n = 1;
	u32 i;

	out[0][0] = row->macro;
	out[0][1] = pcie_port_first_lane(port_id) - row->lane_sub;
	out[0][2] = width;
	if (row->spill_at != 0 && width >= row->spill_at &&
	    (any_pos != 0 || p == row->p_lo)) {
		out[0][2] = row->first_cap;
		for (i = 0; i < row->spill_num; i++, n++) {
			out[n][0] = row->spill[i].macro;
			out[n][1] = 0;
			out[n][2] = row->spill[i].lanes;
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
	u32 rows[PCIE_LANE_GROUPS][3] = { { 0 } };
	u32 n;
	u32 i;

	if (rec == NULL) {
		PCIE_ERR("portid invalid, portid = %u\n", port_id);
		return -1;
	}
	n = lane_groups(port_id, rec->ltssm_cfg.max_sup_width, 1, rows);
	for (i = 0; i < PCIE_LANE_GROUPS; i++) {
		groups[i]->macro = rows[i][0];
		groups[i]->start_lane = rows[i][1];
		groups[i]->lane_num = rows[i][2];
		groups[i]->micro_num = i == 0 ? n : 0;
	}
	return 0;
}

int zorv_pcie_get_macro_from_port_id(u32 port_id,
				     struct pcie_macro_lane_s *rows)
{
	u32 out[PCIE_LANE_GROUPS][3] = { { 0 } };
	u32 code = 0;
	u32 width;
	u32 n;
	u32 i;
	int ret;

	ret = pcie_global_get_port_num(port_id, &code);
	if (ret != 0) {
		return ret;
	}
	/* Odd positions are x2 whatever their strap says. */
	width = (pcie_port_pos(port_id) % 2) != 0 ?
			2 :
			transe_gbl_lane_num_to_cfg_width(code);
	n = lane_groups(port_id, width, 0, out);
	for (i = 0; i < n; i++) {
		rows[i].macro = out[i][0];
		rows[i].start_lane = out[i][1];
		rows[i].lane_num = out[i][2];
	}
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
