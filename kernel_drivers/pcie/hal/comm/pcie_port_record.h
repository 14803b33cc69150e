/* The per-port record rc_ltssm (shared with user space through the UIO map), the port status
 * values and the per-port locks. */
#ifndef PCIE_PORT_RECORD_H
#define PCIE_PORT_RECORD_H

#include <linux/spinlock.h>
#include <linux/types.h>

/* Lays out the shared memory in which each port has one record, and declares the access to it.
   Once pcie_rc_ltssm_addr_set has pointed the slots at the memory, callers look up a record by
   port id and change its status through functions that hold the port's lock. Since user space maps
   the same bytes, field order, widths and sizes are a binary interface: both sides must change
   together. */
#define MAX_CHIPS 4
#define PORTS_PER_CHIP 20
#define MAX_PORTS (MAX_CHIPS * PORTS_PER_CHIP)
#define FILL_BACK_REG_NUM 20

/* The stride between records, which has to equal sizeof(struct rc_ltssm): 8 bytes of status, 464
   of ltssm_cfg and 960 of port_cfg make 1432. All 80 records take 114560 bytes. */
#define PCIE_RC_LTSSM_SIZE 1432
#define PCIE_UIO_SHM_SIZE 0x20000
#define PCIE_UIO_SHM_RECORDS 4096
#define PCIE_UIO_SHM_PORTID_DEFAULT 0x23333

/* The values need 64 bits, which is why the record stores the status as u64. A zeroed record reads
   as PORT_UNUSED. */
typedef enum {
	PORT_UNUSED = 0,
	BIOS_INITED = 0x1111111111111111ULL,
	SDK_READY = 0x2222222222222222ULL,
	RESETTING = 0x3333333333333333ULL,
	/* From this state or POWEROFFED, neither the ready call nor the reset's entry check moves the
	   port on. */
	POWEROFFING = 0x4444444444444444ULL,
	POWEROFFED = 0x5555555555555555ULL,
	ERR_STATUS = 0x6666666666666666ULL,
} pcie_status;

/* A hook slot: names an operation; never called through. */
typedef u64 pcie_hook_slot;

/* Three 32-bit words, so an entry takes 12 bytes. */
struct fill_back_reg {
	s32 index; /* -1 ends the list */
	u32 offset;
	u32 val;
};

struct port_global_cfg {
	u32 port_en;
	u32 port_mode;
	u32 lane_num;
	u32 linkdown_clr_port_en;
	u32 linkdown_rst_en;
};

struct equalization_cfg {
	u32 adj_en;
	u32 timer;
	u32 test_en;
	u32 reg_phy_eq_fb_sel;
	u32 reg_8g_tavix_mode_en;
	u32 gen3_eq_rcv_lock_af_phase13_ctle_apt_en;
	u32 rcv_speed_pull_up_rx_preset_en;
	u32 gen3_eq_phase23_ctle_apt_en;
	u32 rcv_lock_hold_rate;
	u32 reg_switch_eq_mode_mask;
	u32 gen4_eq_rcv_lock_af_phase13_ctle_apt_en;
	u32 gen4_eq_phase23_ctle_apt_en;
	u32 gen3_eq_phase01_ctle_apt_en;
	u32 gen4_eq_phase01_ctle_apt_en;
	u32 gen3_eq_phase23_ffe_ctle_adj_en;
	u32 gen4_eq_phase23_ffe_ctle_adj_en;
	u32 reg_16g_tavix_mode_en;
	u32 reg_16g_ds_use_rx_preset_en;
	u32 reg_8g_eq_fix_lp_tx_preset;
	u32 reg_16g_eq_fix_lp_tx_preset;
	u32 reg_8g_eq_fix_lp_tx_use_preset;
	u32 reg_16g_eq_fix_lp_tx_use_preset;
	u32 link_control3_register01;
	u32 link_control3_register23;
	u32 link_control3_register45;
	u32 link_control3_register67;
	u32 link_control3_register89;
	u32 link_control3_register1011;
	u32 link_control3_register1213;
	u32 link_control3_register1415;
	u32 gen4_phy_cap_reg20;
	u32 gen4_phy_cap_reg24;
	u32 gen4_phy_cap_reg28;
	u32 gen4_phy_cap_reg2c;
	u32 cfg_phase23_hold_timer;
	u32 cfg_rcv_lock_hold_timer;
	u32 cfg_phase0_hold_timer;
	u32 mac_preset_table0;
	u32 reg_preset_num;
	u32 mac_preset_table1;
	u32 cfg_merit_step;
	/* Brings the words before the hook slot to 42, or 168 bytes, so the 8-byte slot follows
	   without hidden padding. */
	u32 reserved;
	pcie_hook_slot pfn_equalization_config;
};

struct port_mac_cfg {
	u32 auto_speed_change_en;
	u32 first_auto_speed_change_en;
	u32 rc_link_number;
	u32 scrambel_disable_g3;
	u32 scrambel_disable_g12;
	u32 skp_intval_sris;
	u32 skp_intval_srns;
	u32 n_fts;
	u32 debug_en;
	u32 disable_enter_disable;
	u32 disable_enter_hotreset;
	u32 disable_enter_loopback;
	u32 disable_enter_compliance;
	u32 lane_num;
	u32 data_width_16;
};

struct port_dl_link_cfg {
	u32 tx_fc_init_cycle;
	u32 ack_latency_cycle_g1;
	u32 ack_latency_cycle_g2;
	u32 ack_latency_cycle_g3;
	u32 ack_latency_cycle_g4;
	u32 rx_nak_tlp_num_limit;
	u32 replay_cycle;
	u32 init_fc_send_en_valid;
	u32 init_fc_send_en_val;
};

struct port_tl_cfg {
	u32 ph_vc0_cdt;
	u32 pd_vc0_cdt;
	u32 nph_vc0_cdt;
	u32 npd_vc0_cdt;
	u32 cplh_vc0_cdt;
	u32 cpld_vc0_cdt;
	u32 ph_vc0_scale;
	u32 pd_vc0_scale;
	u32 nph_vc0_scale;
	u32 npd_vc0_scale;
	u32 cplh_vc0_scale;
	u32 cpld_vc0_scale;
	u32 ph_vc0_cdt_df;
	u32 pd_vc0_cdt_df;
	u32 nph_vc0_cdt_df;
	u32 npd_vc0_cdt_df;
	u32 cplh_vc0_cdt_df;
	u32 cpld_vc0_cdt_df;
};

struct dfx_tracer_cfg {
	u32 enable;
	u32 mode;
	u32 rec_lane_no;
	u32 signal_mask;
	u32 trig_state;
	u32 trig_timer;
};

struct pcie_link_dbug {
	pcie_hook_slot port_debug_start;
	pcie_hook_slot port_debug_end;
};

/* The seven words and the five of glb_cfg fill 48 bytes, so equ_cfg starts on an 8-byte boundary;
   the whole structure takes 464 bytes. An inserted field would shift everything behind it for user
   space too. */
struct ltssm_cfg {
	u32 port_id;
	u32 max_sup_width;
	u32 max_lk_spd;
	u32 target_speed;
	u32 feature_exchange_en_vld;
	u32 feature_exchange_en;
	u32 reset_level;
	struct port_global_cfg glb_cfg;
	struct equalization_cfg equ_cfg;
	struct port_mac_cfg mac_cfg;
	struct port_dl_link_cfg dl_cfg;
	struct port_tl_cfg tl_cfg;
	struct dfx_tracer_cfg tracer_cfg;
	pcie_hook_slot pfn_cfg_def_init;
	pcie_hook_slot pfn_tl_init;
	pcie_hook_slot pfn_ap_init;
	u32 tgt_lk_width;
	u32 tgt_lk_spd;
	struct pcie_link_dbug link_debug;
};

/* Four lists of 20 entries at 12 bytes each, 960 bytes in all. */
struct port_info_cfg {
	struct fill_back_reg tl_reg[FILL_BACK_REG_NUM];
	struct fill_back_reg dl_reg[FILL_BACK_REG_NUM];
	struct fill_back_reg mac_reg[FILL_BACK_REG_NUM];
	struct fill_back_reg cfg_reg[FILL_BACK_REG_NUM];
};

struct rc_ltssm {
	/* Holds a pcie_status value; the status functions read and write it under the port's spinlock. */
	u64 port_status;
	struct ltssm_cfg ltssm_cfg;
	struct port_info_cfg port_cfg;
};

#ifdef __cplusplus
extern "C" {
#endif
/* NULL for an id of 80 or more, and also while no shared memory is attached. */
struct rc_ltssm *get_rc_ltssm(u32 port_id);
/* Gives the address of the slot, so for a valid id the result is not NULL even when the slot
   itself is empty. */
struct rc_ltssm **get_rc_ltssm_p(u32 port_id);
spinlock_t *get_rc_port_lock(u32 port_id);
/* Has to run before the first status call, since those take the locks it initialises. */
int pcie_port_lock_init(void);
/* Points the 80 record slots at the shared memory's records. */
void pcie_rc_ltssm_addr_set(u8 *start);
void pcie_rc_ltssm_addr_clear(void);
/* Returns 1 for a port in use, 0 for PORT_UNUSED and -EINVAL without a record, so a plain nonzero
   test would take the error for a valid port. */
int pcie_get_port_status_valid(u32 port_id);
/* Also returns 0 when a power-off keeps the status from changing. */
int pcie_set_port_status_ready(u32 port_id);
/* The reset's entry check: flag 1 when powering off, else the port becomes RESETTING. */
void pcie_check_port_poweroff_status(u32 port_id, u32 *flag);
/* The checks between later steps of a reset: flag only, the status is left as it is. */
void pcie_poll_port_poweroff_status(u32 port_id, u32 *flag);
#ifdef __cplusplus
}
#endif

#endif
