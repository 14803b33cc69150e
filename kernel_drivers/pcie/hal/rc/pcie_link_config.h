/* Configuration captured from the firmware at load, the link bring-up that writes it back, and the
 * port reset and power-off built on them. */
#ifndef PCIE_LINK_CONFIG_H
#define PCIE_LINK_CONFIG_H

#include <linux/types.h>

#include "pcie_port_record.h"

/* Joins the settings captured at load to the code that later writes them back. The port controls
   take one captured structure or plain value and write it for a single port, so the bring-up can
   apply them one after another. Port reset runs pcie_rc_establish_link again once the controller
   has been reset, then puts the RAS settings and configuration space back. The RAS unmask thread
   works apart from this on one shared ras_check_info. */
#define PCIE_DEREST_FAIL 0x10000003
#define PCIE_TL_CREDIT_ROWS 8

/* The RAS check state: enables set at load, counters touched only by the thread. */
struct ras_check_info {
	/* Indexed by chip; zero makes the thread skip that chip. */
	u32 ap_ras_check_en[MAX_CHIPS];
	/* Element 0 counts passes in a row that found both watched enables off; it returns to 0 when
	   one is on, or when the third pass turns them on again. */
	u32 ap_ras_check_cnt[MAX_CHIPS][6];
	u32 port_ras_check_en[MAX_PORTS];
	/* Indexed by chip * PORTS_PER_CHIP + port in chip; element 0 counts passes in a row with a
	   masked NFE group. */
	u32 port_ras_check_cnt[MAX_PORTS][6];
};

#ifdef __cplusplus
extern "C" {
#endif
extern const struct port_tl_cfg g_pcie_tl_credit_data[PCIE_TL_CREDIT_ROWS];
extern const struct fill_back_reg g_pcie_tl_reg_default[FILL_BACK_REG_NUM];
extern const struct fill_back_reg g_pcie_dl_reg_default[FILL_BACK_REG_NUM];
extern const struct fill_back_reg g_pcie_mac_reg_default[FILL_BACK_REG_NUM];
extern const struct fill_back_reg g_pcie_cfg_reg_default[FILL_BACK_REG_NUM];

/* Capture at load. */
int pcie_get_bios_config(void);
int pcie_get_bios_config_each_chip(u32 chip_id, u32 valid_bitmap);
int pcie_get_port_config(u32 port_id);
int pcie_get_port_link_config(u32 port_id);
int pcie_get_ras_port_config(u32 port_id);
int pcie_save_cfgspace_reg(u32 port_id);
int pcie_set_ras_port_config(u32 port_id);
u32 pcie_port_valid_captured(u32 port_id);

/* Link bring-up. */
int pcie_rc_establish_link(u32 port_id);
int pcie_establish_link(struct ltssm_cfg *cfg);
int pcie_config_init(struct ltssm_cfg *cfg);
int rc_cfg_def_config(u32 port_id);
int pcie_rp_cfg_equalization(u32 port_id);
int rc_tl_init(u32 port_id);
int pcie_rp_tl_credit_config(u32 port_id);
int pcie_set_tl_credit(u32 port_id, u32 mode, struct port_tl_cfg *out);
int pcie_get_tl_credit_reg_config(u32 port_id, struct port_tl_cfg *cfg);
int pcie_set_tl_credit_reg_config(u32 port_id, const struct port_tl_cfg *cfg);

/* Port controls. */
u32 get_port_width(u32 port_id);
int pcie_global_set_port_mode(u32 port_id, u32 mode);
int pcie_global_get_port_mode(u32 port_id, u32 *mode);
int pcie_get_port_en_enable(u32 port_id, u32 *on);
int pcie_set_cdt_initup(u32 port_id);
int pcie_set_cdt_initup_df(u32 port_id);
int pcie_port_linkdown_clr_port_en(u32 port_id,
				   const struct port_global_cfg *cfg);
int pcie_port_linkdown_rst_en(u32 port_id, const struct port_global_cfg *cfg);
int pcie_port_equalization_config(u32 port_id,
				  const struct equalization_cfg *cfg);
int pcie_port_dl_config(u32 port_id, const struct port_dl_link_cfg *cfg);
int pcie_port_mac_config(u32 port_id, u32 port_mode,
			 const struct port_mac_cfg *cfg);
int set_pcie_port_mac_cfg(u32 port_id, const struct port_mac_cfg *cfg);
/* lanes counts up from the port's own first lane; a run past lane 15 of the core gives
   PCIE_PORT_BAD. */
int pcie_set_gen3_pipe_link_width(u32 port_id, u32 lanes, u32 width_16);
int pcie_set_gen3_pipe_link_width_cs(u32 port_id, u32 lanes, u32 width_16);

/* Port reset and power-off. */
int pcie_port_reset(u32 port_id);
int pcie_core2_port0_reset(u32 port_id);
int pcie_port_reset_poweroff(u32 port_id);
/* The hardware half of pcie_port_reset_poweroff. It leaves port_status alone, so only the outer
   call makes a concurrent reset give way. */
int zorv_pcie_port_reset_poweroff(u32 port_id);
void set_serdes(u32 port_id);
int set_pcie_dbg_subctrl_reg(u32 port_id, u32 port_in_chip, u32 lanes);

/* The RAS unmask thread. */
int pcie_ras_check_chip_info_init(u32 chip_id, u32 val);
int pcie_ras_check_port_info_init(u32 port_id, u32 val);
int pcie_ras_int_unmask_thread_init(void);
/* Returns once the thread has exited, which can take the rest of its one-second sleep. */
int pcie_ras_int_unmask_stop_init(void);
int pcie_ras_int_unmask_thread(void *data);
int pcie_ap_ras_check_cs(u32 chip_id, struct ras_check_info *info);
void pcie_port_check_restore_cfg(struct ras_check_info *info);
struct ras_check_info *pcie_ras_check_info(void);
#ifdef __cplusplus
}
#endif

#endif
