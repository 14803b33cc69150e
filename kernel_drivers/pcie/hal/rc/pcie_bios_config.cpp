/* Capture at load: for every port the firmware marked valid, its link configuration and the
 * fill-back register lists go into the port's record, from which a reset later restores it. */
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_ctrl_reset.h"
#include "pcie_dfx.h"
#include "pcie_lane_map.h"
#include "pcie_link_config.h"
#include "pcie_reg_base.h"
#include "pcie_reg_fields.h"
#include "safemem.h"
#include "zorv_log.h"

// Walks the chips and their ports at load, and for ports whose valid bit is set copies the current
// register settings into the port's record. pcie_get_bios_config reads the bitmap of a chip,
// pcie_get_bios_config_each_chip gives each port its default fill-back lists, and
// pcie_get_port_config captures the link configuration, then the TL, DL and MAC lists, then the
// configuration-space list. The lists must be copied first, because capture reads the offsets from
// them and fills in the values. pcie_set_ras_port_config later writes the TL, DL and MAC values
// back.
#define FILL_BACK_LIST_SIZE (sizeof(struct fill_back_reg) * FILL_BACK_REG_NUM)
#define RP_LINK_CONTROL3 0x31C
#define RP_GEN4_PHY_CAP 0x8A0
#define TRACE_MODE_BIT 7

// The value starts at 0 and is filled in by fill_back_capture in the port's own copy; these tables
// stay constant.
#define FB(i, off)            \
	{                     \
		(i), (off), 0 \
	}
// An index of -1 ends a list that is shorter than FILL_BACK_REG_NUM, so a new row must go before
// it.
#define FB_END           \
	{                \
		-1, 0, 0 \
	}

const struct fill_back_reg g_pcie_tl_reg_default[FILL_BACK_REG_NUM] = {
	FB(0, 0x574), FB(1, 0x580), FB(2, 0x590), FB_END
};
const struct fill_back_reg g_pcie_dl_reg_default[FILL_BACK_REG_NUM] = {
	FB(0, 0x8C), FB(1, 0x0C), FB(2, 0x10), FB(3, 0x148), FB_END
};
const struct fill_back_reg g_pcie_mac_reg_default[FILL_BACK_REG_NUM] = {
	FB(0, 0x58), FB(1, 0x3A8), FB(2, 0x3E4), FB_END
};
// The index repeats 0 here, which is harmless because the walks only compare it with -1 and
// address by offset.
const struct fill_back_reg g_pcie_cfg_reg_default[FILL_BACK_REG_NUM] = {
	FB(0, 0x18), FB(0, 0x1C), FB(0, 0x30),	FB(0, 0x4C),  FB(0, 0x54),
	FB(0, 0x5C), FB(0, 0x64), FB(0, 0x130), FB(0, 0x684), FB_END
};

// One flag per port over all chips, written by pcie_get_bios_config_each_chip and read through
// pcie_port_valid_captured. It is 0 until then.
static u32 g_port_valid[MAX_PORTS];

u32 pcie_port_valid_captured(u32 port_id)
{
	// An id beyond the array reads as not valid, so callers need no range check of their own.
	return port_id < MAX_PORTS ? g_port_valid[port_id] : 0;
}

/* Capture runs in the load thread before any interrupt source of the port exists, so the plain
 * lock is enough here. */
static void set_status(u32 port_id, u64 status)
{
	// Neither pointer is checked here: pcie_get_port_config has already refused ports without a
	// record or a lock.
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	spinlock_t *lock = get_rc_port_lock(port_id);

	spin_lock(lock);
	rec->port_status = status;
	spin_unlock(lock);
}

/* 1 when the port's bit of a 16-bit per-port core field is set. */
static u32 core_port_bit(u32 port_id, u32 field)
{
	return (field & pcie_port_core_bit(port_id)) != 0 ? 1 : 0;
}

// The fields read into v carry one bit per port of the core, from which core_port_bit picks this
// port's. Return codes are ORed, so one failure is reported without stopping the remaining reads.
static int capture_glb_cfg(u32 port_id, struct port_global_cfg *glb)
{
	u32 v = 0;
	int ret = 0;

	ret |= zorv_pcie_get_port_en(port_id, &v);
	glb->port_en = core_port_bit(port_id, v);
	ret |= zorv_pcie_get_pciec_mode_sel(port_id, &v);
	glb->port_mode = core_port_bit(port_id, v);
	ret |= pcie_global_get_port_num(port_id, &glb->lane_num);
	ret |= zorv_pcie_get_linkdown_clr_port_en(port_id, &v);
	glb->linkdown_clr_port_en = core_port_bit(port_id, v);
	ret |= zorv_pcie_get_linkdown_rst_en(port_id, &v);
	glb->linkdown_rst_en = core_port_bit(port_id, v);
	return ret;
}

static int capture_equ_cfg(u32 port_id, struct equalization_cfg *e)
{
	// These two pointers are indexed as arrays below, so the record must keep the eight and the
	// four registers adjacent and in order.
	u32 *lc3 = &e->link_control3_register01;
	u32 *phy = &e->gen4_phy_cap_reg20;
	int ret = 0;
	u32 i;

	// These two are fixed to 1 rather than read from hardware.
	e->adj_en = 1;
	e->test_en = 1;
	ret |= zorv_pcie_get_reg_8g_tavix_mode_en(port_id,
						  &e->reg_8g_tavix_mode_en);
	ret |= zorv_pcie_get_gen3_eq_rcv_lock_af_phase13_ctle_apt_en(
		port_id, &e->gen3_eq_rcv_lock_af_phase13_ctle_apt_en);
	ret |= zorv_pcie_get_rcv_speed_pull_up_rx_preset_en(
		port_id, &e->rcv_speed_pull_up_rx_preset_en);
	ret |= zorv_pcie_get_gen3_eq_phase23_ctle_apt_en(
		port_id, &e->gen3_eq_phase23_ctle_apt_en);
	ret |= zorv_pcie_get_rcv_lock_hold_rate(port_id,
						&e->rcv_lock_hold_rate);
	ret |= zorv_pcie_get_reg_switch_eq_mode_mask(
		port_id, &e->reg_switch_eq_mode_mask);
	ret |= zorv_pcie_get_gen4_eq_rcv_lock_af_phase13_ctle_apt_en(
		port_id, &e->gen4_eq_rcv_lock_af_phase13_ctle_apt_en);
	ret |= zorv_pcie_get_gen4_eq_phase23_ctle_apt_en(
		port_id, &e->gen4_eq_phase23_ctle_apt_en);
	ret |= zorv_pcie_get_gen3_eq_phase01_ctle_apt_en(
		port_id, &e->gen3_eq_phase01_ctle_apt_en);
	ret |= zorv_pcie_get_gen4_eq_phase01_ctle_apt_en(
		port_id, &e->gen4_eq_phase01_ctle_apt_en);
	ret |= zorv_pcie_get_gen3_eq_phase23_ffe_ctle_adj_en(
		port_id, &e->gen3_eq_phase23_ffe_ctle_adj_en);
	ret |= zorv_pcie_get_gen4_eq_phase23_ffe_ctle_adj_en(
		port_id, &e->gen4_eq_phase23_ffe_ctle_adj_en);
	ret |= zorv_pcie_get_reg_16g_tavix_mode_en(port_id,
						   &e->reg_16g_tavix_mode_en);
	ret |= zorv_pcie_get_reg_16g_ds_use_rx_preset_en(
		port_id, &e->reg_16g_ds_use_rx_preset_en);
	ret |= zorv_pcie_get_reg_8g_eq_fix_lp_tx_preset(
		port_id, &e->reg_8g_eq_fix_lp_tx_preset);
	ret |= zorv_pcie_get_reg_16g_eq_fix_lp_tx_preset(
		port_id, &e->reg_16g_eq_fix_lp_tx_preset);
	/* Eight Lane Equalization Control dwords, then four Gen4 physical-layer capability dwords. */
	for (i = 0; i < 8; i++) {
		// The dwords run from 0x31C for i = 0 to 0x31C + 28 = 0x338 for i = 7.
		ret |= zorv_pcie_rp_cfg_rd(port_id, RP_LINK_CONTROL3 + 4 * i,
					   &lc3[i]);
	}
	for (i = 0; i < 4; i++) {
		ret |= zorv_pcie_rp_cfg_rd(port_id, RP_GEN4_PHY_CAP + 4 * i,
					   &phy[i]);
	}
	ret |= zorv_pcie_get_cfg_phase23_hold_timer(port_id,
						    &e->cfg_phase23_hold_timer);
	ret |= zorv_pcie_get_cfg_rcv_lock_hold_timer(
		port_id, &e->cfg_rcv_lock_hold_timer);
	ret |= zorv_pcie_get_cfg_phase0_hold_timer(port_id,
						   &e->cfg_phase0_hold_timer);
	return ret;
}

static int capture_mac_cfg(u32 port_id, struct port_mac_cfg *m)
{
	u32 low_latency = 0;
	int ret = 0;

	ret |= zorv_pcie_get_auto_speed_change_en(port_id,
						  &m->auto_speed_change_en);
	ret |= zorv_pcie_get_first_auto_speed_change_en(
		port_id, &m->first_auto_speed_change_en);
	ret |= zorv_pcie_get_disable_enter_disable(port_id,
						   &m->disable_enter_disable);
	ret |= zorv_pcie_get_disable_enter_hotreset(port_id,
						    &m->disable_enter_hotreset);
	ret |= zorv_pcie_get_disable_enter_loopback(port_id,
						    &m->disable_enter_loopback);
	ret |= zorv_pcie_get_disable_enter_compliance(
		port_id, &m->disable_enter_compliance);
	ret |= zorv_pcie_get_gen3_low_latency_mode(port_id, &low_latency);
	// The record keeps the inverse of the hardware bit: low latency mode 0 is stored as
	// data_width_16 = 1.
	m->data_width_16 = low_latency == 0 ? 1 : 0;
	return ret;
}

static int capture_tracer_cfg(u32 port_id, struct dfx_tracer_cfg *t)
{
	u32 mode = 0;
	int ret = 0;

	ret |= zorv_pcie_get_reg_ltssm_tracer_recap(port_id, &t->enable);
	ret |= zorv_pcie_get_sel_trace_rx_data_mode(port_id, &mode);
	// Only bit 7 of the field is kept, so a field value of 0x80 is recorded as mode 1 and 0x7F as
	// mode 0.
	t->mode = (mode >> TRACE_MODE_BIT) & 1U;
	ret |= zorv_pcie_get_ltssm_trace_lane_num(port_id, &t->rec_lane_no);
	ret |= zorv_pcie_get_ltssm_trace_signal_mask(port_id, &t->signal_mask);
	ret |= zorv_pcie_get_ltssm_trace_state(port_id, &t->trig_state);
	ret |= zorv_pcie_get_ltssm_trace_trigger_timer(port_id, &t->trig_timer);
	return ret;
}

// Fills rec->ltssm_cfg from the port's current registers. The steps all run even if one fails, and
// the ORed codes become a single -1, so a failure can leave the record partly filled.
int pcie_get_port_link_config(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	struct ltssm_cfg *cfg;
	int ret = 0;

	if (rec == NULL) {
		PCIE_ERR("port_id invalid, port_id = %u\n", port_id);
		return -1;
	}
	cfg = &rec->ltssm_cfg;
	cfg->port_id = port_id;
	ret |= zorv_pcie_rp_get_max_link_width(port_id, &cfg->max_sup_width);
	ret |= zorv_pcie_rp_get_max_link_speed(port_id, &cfg->max_lk_spd);
	ret |= zorv_pcie_rp_get_target_link_speed(port_id, &cfg->target_speed);
	ret |= zorv_pcie_rp_get_feature_exchange_en(port_id,
						    &cfg->feature_exchange_en);
	cfg->feature_exchange_en_vld = 1;
	// The targets start from what was just read: the width from the maximum the port supports, the
	// speed from its target speed field. Both must follow those reads.
	cfg->tgt_lk_width = cfg->max_sup_width;
	cfg->tgt_lk_spd = cfg->target_speed;
	// The hooks are stored as integers of type pcie_hook_slot, hence the cast through uintptr_t;
	// the slot for AP initialisation is left at 0.
	cfg->pfn_cfg_def_init = (pcie_hook_slot)(uintptr_t)&rc_cfg_def_config;
	cfg->pfn_ap_init = 0;
	ret |= capture_glb_cfg(port_id, &cfg->glb_cfg);
	ret |= capture_equ_cfg(port_id, &cfg->equ_cfg);
	ret |= capture_mac_cfg(port_id, &cfg->mac_cfg);
	ret |= pcie_get_tl_credit_reg_config(port_id, &cfg->tl_cfg);
	cfg->pfn_tl_init = (pcie_hook_slot)(uintptr_t)&rc_tl_init;
	ret |= capture_tracer_cfg(port_id, &cfg->tracer_cfg);
	return ret != 0 ? -1 : 0;
}

typedef int (*fill_back_rd_fn)(u32 port_id, u32 offset, u32 *val);
typedef int (*fill_back_wr_fn)(u32 port_id, u32 offset, u32 val);

// Reads each listed register into its own entry and stops at the first failure, leaving later
// entries with the values they had. The count bounds the walk even if a list has no end marker.
static int fill_back_capture(u32 port_id, struct fill_back_reg *list,
			     fill_back_rd_fn rd)
{
	u32 i;

	for (i = 0; i < FILL_BACK_REG_NUM && list[i].index != -1; i++) {
		if (rd(port_id, list[i].offset, &list[i].val) != 0) {
			return -1;
		}
	}
	return 0;
}

// Writes the values back in list order. It must follow a successful capture, since entries that
// were not captured still hold 0 and would be written as such.
static int fill_back_restore(u32 port_id, const struct fill_back_reg *list,
			     fill_back_wr_fn wr)
{
	u32 i;

	for (i = 0; i < FILL_BACK_REG_NUM && list[i].index != -1; i++) {
		if (wr(port_id, list[i].offset, list[i].val) != 0) {
			return -1;
		}
	}
	return 0;
}

int pcie_get_ras_port_config(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);

	if (rec == NULL) {
		return -1;
	}
	// The || chain stops at the first list that fails, so a TL failure leaves the DL and MAC lists
	// without new values.
	if (fill_back_capture(port_id, rec->port_cfg.tl_reg,
			      pcie_tl_block_rd) != 0 ||
	    fill_back_capture(port_id, rec->port_cfg.dl_reg,
			      pcie_dl_block_rd) != 0 ||
	    fill_back_capture(port_id, rec->port_cfg.mac_reg,
			      pcie_mac_block_rd) != 0) {
		return -1;
	}
	return 0;
}

// Counterpart of pcie_get_ras_port_config, with the same lists in the same order. The
// configuration-space list is not written here.
int pcie_set_ras_port_config(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);

	if (rec == NULL) {
		return -1;
	}
	if (fill_back_restore(port_id, rec->port_cfg.tl_reg,
			      pcie_tl_block_wr) != 0 ||
	    fill_back_restore(port_id, rec->port_cfg.dl_reg,
			      pcie_dl_block_wr) != 0 ||
	    fill_back_restore(port_id, rec->port_cfg.mac_reg,
			      pcie_mac_block_wr) != 0) {
		return -1;
	}
	return 0;
}

// Kept apart from the other lists because these offsets are relative to the port's RP block and
// need its accessor.
int pcie_save_cfgspace_reg(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);

	if (rec == NULL) {
		return -1;
	}
	return fill_back_capture(port_id, rec->port_cfg.cfg_reg,
				 zorv_pcie_rp_cfg_rd);
}

// Captures a port and moves its status from BIOS_INITED to SDK_READY. A failed step is only
// logged, so 0 means that the port has a record and a lock, not that each register was read.
int pcie_get_port_config(u32 port_id)
{
	if (get_rc_ltssm(port_id) == NULL ||
	    get_rc_port_lock(port_id) == NULL) {
		return -EINVAL;
	}
	set_status(port_id, BIOS_INITED);
	if (pcie_get_port_link_config(port_id) != 0) {
		PCIE_ERR("PCIe port:%u save linkconfig fail\n", port_id);
	}
	if (pcie_get_ras_port_config(port_id) != 0) {
		PCIE_ERR("PCIe port:%u save ras config fail\n", port_id);
	}
	if (pcie_save_cfgspace_reg(port_id) != 0) {
		PCIE_ERR("PCIe port:%u save cfg config fail\n", port_id);
	}
	set_status(port_id, SDK_READY);
	return 0;
}

// Copies whole lists, end markers included. The results are ORed, so a non-zero return says that a
// copy failed but not which one.
static int copy_default_lists(struct rc_ltssm *rec)
{
	int r0 = memcpy_s(rec->port_cfg.tl_reg, FILL_BACK_LIST_SIZE,
			  g_pcie_tl_reg_default, FILL_BACK_LIST_SIZE);
	int r1 = memcpy_s(rec->port_cfg.dl_reg, FILL_BACK_LIST_SIZE,
			  g_pcie_dl_reg_default, FILL_BACK_LIST_SIZE);
	int r2 = memcpy_s(rec->port_cfg.mac_reg, FILL_BACK_LIST_SIZE,
			  g_pcie_mac_reg_default, FILL_BACK_LIST_SIZE);
	int r3 = memcpy_s(rec->port_cfg.cfg_reg, FILL_BACK_LIST_SIZE,
			  g_pcie_cfg_reg_default, FILL_BACK_LIST_SIZE);

	return r0 | r1 | r2 | r3;
}

int pcie_get_bios_config_each_chip(u32 chip_id, u32 valid_bitmap)
{
	u32 p;
	u32 port_id;
	struct rc_ltssm *rec;
	int ret;

	for (p = 0; p < PORTS_PER_CHIP; p++) {
		// Chip 1 with p = 3 is port 23. With valid_bitmap 0x9, ports 0 and 3 of the chip are
		// captured and the rest skipped.
		port_id = chip_id * PORTS_PER_CHIP + p;
		rec = get_rc_ltssm(port_id);
		// Done before the valid test, so ports that are not valid also get their default lists.
		ret = rec != NULL ? copy_default_lists(rec) : -EINVAL;
		if (ret != 0) {
			PCIE_ERR("memcpy_s failed %u!!\n", (u32)ret);
			// Ends the walk for this chip; the ports not reached keep the valid flag they had.
			break;
		}
		// Stored before the skip, so that a port found not valid is recorded as 0 too.
		g_port_valid[port_id] = (valid_bitmap >> p) & 1U;
		if (g_port_valid[port_id] == 0) {
			continue;
		}
		(void)pcie_get_port_config(port_id);
		(void)pcie_ras_check_port_info_init(port_id, 1);
		(void)pcie_ltssm_trace_show(port_id, NULL);
		(void)zorv_pcie_set_reg_ltssm_tracer_cap_mode(port_id, 1);
		PCIE_INFO("PCIe port:%u valid\n", port_id);
	}
	return 0;
}

int pcie_get_bios_config(void)
{
	u32 chip;
	u32 bitmap;

	for (chip = 0; chip < env_chips && chip < MAX_CHIPS; chip++) {
		// Cleared for each chip so that one chip's bitmap cannot carry over to the next. The read
		// that follows names the chip by its first port, chip * PORTS_PER_CHIP.
		bitmap = 0;
		(void)zorv_pcie_get_port_valid(chip * PORTS_PER_CHIP, &bitmap);
		(void)pcie_ras_check_chip_info_init(chip, 1);
		(void)pcie_get_bios_config_each_chip(chip, bitmap);
	}
	(void)pcie_ras_int_unmask_thread_init();
	return 0;
}
EXPORT_SYMBOL(pcie_get_bios_config);
