/* The module's only thread: once a second it re-enables error reporting that stayed masked for
 * three passes in a row, the chip's two non-fatal enables and each port's NFE interrupt group. */
#include <linux/delay.h>
#include <linux/err.h>
#include <linux/kthread.h>

#include "pcie_lane_map.h"
#include "pcie_link_config.h"
#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"
#include "zorv_log.h"

// Keeps a count of bad passes per chip and per port in g_ras_check_info and acts when a count
// reaches three, so masking that clears by itself sooner is left alone. A pass checks the enabled
// chips first and then the enabled ports. The init calls fill in the enables, and the thread reads
// them afresh on each pass. The two registers have opposite sense: for the chip a set bit means
// reporting is on, for a port it means masked.
#define AP_MG_NFE_ENA 0x10
#define AP_NFE_WATCHED (3U << 20)
#define RAS_PASS_MS 1000
#define RAS_UNMASK_PASS 3
#define NFE_GROUP 7U
#define CORE_POSITIONS 8
#define NFE_MASK0_POSITIONS 4

static struct ras_check_info g_ras_check_info;
static struct task_struct *g_ras_unmask;

struct ras_check_info *pcie_ras_check_info(void)
{
	return &g_ras_check_info;
}

// An id out of range is ignored and still returns 0.
int pcie_ras_check_chip_info_init(u32 chip_id, u32 val)
{
	if (chip_id < MAX_CHIPS) {
		g_ras_check_info.ap_ras_check_en[chip_id] = val;
	}
	return 0;
}

int pcie_ras_check_port_info_init(u32 port_id, u32 val)
{
	if (port_id < MAX_PORTS) {
		g_ras_check_info.port_ras_check_en[port_id] = val;
	}
	return 0;
}

// Only a pass with both watched bits clear is counted; one set bit starts the count over. Passes
// one and two just count, the third sets both bits. The count is zeroed before the write, so a
// failed write is tried again only after three more passes. A failed read leaves the count as it
// was.
int pcie_ap_ras_check_cs(u32 chip_id, struct ras_check_info *info)
{
	u32 *cnt = &info->ap_ras_check_cnt[chip_id][0];
	u32 val = 0;
	int ret;

	ret = zorv_pcie_ap_mg_reg_rd(chip_id, AP_MG_NFE_ENA, &val);
	if (ret != 0) {
		PCIE_ERR("chip_id:%u read unf_ena failed\n", chip_id);
		return ret;
	}
	if ((val & AP_NFE_WATCHED) != 0) {
		*cnt = 0;
		return 0;
	}
	(*cnt)++;
	if (*cnt < RAS_UNMASK_PASS) {
		return 0;
	}
	*cnt = 0;
	/* Read again under the chip lock: a controller reset clears port bits of the same register. */
	ret = zorv_pcie_shared_reg_update(chip_id * PORTS_PER_CHIP,
					  zorv_pcie_ap_mg_reg_rd,
					  zorv_pcie_ap_mg_reg_wr, chip_id,
					  AP_MG_NFE_ENA, 0, AP_NFE_WATCHED);
	if (ret != 0) {
		PCIE_ERR("chip_id:%u write failed\n", chip_id);
		return ret;
	}
	return 0;
}

static void port_nfe_check(u32 port_id, u32 k, struct ras_check_info *info)
{
	u32 *cnt = &info->port_ras_check_cnt[port_id][0];
	u32 m0 = 0;
	u32 m1 = 0;
	// Positions take six bits apart, four to a register: position 5 uses mask 1 with shift 6, so
	// its group is bits 6 to 8.
	u32 shift = 6 * (k % NFE_MASK0_POSITIONS);
	u32 mask;

	if (zorv_pcie_get_core_int_nfe_mask_0(port_id, &m0) != 0 ||
	    zorv_pcie_get_core_int_nfe_mask_1(port_id, &m1) != 0) {
		return;
	}
	mask = k < NFE_MASK0_POSITIONS ? m0 : m1;
	if (((mask >> shift) & NFE_GROUP) == 0) {
		*cnt = 0;
		return;
	}
	(*cnt)++;
	if (*cnt < RAS_UNMASK_PASS) {
		return;
	}
	// Only this port's three bits are cleared; the other positions' bits go back as they were
	// read.
	mask &= ~(NFE_GROUP << shift);
	*cnt = 0;
	if (k < NFE_MASK0_POSITIONS) {
		(void)zorv_pcie_set_core_int_nfe_mask_0(port_id, mask);
		PCIE_INFO("port:%u ,nfe_mask_0 umask val:0x%x\n", port_id,
			  mask);
	} else {
		(void)zorv_pcie_set_core_int_nfe_mask_1(port_id, mask);
		PCIE_INFO("port:%u ,nfe_mask_1 umask val:0x%x\n", port_id,
			  mask);
	}
}

void pcie_port_check_restore_cfg(struct ras_check_info *info)
{
	u32 chip;
	u32 core;
	u32 k;
	u32 p;
	u32 port_id;

	for (chip = 0; chip < env_chips && chip < MAX_CHIPS; chip++) {
		for (core = 0; core < PCIE_CORES; core++) {
			for (k = 0; k < CORE_POSITIONS; k++) {
				p = core * CORE_POSITIONS + k;
				// A last core with fewer than eight ports ends here, before port_id could run into
				// the next chip.
				if (p >= PORTS_PER_CHIP) {
					break;
				}
				port_id = chip * PORTS_PER_CHIP + p;
				if (info->port_ras_check_en[port_id] != 0) {
					port_nfe_check(port_id, k, info);
				}
			}
		}
	}
}

int pcie_ras_int_unmask_thread(void *data)
{
	struct ras_check_info *info = (struct ras_check_info *)data;
	u32 chip;

	while (!kthread_should_stop()) {
		for (chip = 0; chip < env_chips && chip < MAX_CHIPS; chip++) {
			if (info->ap_ras_check_en[chip] != 0 &&
			    pcie_ap_ras_check_cs(chip, info) != 0) {
				// A register error on one chip skips the chips after it for this pass; the port
				// check below still runs.
				break;
			}
		}
		pcie_port_check_restore_cfg(info);
		msleep(RAS_PASS_MS);
	}
	return 0;
}

int pcie_ras_int_unmask_thread_init(void)
{
	g_ras_unmask = kthread_run(pcie_ras_int_unmask_thread,
				   &g_ras_check_info, "pcie_ras_unmask");
	if (IS_ERR(g_ras_unmask)) {
		PCIE_ERR("link_error_kthread_start kthread init failed\n");
		// An error pointer must not stay here, as the stop function takes any non-NULL value for a
		// running thread.
		g_ras_unmask = NULL;
		return -1;
	}
	return 0;
}

// Does nothing if the thread never started or was already stopped. kthread_stop waits for the
// thread to exit, so the shared counters are no longer in use afterwards.
int pcie_ras_int_unmask_stop_init(void)
{
	if (g_ras_unmask != NULL) {
		(void)kthread_stop(g_ras_unmask);
		g_ras_unmask = NULL;
	}
	return 0;
}
