/* Chip driver of this SoC type: topology, lane lookups, register windows, saved state, SoC-level
 * controls and the chip's software life cycle. */
#ifndef CHIP0_SERDES_H
#define CHIP0_SERDES_H

#include "tavix_init_types.h"
#include "tavix_topology_types.h"
#include "tavsd_chip_api.h"

typedef enum {
	CHIP_VER_ES = 1,
	CHIP_VER_CS = 2,
	CHIP_VER_LITE = 4,
	CHIP_VER_CS_LITE = 6,
	CHIP_VER_END = 7
} CHIP_VER_E;

typedef void __iomem *CHIP_SERDES_BASE_ADDR;

/* Topology tables, one description shared by every chip. */
extern const CHIP_MACRO_INFO_S g_chip0_macro_info[CHIP0_SERDES_ALL_MACRO_NUM];
extern const TAVIX_SERDES_MAP_S g_chip0_serdes_map[CHIP0_SERDES_ALL_LANE_NUM];
extern const TAVIX_SERDES_PLAN_S g_chip0_serdes_plan[CHIP0_SERDES_PLAN_NUM];
extern CHIP_SERDES_REUSE_CLK_CFG_S
	g_chip0_serdes_reuse_cfg[CHIP0_SERDES_ALL_MACRO_NUM];
extern const CHIP_SERDES_INFO_S g_chip0_serdes_info;
extern CHIP_MACRO_USE_S g_chip0_macro_use[CHIP0_CHIP_NUM]
					 [CHIP0_SERDES_ALL_MACRO_NUM];
extern CHIP_SERDES_BASE_ADDR
	g_chip0_serdes_base_addr[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_MACRO_NUM]
				[CHIP_REG_TYPE_END];
extern TAVIX_API_SERDES_INIT_S
	g_tavix_serdes_init_value[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_LANE_NUM];

/* Topology and lane ids */
const CHIP_SERDES_INFO_S *chip0_get_serdes_info(u32 chip_id);
u32 chip0_serdes_get_phy_2_macro(u32 chip_id, u32 phy_sds_id, u32 *macro_id);
u32 chip0_serdes_get_phy_2_ds(u32 chip_id, u32 phy_sds_id, u32 *macro_id,
			      u32 *ds_id);
u32 chip0_serdes_get_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id,
			      u32 *phy_sds_id);
u32 chip0_serdes_get_macro_2_first_phy(u32 chip_id, u32 macro_id,
				       u32 *phy_sds_id);
u32 chip0_serdes_get_macro_2_phy_and_num(u32 chip_id, u32 macro_id,
					 u32 *first_phy, u32 *ds_num);
u32 chip0_get_temperature(u32 chip_id, int32 *temperature);
u32 chip0_get_serdes_macro_use(void **macro_use_info, u32 chip_id,
			       u32 macro_id);
u32 chip0_get_serdes_info_all(u32 chip_id, u32 phy_sds_id, void *chip_info,
			      void **tavix_cfg_func);
u32 chip0_serdes_api_register(u32 chip_id);
/* The chip's slot in the chip registry; a refusal is reported for the caller at func and line and
 * composed with step. */
u32 chip0_diff_info_get(const char *func, int line, u32 chip_id,
			TAVIX_CHIP_DIFF_INFO_S ***chip_diff_info_ptr, u32 step);

/* Register windows */
u32 chip0_reg_rw_process(u32 chip_id, u32 macro_id, u32 reg, u32 *data,
			 CHIP_REG_TYPE_E reg_type, CHIP_REG_WR_TYPE_E rw_type);
u32 chip0_serdes_read(u32 chip_id, u32 macro_id, u32 reg, u32 *data);
u32 chip0_serdes_write(u32 chip_id, u32 macro_id, u32 reg, u32 data);
u32 chip0_serdes_get_chip_ver(CHIP_VER_E *chip_ver_e);
/* The next chip-version read goes to the hardware again, as after a module load. */
void chip0_serdes_chip_ver_forget(void);
u32 chip0_serdes_base_addr_init(CHIP_VER_E chip_ver_e);
void chip0_serdes_base_addr_free(void);

/* Saved state and SoC-level controls */
u32 chip0_serdes_save_process(u32 chip_id, u32 macro_id,
			      TAVIX_WR_CTRL_E save_ctl,
			      TAVIX_SAVE_TYPE_E save_type, u32 offset,
			      TAVIX_SAVE_DATA_U *save_data);
u32 chip0_set_save_uint32(u32 chip_id, u32 macro_id,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 data);
u32 chip0_get_save_uint32(u32 chip_id, u32 macro_id,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 *data);
u32 chip0_serdes_top_set_process(u32 chip_id, u32 macro_id,
				 TAVIX_WR_CTRL_E wr_ctl,
				 TAVIX_TOP_SET_TYPE_E top_set_type, u32 offset,
				 u32 *match_flag,
				 TAVIX_TOP_SET_U *top_set_data);
u32 chip0_serdes_core_rst(u32 chip_id, u32 macro_id, u32 rst_flag);
u32 chip0_serdes_lane_rst(u32 chip_id, u32 phy_sds_id, u32 rst_flag);

/* Software life cycle */
u32 chip0_serdes_software_init(u32 chip_id, u32 soft_init_flag,
			       u8 *data_base_addr, u32 mem_size);
u32 chip0_serdes_software_uninit(u32 chip_id);

/* Load-time synchronisation with the hardware */
void chip0_serdes_software_sync_all(u32 chip_id);
u32 chip0_serdes_get_init_value(u32 chip_id, u32 start_phy_lane, u32 lane_num,
				TAVIX_API_SERDES_INIT_S *serdes_init_value);

#endif
