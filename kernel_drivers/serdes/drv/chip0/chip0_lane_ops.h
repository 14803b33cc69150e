/* Operations of the chip operation table beyond the core: per-lane operations, reports and access,
 * bring-up and re-initialisation, use-mode switches, and the operations under the busy words. */
#ifndef CHIP0_LANE_OPS_H
#define CHIP0_LANE_OPS_H

#include "chip0_serdes.h"
#include "tavix_adapt_types.h"
#include "tavsd_cfg_func.h"
#include "tavsd_save.h"

/* Lane resolution and class-slot calls shared by the lane operations; the messages name the calling
 * operation and its source line. */
void chip0_chk_err_at(const char *func, int line, const char *call_text,
		      u32 ret);
void chip0_para_err_at(const char *func, int line, const char *cond_text);
u32 chip0_lane_resolve(const char *func, int line, u32 chip_id, u32 phy_sds_id,
		       CHIP_SERDES_INFO_ALL_S *chip_info,
		       TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func, u32 step);
u32 chip0_slot_ret(const char *func, int line, u32 ret, u32 step);
/* A failed call (ret not 0) is reported by its text and composed with step. */
u32 chip0_call_ret(const char *func, int line, const char *call_text, u32 ret,
		   u32 step);
/* Reports an empty slot and gives the status it stands for (14). */
u32 chip0_slot_empty(const char *member_text);
u32 chip0_slot_null(const char *func, int line, const char *member_text,
		    u32 step);
void chip0_macro_ctx(u32 chip_id, u32 macro_id,
		     CHIP_SERDES_INFO_ALL_S *chip_info);

#define CHIP0_LANE_RESOLVE(chip_id, phy_sds_id, chip_info, tavix_cfg_func, \
			   step)                                           \
	chip0_lane_resolve(__func__, __LINE__, (chip_id), (phy_sds_id),    \
			   (chip_info), (tavix_cfg_func), (step))
/* Calls one class slot and composes its status; an empty slot is reported, never called. The _AT
 * form reports for the operation at func and line, for a helper that works for several. */
#define CHIP0_SLOT_CALL_AT(func, line, cfg, member, step, ...)               \
	(((cfg)->member == NULL) ?                                           \
		 chip0_slot_null((func), (line), "tavix_cfg_func->" #member, \
				 (step)) :                                   \
		 chip0_slot_ret((func), (line), (cfg)->member(__VA_ARGS__),  \
				(step)))
#define CHIP0_SLOT_CALL(cfg, member, step, ...) \
	CHIP0_SLOT_CALL_AT(__func__, __LINE__, cfg, member, step, __VA_ARGS__)
#define CHIP0_CHK_ERR(call_text, ret) \
	chip0_chk_err_at(__func__, __LINE__, (call_text), (ret))

/* A text report's status: a failed step's own, else no_text when there was no text to write into. */
static inline u32 chip0_text_ret(u32 ret, const char *out_str,
				 const u32 *str_offset, u32 no_text)
{
	if (ret != 0) {
		return ret;
	}
	return (out_str != NULL && str_offset != NULL) ? 0 : no_text;
}

/* Busy words taken for one class slot call. */
typedef struct {
	void *handle;
	void *eye_lock;
} CHIP0_BUSY_S;

CHIP0_BUSY_S chip0_busy_take(const CHIP_SERDES_INFO_ALL_S *chip_info);
void chip0_busy_give(const CHIP_SERDES_INFO_ALL_S *chip_info,
		     const CHIP0_BUSY_S *busy);
/* The slot's own status under the busy words; an empty slot is reported, not called. The caller
 * composes the status once the words are given back. */
#define CHIP0_BUSY_SLOT(cfg, member, ...)                       \
	(((cfg)->member == NULL) ?                              \
		 chip0_slot_empty("tavix_cfg_func->" #member) : \
		 (cfg)->member(__VA_ARGS__))

/* Emits the prototype of chip0_<op> for each row of the lane list but the NONE rows. */
#define CHIP0_LANE_OP_DECL_NONE(op, params)
#define CHIP0_LANE_OP_DECL_OWN(op, params) \
	u32 chip0_##op CHIP_SERDES_PARAMS_##params;
#define CHIP0_LANE_OP_DECL_LANE CHIP0_LANE_OP_DECL_OWN
#define CHIP_SERDES_LANE_OP(op, slot, exported, params, args, chip0, \
			    chip0_spec)                              \
	CHIP0_LANE_OP_DECL_##chip0(op, params)
#include "chip_serdes_lane_ops.h"
#undef CHIP_SERDES_LANE_OP

/* Reports and plans */
const TAVIX_SERDES_PLAN_S *
chip0_serdes_get_cs_fre_plan(u32 chip_id, u32 macro_id, u32 cs_id);

/* Register access, status and utilities */
u32 chip0_serdes_status_get(TAVIX_KEY_STATUS_S *pst_key,
			    TAVIX_DATA_STATUS_S *pst_data);
u32 chip0_serdes_show_version(void);

/* Operations under the macro busy words */
u32 chip_serdes_adapt_process_sub(u32 chip_id, u32 phy_sds_id,
				  SERDES_ADAPT_PROTECT_S *adapt_protect_info);
u32 chip_serdes_set_loopback_process(u32 chip_id, u32 phy_sds_id,
				     SERDES_LOOPBACK_TYPE_E loopback_type);

/* Bring-up */
u32 chip0_serdes_par_init_data(u32 chip_id, u32 lane_num,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       TAVIX_MACRO_INIT_S *all_serdes_use_info);
u32 chip0_serdes_par_init_process(u32 chip_id,
				  TAVIX_MACRO_INIT_S *all_serdes_use_info);
u32 chip0_serdes_init_info_chk(u32 chip_id, u32 lane_num,
			       const TAVIX_API_SERDES_INIT_S *serdes_use_info);
void tavsd_cs_init_data_cfg(TAVIX_CS_USE_S *cs_info, u32 cs_id,
			    const TAVIX_API_SERDES_INIT_S *serdes_use_info,
			    const TAVIX_SERDES_PLAN_S *chip_serdes_plan);
void tavsd_ds_init_data_cfg(TAVIX_DS_USE_S *ds_info, u32 used_cs_id,
			    const TAVIX_API_SERDES_INIT_S *serdes_use_info,
			    const TAVIX_SERDES_PLAN_S *chip_serdes_plan);
u32 tavsd_cs_init_det(const TAVIX_SERDES_PLAN_S *pre_fre_plan,
		      const TAVIX_SERDES_PLAN_S *chip_serdes_plan,
		      const TAVIX_API_SERDES_INIT_S *serdes_use_info);

/* Load-time synchronisation of one macro */
u32 chip0_serdes_software_sync_hw(u32 chip_id, u32 macro_id,
				  u32 refclk0freq_khz, u32 refclk1freq_khz);
u32 chip0_serdes_software_sync_hw_get_csclk(
	const CHIP_SERDES_INFO_ALL_S *chip_info, u32 pll_id,
	u32 refclk0freq_khz, u32 refclk1freq_khz, u32 *pll_clk);

/* Use modes and the reuse and clock registers */
u32 chip0_serdes_clock_init(u32 chip_id, u32 tavix_id,
			    CHIP_SERDES_REUSE_CLK_CFG_S *cfg);
CHIP_SERDES_REUSE_CLK_CFG_S *chip0_serdes_reuse_cfg_get(u32 chip_id,
							u32 macro_id);
/* Back to the module's defaults for every macro of the chip, as before its first switch. */
void chip0_serdes_reuse_cfg_reset(u32 chip_id);
u32 chip0_serdes_set_sata_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 ssc_en);
u32 chip0_serdes_set_pcie_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 ssc_en);
u32 chip0_serdes_set_sas_mode(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info,
			      u32 ssc_en);
u32 chip0_serdes_set_eth_mode(u32 chip_id, u32 macro_id,
			      TAVIX_API_SERDES_INIT_S *serdes_use_info,
			      u32 pll0_rate_mode, u32 pll1_rate_mode,
			      u32 pll_id);
u32 chip0_serdes_set_qolx_mode(u32 chip_id, u32 macro_id,
			       TAVIX_API_SERDES_INIT_S *serdes_use_info,
			       u32 qolx_rate);

/* Register sets of the use-mode switches */
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_sata;
extern const CHIP_SERDES_REUSE_CLK_CFG_S
	*const p_reuse_cfg_pcie[CHIP0_SERDES_ALL_MACRO_NUM];
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_sas;
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_eth;
extern const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_qolx;

#endif
