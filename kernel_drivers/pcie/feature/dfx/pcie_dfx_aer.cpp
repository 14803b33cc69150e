/* AER error injection: a root port reports the error whose TL insertion bit is pulsed. The fault
 * type is the error's bit in the AER correctable or uncorrectable status register. */
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_dfx.h"
#include "pcie_reg_fields.h"
#include "zorv_log.h"

#define AER_FAULT_ATOMICOP_EGRESS_BLOCKED 24

typedef int (*pcie_aer_insert_fn)(u32 id, u32 val);

enum aer_note {
	AER_NOTE_NONE = 0,
	AER_NOTE_INFO,
	AER_NOTE_WARN
};

/* One fault type: the insertion bit (none for the types only reported as not used) and the line
 * logged first. */
struct pcie_aer_row {
	u32 type;
	u32 fault;
	pcie_aer_insert_fn insert;
	enum aer_note note;
	const char *text;
};

static const struct pcie_aer_row g_aer_rows[] = {
	{ PCIE_AER_CE, 0, zorv_pcie_set_tl_rx_err_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_CE, 6, zorv_pcie_set_tl_bad_tlp_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_CE, 7, zorv_pcie_set_tl_bad_dllp_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_CE, 8, zorv_pcie_set_tl_reply_num_rollover_st, AER_NOTE_NONE,
	  NULL },
	{ PCIE_AER_CE, 12, zorv_pcie_set_tl_reply_timer_timout_st,
	  AER_NOTE_NONE, NULL },
	{ PCIE_AER_CE, 13, NULL, AER_NOTE_WARN,
	  "Advisory nonROfatal error status,not used\n" },
	{ PCIE_AER_CE, 14, NULL, AER_NOTE_WARN,
	  "Correctable internal error status,not used\n" },
	{ PCIE_AER_CE, 15, NULL, AER_NOTE_WARN,
	  "Header log overflow status.not used\n" },
	{ PCIE_AER_UE, 4, zorv_pcie_set_tl_dl_protocal_err_st, AER_NOTE_NONE,
	  NULL },
	{ PCIE_AER_UE, 5, zorv_pcie_set_tl_sur_down_err_st, AER_NOTE_NONE,
	  NULL },
	{ PCIE_AER_UE, 12, zorv_pcie_set_tl_poisoned_tlp_st, AER_NOTE_NONE,
	  NULL },
	{ PCIE_AER_UE, 13, zorv_pcie_set_tl_fc_protocol_err_st, AER_NOTE_NONE,
	  NULL },
	{ PCIE_AER_UE, 14, zorv_pcie_set_tl_cpl_timeeout_st, AER_NOTE_NONE,
	  NULL },
	{ PCIE_AER_UE, 15, zorv_pcie_set_tl_cpl_abort_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_UE, 16, zorv_pcie_set_tl_unexp_cpl_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_UE, 17, zorv_pcie_set_tl_rcv_overflow_st, AER_NOTE_NONE,
	  NULL },
	{ PCIE_AER_UE, 18, zorv_pcie_set_tl_mal_tlp_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_UE, 19, zorv_pcie_set_tl_ecrc_err_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_UE, 20, zorv_pcie_set_tl_ur_err_st, AER_NOTE_NONE, NULL },
	{ PCIE_AER_UE, 21, zorv_pcie_set_tl_acs_vio_st, AER_NOTE_INFO,
	  "ACS violation status,used for RP\n" },
	{ PCIE_AER_UE, 22, NULL, AER_NOTE_WARN,
	  "uncorrectable internal error status,not used\n" },
	{ PCIE_AER_UE, 23, NULL, AER_NOTE_WARN,
	  "multicast block status,not used\n" },
	{ PCIE_AER_UE, 24, zorv_pcie_set_tl_atomicop_eg_blk_st, AER_NOTE_INFO,
	  "AtomicOP egress port block status,used for RP\n" },
	{ PCIE_AER_UE, 25, zorv_pcie_set_tl_tlp_pfx_blk_err_st, AER_NOTE_INFO,
	  "TLP prefix block error status,used for RP\n" },
	{ PCIE_AER_UE, 26, zorv_pcie_set_tl_poisoned_tlp_egress_blk_err_st,
	  AER_NOTE_INFO, "Poisoned TLP Egress Blocked Status, used for RP\n" },
};

static void aer_pulse(pcie_aer_insert_fn insert, u32 port_id)
{
	(void)insert(port_id, 1);
	mdelay(1);
	(void)insert(port_id, 0);
}

int pcie_tl_aer_err_type_set(u32 port_id, u32 aer_type, u32 fault_type)
{
	const struct pcie_aer_row *row = NULL;
	u32 severity = 0;
	u32 i;
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	if (aer_type != PCIE_AER_CE && aer_type != PCIE_AER_UE) {
		PCIE_ERR("[ERR]fault type err %u", fault_type);
		return -EINVAL;
	}
	for (i = 0; i < ARRAY_SIZE(g_aer_rows); i++) {
		if (g_aer_rows[i].type == aer_type &&
		    g_aer_rows[i].fault == fault_type) {
			row = &g_aer_rows[i];
			break;
		}
	}
	if (row == NULL) {
		return -EINVAL;
	}
	if (row->note == AER_NOTE_WARN) {
		PCIE_WARN("%s", row->text);
	} else if (row->note == AER_NOTE_INFO) {
		PCIE_INFO("%s", row->text);
	}
	if (row->insert == NULL) {
		return 0;
	}
	if (aer_type == PCIE_AER_UE &&
	    fault_type == AER_FAULT_ATOMICOP_EGRESS_BLOCKED) {
		/* Reported as fatal for the injection only; the root port's own severity comes back. */
		(void)zorv_pcie_rp_get_atomicop_eg_blk_ser(port_id, &severity);
		(void)zorv_pcie_rp_set_atomicop_eg_blk_ser(port_id, 1);
		aer_pulse(row->insert, port_id);
		(void)zorv_pcie_rp_set_atomicop_eg_blk_ser(port_id, severity);
		return 0;
	}
	aer_pulse(row->insert, port_id);
	return 0;
}
EXPORT_SYMBOL(pcie_tl_aer_err_type_set);
