/* The LTSSM tracer of a root port: configuration, reading its 64-entry ring oldest first, and the
 * decoded trace in the log and in a caller's buffer. */
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/module.h>

#include "pcie_dfx.h"
#include "pcie_lane_map.h"
#include "pcie_reg_base.h"
#include "pcie_reg_fields.h"
#include "zorv_log.h"

// Records and shows the link state history of a port. pcie_tracer_config sets what is captured and
// how it is triggered; pcie_ltssm_trace_show checks the port, copies the hardware ring into a
// local array and prints it, to the log and then to the caller's buffer if there is one. The array
// carries the capture mode in slot 0 and the trace from slot 1, a layout the reader and the
// printer both rely on.
#define TRACE_CAP_MODE_BIT 0x80U /* bit 7 of the trace data-mode byte */
// With the 20 us wait this allows about 25 ms for each ring entry.
#define TRACE_READY_POLLS 1250
#define TRACE_READY_WAIT_US 20

// The lookup is linear, so the rows need not be sorted, but the -1 row must stay last: it ends the
// search and supplies the name for unlisted states.
const struct pcie_ltssm_num_string g_ltssm_string_table[] = {
	{ 0x00, "ltssm_init" },
	{ 0x01, "ltssm_reset_pipe_afifo" },
	{ 0x02, "ltssm_detect_quiet" },
	{ 0x03, "ltssm_detect_active" },
	{ 0x04, "ltssm_detect_wait" },
	{ 0x05, "ltssm_detect_pwr_p0" },
	{ 0x06, "ltssm_poll_active" },
	{ 0x07, "ltssm_poll_config" },
	{ 0x08, "ltssm_poll_comp" },
	{ 0x09, "ltssm_config_lw_str" },
	{ 0x0A, "ltssm_config_lw_acc" },
	{ 0x0B, "ltssm_config_ln_wait" },
	{ 0x0C, "ltssm_config_ln_acc" },
	{ 0x0D, "ltssm_config_complete" },
	{ 0x0E, "ltssm_config_idle1" },
	{ 0x0F, "ltssm_config_idle2" },
	{ 0x10, "ltssm_l0" },
	{ 0x11, "ltssm_rx_l0s" },
	{ 0x14, "ltssm_rx_l0s_entry" },
	{ 0x15, "ltssm_rx_l0s_idle" },
	{ 0x16, "ltssm_rx_l0s_fts" },
	{ 0x17, "ltssm_rx_l1" },
	{ 0x18, "ltssm_rx_l2" },
	{ 0x19, "ltssm_tx_beacon_begin" },
	{ 0x1A, "ltssm_tx_beacon_end" },
	{ 0x30, "ltssm_tx_eios_st" },
	{ 0x31, "ltssm_chg_rate_gen1" },
	{ 0x32, "ltssm_change_power" },
	{ 0x33, "ltssm_hot_reset" },
	{ 0x34, "ltssm_disable_p1" },
	{ 0x35, "ltssm_disable_p2" },
	{ 0x38, "ltssm_loopback_entry" },
	{ 0x39, "ltssm_loopback_active" },
	{ 0x3A, "ltssm_loopback_exit" },
	{ 0x20, "ltssm_recovery_rcvlock" },
	{ 0x21, "ltssm_recovery_rcvcfg" },
	{ 0x22, "ltssm_recovery_speed" },
	{ 0x23, "ltssm_recovery_idle1" },
	{ 0x24, "ltssm_recovery_idle2" },
	{ 0x25, "ltssm_recovery_eq_p0" },
	{ 0x26, "ltssm_recovery_eq_p1" },
	{ 0x27, "ltssm_recovery_eq_p2" },
	{ 0x28, "ltssm_recovery_eq_p3" },
	{ -1, "unknown" },
};

const char *pcie_ltssm_state_name(u32 state)
{
	const struct pcie_ltssm_num_string *e;

	for (e = g_ltssm_string_table; e->ltssm != -1; e++) {
		if ((u32)e->ltssm == state) {
			break;
		}
	}
	// If nothing matched, e rests on the end row: state 0x12 has no row and gives "unknown", so
	// callers always get a printable string.
	return e->ltssm_c;
}

int zorv_pcie_tracer_config(u32 port_id, struct dfx_tracer_cfg *tracer_cfg)
{
	u32 mode = 0;

	(void)zorv_pcie_get_sel_trace_rx_data_mode(port_id, &mode);
	// Only bit 7 changes and the rest of the byte is kept: 0x05 becomes 0x85 with a nonzero mode
	// and goes back to 0x05 with zero.
	mode = tracer_cfg->mode != 0 ? (mode | TRACE_CAP_MODE_BIT) :
				       (mode & ~TRACE_CAP_MODE_BIT);
	(void)zorv_pcie_set_sel_trace_rx_data_mode(port_id, mode);
	// Lane, mask, state and timer are written only for a nonzero mode; otherwise the registers
	// keep their earlier values. They go in before the recapture write below.
	if (tracer_cfg->mode != 0) {
		(void)zorv_pcie_set_ltssm_trace_lane_num(
			port_id, tracer_cfg->rec_lane_no);
		(void)zorv_pcie_set_ltssm_trace_signal_mask(
			port_id, tracer_cfg->signal_mask);
		(void)zorv_pcie_set_ltssm_trace_state(port_id,
						      tracer_cfg->trig_state);
		(void)zorv_pcie_set_ltssm_trace_trigger_timer(
			port_id, tracer_cfg->trig_timer);
	}
	(void)zorv_pcie_set_reg_ltssm_tracer_recap(port_id, tracer_cfg->enable);
	return 0;
}

// Unlike the show, clear and mode calls, this one checks against MAX_PORTS and not against the
// chips present.
int pcie_tracer_config(u32 port_id, struct dfx_tracer_cfg *tracer_cfg)
{
	if (port_id >= MAX_PORTS) {
		PCIE_ERR("Port_id(%u) is over MAX_PORTS(%d)\n", port_id,
			 MAX_PORTS);
		return -EINVAL;
	}
	if (tracer_cfg == NULL) {
		PCIE_ERR("tracer_cfg is Null\n");
		return -EINVAL;
	}
	return zorv_pcie_tracer_config(port_id, tracer_cfg);
}
EXPORT_SYMBOL(pcie_tracer_config);

/* One ring entry: set the read address, then wait for its data. */
static int pcie_get_ltssm_loop(u32 port_id, u32 addr, u64 *entries, u32 *n)
{
	u32 ready = 0;
	u32 low = 0;
	u32 high = 0;
	u32 i;

	(void)zorv_pcie_set_reg_ltssm_tracer_raddr(port_id, addr);
	for (i = 0; i < TRACE_READY_POLLS; i++) {
		// The ready value counts only if its own read succeeded.
		if (zorv_pcie_get_ltssm_tracer_data_ok(port_id, &ready) == 0 &&
		    ready != 0) {
			(void)zorv_pcie_get_mac_reg_ltssm_tracer_output_1(
				port_id, &low);
			(void)zorv_pcie_get_mac_reg_ltssm_tracer_output_2(
				port_id, &high);
			// Slot 0 is kept for the capture mode, hence the offset. High word 0x12 and low word
			// 0x34 make 0x1200000034. The count grows only here, so an entry that timed out leaves
			// no gap; the next one takes its slot.
			entries[1 + *n] = ((u64)high << 32) | low;
			(*n)++;
			return 0;
		}
		udelay(TRACE_READY_WAIT_US);
	}
	PCIE_ERR("zorv_pcie_get_ltssm_tracer_data_ok failed!\n");
	return -EBUSY;
}

// The caller must supply room for 65 values: the mode and a full ring of 64. An entry that cannot
// be read is left out, and count tells how many slots are filled.
int zorv_pcie_get_ltssm_trace(u32 port_id, u64 *entries, u32 *count)
{
	u32 mode = 0;
	u32 waddr = 0;
	u32 rolled = 0;
	u32 n = 0;
	u32 addr;

	(void)zorv_pcie_get_sel_trace_rx_data_mode(port_id, &mode);
	entries[0] = (mode & TRACE_CAP_MODE_BIT) != 0 ? 1 : 0;
	(void)zorv_pcie_get_ltssm_tracer_last_waddr(port_id, &waddr);
	(void)zorv_pcie_get_ltssm_tracer_addr_rollback(port_id, &rolled);
	// Keeps the address within 0 to 63, which the wrapped loop needs to come back to its start.
	waddr %= PCIE_LTSSM_TRACE_ENTRIES;
	if (rolled != 0) {
		/* Wrapped: the oldest entry is the one about to be overwritten. */
		addr = waddr;
		// The test comes last because start and end are the same address. With a write address of
		// 10 it reads 10 to 63 and then 0 to 9, all 64 entries.
		do {
			(void)pcie_get_ltssm_loop(port_id, addr, entries, &n);
			addr = (addr + 1) % PCIE_LTSSM_TRACE_ENTRIES;
		} while (addr != waddr);
	} else {
		// Before the first wrap only the addresses below the write address are filled. With 0
		// nothing is read and count is 1, the mode alone.
		for (addr = 0; addr < waddr; addr++) {
			(void)pcie_get_ltssm_loop(port_id, addr, entries, &n);
		}
	}
	*count = 1 + n;
	PCIE_INFO("PCIe[%u] ltssm trace lasttrace_addr:0x%x", port_id, waddr);
	return 0;
}

// Used for both the log and the buffer. Its conversions must match LTSSM_ENTRY_ARGS in number and
// order, and its columns line up with LTSSM_HEADER.
#define LTSSM_ENTRY_FMT \
	"0x%04x %04x   %x  %x  %x  %x  %x  %x  %x  %x  %x  %x  %x     %02x    %x     %x   %02x  %s"
#define LTSSM_HEADER \
	"ltssm[ii]:  63:48 47:32 31 30 29 28 27 26 25 24 23 22 21:20 19:12 11:10 9:6 5:0  ltssm"
// Takes bits hi down to lo, both included. For 0x3D0, bits 9 to 6 give 0xF and bits 5 to 0 give
// 0x10, the state ltssm_l0.
#define BITS(v, hi, lo) \
	((u32)(((v) >> (lo)) & ((1ULL << ((hi) - (lo) + 1)) - 1)))
// The value is evaluated once for each field, so the argument must have no side effects.
#define LTSSM_ENTRY_ARGS(v)                                                 \
	BITS(v, 63, 48), BITS(v, 47, 32), BITS(v, 31, 31), BITS(v, 30, 30), \
		BITS(v, 29, 29), BITS(v, 28, 28), BITS(v, 27, 27),          \
		BITS(v, 26, 26), BITS(v, 25, 25), BITS(v, 24, 24),          \
		BITS(v, 23, 23), BITS(v, 22, 22), BITS(v, 21, 20),          \
		BITS(v, 19, 12), BITS(v, 11, 10), BITS(v, 9, 6),            \
		BITS(v, 5, 0), pcie_ltssm_state_name(BITS(v, 5, 0))

// The log gets the whole trace before the buffer is touched, so a failed append loses nothing
// there. Without a buffer the log is the only output.
int zorv_pcie_print_ltssm_trace(const u64 *entries, u32 count,
				struct print_info *info)
{
	u32 i;

	PCIE_INFO("ltssm tracer:\n");
	PCIE_INFO("\ttrace mode: %llx\n", (unsigned long long)entries[0]);
	PCIE_INFO("\t" LTSSM_HEADER "\n");
	// Starts at 1 because slot 0 is the mode, so the printed numbers begin at 01 for the oldest
	// entry.
	for (i = 1; i < count; i++) {
		PCIE_INFO("\tltssm[%02u]: " LTSSM_ENTRY_FMT "\n", i,
			  LTSSM_ENTRY_ARGS(entries[i]));
	}
	if (info == NULL) {
		return 0;
	}
	if (pcie_print_append(info, "\r\n ltssm tracer: ") != 0 ||
	    pcie_print_append(info, "\r\n trace mode: %llx",
			      (unsigned long long)entries[0]) != 0 ||
	    pcie_print_append(info, "\r\n " LTSSM_HEADER) != 0) {
		return PCIE_PRINT_FAIL;
	}
	for (i = 1; i < count; i++) {
		if (pcie_print_append(info,
				      "\r\n ltssm[%02u]: " LTSSM_ENTRY_FMT, i,
				      LTSSM_ENTRY_ARGS(entries[i])) != 0) {
			// Stops at the first failed append; the lines already added stay in the buffer.
			return PCIE_PRINT_FAIL;
		}
	}
	return 0;
}

// Once the port id is accepted the result is 0, even if entries timed out or the buffer print
// failed.
int pcie_ltssm_trace_show(u32 port_id, struct print_info *info)
{
	// Sized for the worst case, a wrapped ring plus the mode slot.
	u64 entries[PCIE_LTSSM_TRACE_ENTRIES + 1] = { 0 };
	u32 count = 0;
	int ret;

	ret = pcie_dfx_port_check(port_id);
	if (ret != 0) {
		return ret;
	}
	(void)zorv_pcie_get_ltssm_trace(port_id, entries, &count);
	(void)zorv_pcie_print_ltssm_trace(entries, count, info);
	return 0;
}
EXPORT_SYMBOL(pcie_ltssm_trace_show);

// Clears by requesting a recapture, through the same setter that the configuration ends with. A
// bad port gives PCIE_PARAM_BAD here, not -EINVAL.
int pcie_ltssm_trace_clear(u32 port_id)
{
	if (port_id >= env_chips * PORTS_PER_CHIP) {
		return PCIE_PARAM_BAD;
	}
	return zorv_pcie_set_reg_ltssm_tracer_recap(port_id, 1);
}
EXPORT_SYMBOL(pcie_ltssm_trace_clear);

int pcie_ltssm_trace_mode_set(u32 port_id, u32 on)
{
	if (port_id >= env_chips * PORTS_PER_CHIP) {
		return PCIE_PARAM_BAD;
	}
	// Any nonzero request is reduced to 1 before it reaches the field.
	return zorv_pcie_set_reg_ltssm_tracer_cap_mode(port_id,
						       on != 0 ? 1 : 0);
}
EXPORT_SYMBOL(pcie_ltssm_trace_mode_set);
