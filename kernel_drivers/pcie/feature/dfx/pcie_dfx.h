/* Diagnostics of the root ports: loopbacks, the LTSSM tracer, link speeds, error counters, port
 * information and AER injection, for other kernel modules and the pcie_rc sysfs directory. */
#ifndef PCIE_DFX_H
#define PCIE_DFX_H

#include <linux/types.h>

#include "pcie_port_record.h"

#define PCIE_PRINT_FAIL 0xE018
#define PCIE_LTSSM_TRACE_ENTRIES 64

/* A caller's text buffer: output is appended at used_lenth. */
struct print_info {
	char *buff;
	size_t buff_size;
	size_t used_lenth;
};

enum pcie_loop_mode {
	PCI_MAC_IN_PIPE_LOOP = 0,
	PCI_MAC_IN_REMOTE_LOOP = 1,
	PCI_PCS_IN_ENCODE_LOOP = 2,
	PCI_PCS_EXT_BUF_LOOP = 3,
	PCI_PCS_IN_PIPE_LOOP = 4,
	PCI_PCS_EXT_PIPE_LOOP = 5,
	PCI_SERDES_PAR_EXT_LOOP = 6,
	PCI_SERDES_SER_IN_LOOP = 7,
	PCI_SERDES_PAR_IN_LOOP = 8,
	PCI_SERDES_SER_EXT_LOOP = 9,
	PCI_LOOP_MAX = 10,
};

enum pcie_port_type_e {
	PCIE_END_POINT = 0,
	PCIE_ROOT_COMPLEX = 1
};
enum pcie_port_width_e {
	PCIE_WITDH_X1 = 1,
	PCIE_WITDH_X2 = 2,
	PCIE_WITDH_X4 = 4,
	PCIE_WITDH_X8 = 8,
	PCIE_WITDH_X16 = 16,
	PCIE_WITDH_INVALID = 17,
};
enum pcie_port_gen_e {
	PCIE_GEN1_0 = 1,
	PCIE_GEN2_0 = 2,
	PCIE_GEN3_0 = 3,
	PCIE_GEN4_0 = 4
};
enum PCIE_ERR_CNT_TYPE {
	DL_DCRC_ERR = 0,
	DL_LCRC_ERR = 1,
	DL_ERR_TYPE_MAX = 2
};
enum pcie_aer_type {
	PCIE_AER_CE = 0,
	PCIE_AER_UE = 1
};

struct pcie_port_info_s {
	u32 port_type;
	u32 port_width;
	u32 port_gen;
	u32 link_status;
};

struct pcie_ltssm_num_string {
	s32 ltssm;
	char ltssm_c[32];
};

#ifdef __cplusplus
extern "C" {
#endif
extern const struct pcie_ltssm_num_string g_ltssm_string_table[];
extern const char *const g_global_width_name[];

/* Appends to the buffer (skipped when it is absent or full); 0xE018 when the print fails. */
int pcie_print_append(struct print_info *info, const char *fmt, ...)
	__attribute__((format(printf, 2, 3)));
/* -22 with the range line for a port id at or above env_chips x 20, else 0. */
int pcie_dfx_port_check(u32 port_id);
const char *pcie_ltssm_state_name(u32 state);

/* The exported diagnostics. */
int pcie_loopback_set(u32 port_id, u32 mode, u32 enable,
		      struct print_info *info);
int pcie_tracer_config(u32 port_id, struct dfx_tracer_cfg *tracer_cfg);
int pcie_ltssm_trace_show(u32 port_id, struct print_info *info);
int pcie_ltssm_trace_clear(u32 port_id);
int pcie_ltssm_trace_mode_set(u32 port_id, u32 on);
int pcie_get_load_status(u32 port_id, struct print_info *info);
int pcie_mode_get(u32 port_id, struct pcie_port_info_s *port_info);
int pcie_link_speed_change(u32 port_id, u32 speed);
int pcie_speed_capability_set(u32 port_id, u32 max_speed, u32 target_speed);
int pcie_disable_link(u32 port_id);
int pcie_error_code_state_get(u32 port_id, struct print_info *info);
int pcie_port_distribution_get(void);
int pcie_err_cnt_get(u32 port_id, u32 type, u32 *cnt);
int pcie_err_cnt_clear(u32 port_id, u32 type);
int pcie_set_port_en(u32 port_id, u32 enable, u32 time);
int pcie_tl_aer_err_type_set(u32 port_id, u32 aer_type, u32 fault_type);

/* The steps behind them. */
int zorv_mac_loopback_set(u32 port_id, u32 enable);
int zorv_pcs_loopback_set(u32 port_id, u32 mode, u32 enable);
int zorv_pcie_serdes_parallel_external_loopback(u32 port_id, u32 enable);
int pcie_tavix_p0_auto_mode_set(u32 port_id, u32 lanes, u32 enable);
int zorv_pcie_tracer_config(u32 port_id, struct dfx_tracer_cfg *tracer_cfg);
/* entries: 65 values, the capture mode then the trace oldest first; count: 1 + entries read. */
int zorv_pcie_get_ltssm_trace(u32 port_id, u64 *entries, u32 *count);
int zorv_pcie_print_ltssm_trace(const u64 *entries, u32 count,
				struct print_info *info);
int zorv_pcie_mac_reg_debug_pipe8_rd(u32 port_id, struct print_info *info);
int zorv_pcie_error_code_state_get(u32 port_id, struct print_info *info);
int zorv_pcie_port_distribution_get(void);
#ifdef __cplusplus
}
#endif

#endif
