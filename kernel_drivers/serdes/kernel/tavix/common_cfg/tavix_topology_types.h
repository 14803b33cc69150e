/* Description of one chip (macros, lane map, frequency plans, reuse and clock registers), the lane
 * context handed to every macro-model operation and the per-macro busy record. */
#ifndef TAVIX_TOPOLOGY_TYPES_H
#define TAVIX_TOPOLOGY_TYPES_H

#include <linux/atomic.h>

#include "tavix_lane_types.h"
#include "tavix_save_types.h"

#define CHIP0_CHIP_NUM 4
#define CHIP0_SERDES_ALL_MACRO_NUM 11
#define CHIP0_SERDES_ALL_LANE_NUM 68
#define CHIP0_TQ7_MACRO_NUM 4
#define CHIP0_SERDES_PLAN_NUM 21
#define TAVIX_CHIP_MAX_NUM 8
#define SERDES_ID_ALL 0xFFFFFFFFU
#define CHIP_MACRO_CS_MAX 2
#define CHIP_MACRO_DS_MAX 8

typedef u32 (*SERDES_WRITE_REG_PTR)(u32 chip_id, u32 macro_id, u32 reg,
				    u32 data);
typedef u32 (*SERDES_READ_REG_PTR)(u32 chip_id, u32 macro_id, u32 reg,
				   u32 *data);
typedef u32 (*SERDES_SAVE_PROCESS_PTR)(u32 chip_id, u32 macro_id,
				       TAVIX_WR_CTRL_E save_ctl,
				       TAVIX_SAVE_TYPE_E save_type, u32 offset,
				       TAVIX_SAVE_DATA_U *save_data);
typedef u32 (*SERDES_GLB_PROCESS_PTR)(void **macro_use_info, u32 chip_id,
				      u32 macro_id);
typedef u32 (*SERDES_TOP_SETTING_PTR)(u32 chip_id, u32 macro_id,
				      TAVIX_WR_CTRL_E wr_ctl,
				      TAVIX_TOP_SET_TYPE_E top_set_type,
				      u32 offset, u32 *match_flag,
				      TAVIX_TOP_SET_U *top_set_data);

typedef struct {
	u32 csh_flag;
} CHIP_CS_INFO_S;

typedef struct {
	u32 rsv;
} CHIP_DS_INFO_S;

typedef struct {
	SERDES_WRITE_REG_PTR write_reg_ptr;
	SERDES_READ_REG_PTR read_reg_ptr;
	TAVIX_SERDES_MODEL_E tavix_model;
	u32 model_branch; /* IP version of the class; 4 on the 30G macros */
	u32 ss_macro_flag; /* hosts the shared sensors */
	u32 cs_num;
	CHIP_CS_INFO_S cs_info[CHIP_MACRO_CS_MAX];
	u32 ds_num;
	CHIP_DS_INFO_S ds_info[CHIP_MACRO_DS_MAX];
	u32 follow_ss_macro_id;
	u32 ds_id_north_cs;
} CHIP_MACRO_INFO_S;

/* A macro's lanes in power walk order, split at the north clock slice's first lane ds_id_north_cs:
 * the north lanes (from there to the last lane) first, then the south ones. Powering up walks each
 * half away from the split, powering down towards it. */
static inline u32 tavsd_lane_walk_north_num(const CHIP_MACRO_INFO_S *macro)
{
	return (macro->ds_id_north_cs < macro->ds_num) ?
		       macro->ds_num - macro->ds_id_north_cs :
		       0;
}

/* How many lanes the walk visits. */
static inline u32 tavsd_lane_walk_num(const CHIP_MACRO_INFO_S *macro)
{
	return tavsd_lane_walk_north_num(macro) + macro->ds_id_north_cs;
}

/* The lane at position pos of the power-up walk (up != 0) or the power-down walk; *south tells
 * whether it is past the north lanes. */
static inline u32 tavsd_lane_walk_at(const CHIP_MACRO_INFO_S *macro, u32 up,
				     u32 pos, u32 *south)
{
	const u32 north = macro->ds_id_north_cs;
	const u32 north_num = tavsd_lane_walk_north_num(macro);

	*south = (pos >= north_num) ? 1 : 0;
	if (*south == 0) {
		return (up != 0) ? north + pos : macro->ds_num - 1 - pos;
	}
	return (up != 0) ? north - 1 - (pos - north_num) : pos - north_num;
}

typedef struct {
	u32 macro_id;
	u32 ds_id;
} TAVIX_SERDES_MAP_S;

typedef struct {
	u32 data_rate_khz;
	u32 refclk_khz;
	u32 csh_flag;
	u32 vco_freq_khz;
	u32 hs_freq_khz;
	u32 mclk_khz;
	u32 mclk32b_khz;
} TAVIX_SERDES_PLAN_INFO_S;

typedef struct {
	u16 cs_div_csr0;
	u16 cs_div_csr1;
	u16 div_v;
} TAVIX_SERDES_PLAN_CS_S;

typedef struct {
	u16 tx_cfg_csr;
	u16 rx_cfg_csr;
	u16 rxo_16b32b;
} TAVIX_SERDES_PLAN_DS_S;

typedef struct {
	TAVIX_SERDES_MODEL_E model;
} TAVIX_SERDES_PLAN_EXP_S;

typedef struct {
	TAVIX_SERDES_PLAN_INFO_S info;
	TAVIX_SERDES_PLAN_CS_S cs_cfg;
	TAVIX_SERDES_PLAN_DS_S ds_cfg;
	TAVIX_SERDES_PLAN_EXP_S exp_cfg;
} TAVIX_SERDES_PLAN_S;

typedef struct {
	u32 addr; /* byte offset in the macro's configuration window */
	u32 value;
} CFG_REG_VALUE_S;

typedef struct {
	u32 reuse_flag;
	CFG_REG_VALUE_S resue_cfg[3];
	CFG_REG_VALUE_S clk_cfg[3];
} CHIP_SERDES_REUSE_CLK_CFG_S;

typedef struct {
	const CHIP_MACRO_INFO_S *chip_macro_info;
	u32 chip_macro_num;
	const TAVIX_SERDES_MAP_S *chip_serdes_map;
	u32 chip_phy_serdes_num;
	const TAVIX_SERDES_PLAN_S *chip_serdes_plan;
	u32 chip_serdes_plan_num;
	SERDES_SAVE_PROCESS_PTR save_process_ptr;
	SERDES_GLB_PROCESS_PTR glb_process_ptr;
	SERDES_TOP_SETTING_PTR top_setting_ptr;
} CHIP_SERDES_INFO_S;

/* Built on the caller's stack for one operation and passed read-only to every model operation. */
typedef struct {
	const CHIP_SERDES_INFO_S *chip_info;
	u32 chip_id;
	u32 macro_id;
	u32 ds_id; /* lane in macro */
} CHIP_SERDES_INFO_ALL_S;

/* Busy words of one macro: 0 free, 1 held. The pointers lead to the record's own words once the
 * chip is initialised. */
typedef struct {
	void *macro_handle;
	void *p_mutex_eye;
	atomic_t hw_macro_sema;
	atomic_t hw_eye_sema;
} CHIP_MACRO_USE_S;

typedef enum {
	CHIP_SERDES_REG = 0,
	CHIP_TAVIX_CFG_REG = 1,
	CHIP_REG_TYPE_END = 2
} CHIP_REG_TYPE_E;
typedef enum {
	CHIP_REG_READ = 0,
	CHIP_REG_WRITE = 1
} CHIP_REG_WR_TYPE_E;

#endif
