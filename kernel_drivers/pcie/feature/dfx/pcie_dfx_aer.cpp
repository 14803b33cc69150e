/* AER error injection: a root port reports the error whose TL insertion bit is pulsed. The fault
 * type is the number of the error's bit in the AER correctable or uncorrectable status register
 * (the bit's position, not the kernel's PCI_ERR_COR_* or PCI_ERR_UNC_* mask of it). */
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_dfx.h"
#include "pcie_reg_fields.h"
#include "zorv_log.h"

// Turns a severity and a fault number into one pulse of an insertion bit. pcie_tl_aer_err_type_set
// checks the port and the severity, looks the pair up in g_aer_rows, logs the row's note if it has
// one and passes the row's setter to aer_pulse. The egress-blocked AtomicOp fault also has its
// severity changed around the pulse. Supporting another fault of the plain kind takes only a new
// row.
#define AER_FAULT_ATOMICOP_EGRESS_BLOCKED 24

// The setters share this signature, so a table row can name one and aer_pulse can drive it without
// knowing which bit it is.
typedef int (*pcie_aer_insert_fn)(u32 id, u32 val);

// NONE is 0, so a row that leaves out its note logs nothing.
enum aer_note {
	AER_NOTE_NONE = 0,
	AER_NOTE_INFO,
	AER_NOTE_WARN
};

/* One fault type: the insertion bit (none for the types only reported as not used) and the line
 * logged first (none where note is AER_NOTE_NONE). */
struct pcie_aer_row {
	// Severity and fault number together form the key, as numbers repeat between the two: 12 is
	// the replay timer time-out among the correctable errors and a poisoned TLP among the
	// uncorrectable ones.
	u32 type;
	// A bit position, so 12 stands for the status mask 0x1000.
	u32 fault;
	// NULL means that the request is accepted but nothing is injected.
	pcie_aer_insert_fn insert;
	enum aer_note note;
	const char *text;
};

// No pair occurs twice, so the order of the rows does not matter to the search. Fields left out
// are zero or NULL.
static const struct pcie_aer_row g_aer_rows[] = {
	{ .type = PCIE_AER_CE,
	  .fault = 0,
	  .insert = zorv_pcie_set_tl_rx_err_st },
	{ .type = PCIE_AER_CE,
	  .fault = 6,
	  .insert = zorv_pcie_set_tl_bad_tlp_st },
	{ .type = PCIE_AER_CE,
	  .fault = 7,
	  .insert = zorv_pcie_set_tl_bad_dllp_st },
	{ .type = PCIE_AER_CE,
	  .fault = 8,
	  .insert = zorv_pcie_set_tl_reply_num_rollover_st },
	{ .type = PCIE_AER_CE,
	  .fault = 12,
	  .insert = zorv_pcie_set_tl_reply_timer_timout_st },
	{ .type = PCIE_AER_CE,
	  .fault = 13,
	  .insert = NULL,
	  .note = AER_NOTE_WARN,
	  .text = "Advisory nonROfatal error status,not used\n" },
	{ .type = PCIE_AER_CE,
	  .fault = 14,
	  .insert = NULL,
	  .note = AER_NOTE_WARN,
	  .text = "Correctable internal error status,not used\n" },
	{ .type = PCIE_AER_CE,
	  .fault = 15,
	  .insert = NULL,
	  .note = AER_NOTE_WARN,
	  .text = "Header log overflow status.not used\n" },
	{ .type = PCIE_AER_UE,
	  .fault = 4,
	  .insert = zorv_pcie_set_tl_dl_protocal_err_st },
	{ .type = PCIE_AER_UE,
	  .fault = 5,
	  .insert = zorv_pcie_set_tl_sur_down_err_st },
	{ .type = PCIE_AER_UE,
	  .fault = 12,
	  .insert = zorv_pcie_set_tl_poisoned_tlp_st },
	{ .type = PCIE_AER_UE,
	  .fault = 13,
	  .insert = zorv_pcie_set_tl_fc_protocol_err_st },
	{ .type = PCIE_AER_UE,
	  .fault = 14,
	  .insert = zorv_pcie_set_tl_cpl_timeeout_st },
	{ .type = PCIE_AER_UE,
	  .fault = 15,
	  .insert = zorv_pcie_set_tl_cpl_abort_st },
	{ .type = PCIE_AER_UE,
	  .fault = 16,
	  .insert = zorv_pcie_set_tl_unexp_cpl_st },
	{ .type = PCIE_AER_UE,
	  .fault = 17,
	  .insert = zorv_pcie_set_tl_rcv_overflow_st },
	{ .type = PCIE_AER_UE,
	  .fault = 18,
	  .insert = zorv_pcie_set_tl_mal_tlp_st },
	{ .type = PCIE_AER_UE,
	  .fault = 19,
	  .insert = zorv_pcie_set_tl_ecrc_err_st },
	{ .type = PCIE_AER_UE,
	  .fault = 20,
	  .insert = zorv_pcie_set_tl_ur_err_st },
	{ .type = PCIE_AER_UE,
	  .fault = 21,
	  .insert = zorv_pcie_set_tl_acs_vio_st,
	  .note = AER_NOTE_INFO,
	  .text = "ACS violation status,used for RP\n" },
	{ .type = PCIE_AER_UE,
	  .fault = 22,
	  .insert = NULL,
	  .note = AER_NOTE_WARN,
	  .text = "uncorrectable internal error status,not used\n" },
	{ .type = PCIE_AER_UE,
	  .fault = 23,
	  .insert = NULL,
	  .note = AER_NOTE_WARN,
	  .text = "multicast block status,not used\n" },
	{ .type = PCIE_AER_UE,
	  .fault = 24,
	  .insert = zorv_pcie_set_tl_atomicop_eg_blk_st,
	  .note = AER_NOTE_INFO,
	  .text = "AtomicOP egress port block status,used for RP\n" },
	{ .type = PCIE_AER_UE,
	  .fault = 25,
	  .insert = zorv_pcie_set_tl_tlp_pfx_blk_err_st,
	  .note = AER_NOTE_INFO,
	  .text = "TLP prefix block error status,used for RP\n" },
	{ .type = PCIE_AER_UE,
	  .fault = 26,
	  .insert = zorv_pcie_set_tl_poisoned_tlp_egress_blk_err_st,
	  .note = AER_NOTE_INFO,
	  .text = "Poisoned TLP Egress Blocked Status, used for RP\n" },
};

// Raises the bit, holds it for 1 ms and drops it again, so that it does not stay asserted after
// the call. The statuses are ignored, so the bit is dropped even if raising it reported an error.
// mdelay spins rather than sleeps.
static void aer_pulse(pcie_aer_insert_fn insert, u32 port_id)
{
	(void)insert(port_id, 1);
	mdelay(1);
	(void)insert(port_id, 0);
}

// A result of 0 means that the request was accepted: the pulse was issued, or the type is one that
// is only noted as not used. Whether the port then reported the error is not checked here.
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
	// A known severity does not make every number valid: fault 5 has an uncorrectable row but no
	// correctable one, so the correctable request ends here.
	if (row == NULL) {
		return -EINVAL;
	}
	// The note is logged before the injection, so it stands ahead of what the error itself may
	// log.
	if (row->note == AER_NOTE_WARN) {
		PCIE_WARN("%s", row->text);
	} else if (row->note == AER_NOTE_INFO) {
		PCIE_INFO("%s", row->text);
	}
	// The types noted as not used stop here with success and touch no register.
	if (row->insert == NULL) {
		return 0;
	}
	// The order matters: the severity is read before it is overwritten, the pulse comes while it
	// is 1, and the saved value is written back last.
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
