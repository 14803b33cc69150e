/* Per-chip operation table and the chip registry. The exported lane functions reach the core only
 * through the table held in a registered chip's record. */
#ifndef TAVSD_CHIP_API_H
#define TAVSD_CHIP_API_H

#include "tavix_init_types.h"
#include "tavix_topology_types.h"

/* Defines the table of operations that one chip offers, the record that holds it, and the lookups
   that lead to both. A caller goes from a chip id to the record or straight to the table, then
   calls a slot with plain id numbers. This differs from the class table, whose slots take a ready
   context: slot 1 links the two levels by giving out, for one chip and lane, both the chip
   information and a class function pointer. Slots 9 to 13 convert between phy_sds_id, macro_id and
   ds_id, or list that mapping's lane ranges. Slot positions are fixed by assertions, so order
   matters as much as content. */
typedef u32 (*TAVIX_TEXT_OP_PTR)(u32 chip_id, u32 phy_sds_id, char *out_str,
				 u32 str_len, u32 *str_offset);
/* Slots no operation of this chip type fills. */
typedef u32 (*TAVIX_EMPTY_OP_PTR)(u32 chip_id, u32 id);

/* Check the parameters of a slot before calling it, since the ids are plain u32 and the compiler
   accepts a wrong one. Slots 3, 4, 65, 81, 82, 90 and 91 take a macro_id where many others take a
   phy_sds_id, and slot 2 has its output first, in the order that tavsd_busy_record uses for
   glb_process_ptr. Slot 0 returns a pointer, the rest a u32. The TAVIX_EMPTY_OP_PTR slots keep the
   numbering intact and must not be relied on, whatever their names suggest; slots 80 and 94 are
   among them. */
typedef struct {
	/* 0 */ const CHIP_SERDES_INFO_S *(*p_chip_get_serdes_info)(u32 chip_id);
	/* 1 */ u32 (*p_chip_get_serdes_info_all)(u32 chip_id, u32 phy_sds_id,
						  void *chip_info,
						  void **tavix_cfg_func);
	/* 2 */ u32 (*p_chip_get_serdes_macro_use)(void **macro_use_info,
						   u32 chip_id, u32 macro_id);
	/* 3 */ u32 (*p_chip_serdes_core_pwr)(u32 chip_id, u32 macro_id,
					      u32 pwr_flag);
	/* 4 */ u32 (*p_chip_serdes_core_rst)(u32 chip_id, u32 macro_id,
					      u32 rst_flag);
	/* 5 */ u32 (*p_chip_serdes_lane_rst)(u32 chip_id, u32 phy_sds_id,
					      u32 rst_flag);
	/* 6 */ u32 (*p_chip_get_temperature)(u32 chip_id, int32 *temperature);
	/* 7 */ TAVIX_EMPTY_OP_PTR p_chip_set_reset_intf_for_serdes_loop;
	/* 8 */ TAVIX_EMPTY_OP_PTR p_chip_undo_reset_intf_for_serdes_loop;
	/* 9 */ u32 (*p_chip_serdes_get_phy_2_macro)(u32 chip_id,
						     u32 phy_sds_id,
						     u32 *macro_id);
	/* 10 */ u32 (*p_chip_serdes_get_macro_2_first_phy)(u32 chip_id,
							    u32 macro_id,
							    u32 *phy_sds_id);
	/* 11 */ u32 (*p_chip_serdes_get_macro_2_phy_and_num)(u32 chip_id,
							      u32 macro_id,
							      u32 *first_phy,
							      u32 *ds_num);
	/* 12 */ u32 (*p_chip_serdes_get_phy_2_ds)(u32 chip_id, u32 phy_sds_id,
						   u32 *macro_id, u32 *ds_id);
	/* 13 */ u32 (*p_chip_serdes_get_ds_2_phy)(u32 chip_id, u32 macro_id,
						   u32 ds_id, u32 *phy_sds_id);
	/* 14 */ u32 (*p_chip_serdes_show_id_map)(u32 chip_id, char *out_str,
						  u32 str_len, u32 *str_offset);
	/* 15 */ u32 (*p_chip_serdes_show_fre_plan)(u32 chip_id, u32 plan_id,
						    char *out_str, u32 str_len,
						    u32 *str_offset);
	/* 16 */ u32 (*p_chip_serdes_set_macro_powerup)(u32 chip_id,
							u32 phy_sds_id);
	/* 17 */ u32 (*p_chip_serdes_macro_reset)(u32 chip_id, u32 phy_sds_id);
	/* 18 */ u32 (*p_chip_serdes_set_macro_powerdown)(u32 chip_id,
							  u32 phy_sds_id);
	/* 19 */ u32 (*p_chip_serdes_set_ds_power)(
		u32 chip_id, u32 phy_sds_id, SERDES_POWER_TYPE_E power_type);
	/* 20 */ u32 (*p_chip_serdes_get_ds_power)(
		u32 chip_id, u32 phy_sds_id, SERDES_POWER_TYPE_E *power_type);
	/* 21 */ u32 (*p_chip_serdes_set_tx_power)(
		u32 chip_id, u32 phy_sds_id, SERDES_POWER_TYPE_E power_type);
	/* 22 */ u32 (*p_chip_serdes_get_tx_power)(
		u32 chip_id, u32 phy_sds_id, SERDES_POWER_TYPE_E *power_type);
	/* 23 */ u32 (*p_chip_serdes_set_rx_power)(
		u32 chip_id, u32 phy_sds_id, SERDES_POWER_TYPE_E power_type);
	/* 24 */ u32 (*p_chip_serdes_get_rx_power)(
		u32 chip_id, u32 phy_sds_id, SERDES_POWER_TYPE_E *power_type);
	/* 25 */ u32 (*p_chip_serdes_set_mcu_reset)(
		u32 chip_id, u32 phy_sds_id, SERDES_RESET_TYPE_E reset_type);
	/* 26 */ u32 (*p_chip_serdes_set_ds_api_reset)(
		u32 chip_id, u32 phy_sds_id, SERDES_RESET_TYPE_E ctle_reset);
	/* 27 */ u32 (*p_chip_serdes_set_tx_reset)(
		u32 chip_id, u32 phy_sds_id, SERDES_RESET_TYPE_E reset_type);
	/* 28 */ u32 (*p_chip_serdes_set_rx_reset)(
		u32 chip_id, u32 phy_sds_id, SERDES_RESET_TYPE_E reset_type);
	/* 29 */ u32 (*p_chip_serdes_get_spine_sel)(u32 chip_id, u32 phy_sds_id,
						    u32 *spine_sel);
	/* 30 */ u32 (*p_chip_serdes_show_cs_cfg)(u32 chip_id, u32 phy_sds_id,
						  u32 cs_id, char *out_str,
						  u32 str_len, u32 *str_offset);
	/* 31 */ TAVIX_TEXT_OP_PTR p_chip_serdes_show_tx_cfg;
	/* 32 */ TAVIX_TEXT_OP_PTR p_chip_serdes_show_rx_cfg;
	/* 33 */ TAVIX_TEXT_OP_PTR p_chip_serdes_show_ds_cfg;
	/* 34 */ u32 (*p_chip_serdes_set_pn_change)(u32 chip_id, u32 phy_sds_id,
						    SERDES_DIRECTION_E direction,
						    u32 ctl_en);
	/* 35 */ u32 (*p_chip_serdes_set_pn_reg)(u32 chip_id, u32 phy_sds_id,
						 SERDES_DIRECTION_E direction,
						 u32 ctl_en);
	/* 36 */ u32 (*p_chip_serdes_get_pn_change)(u32 chip_id, u32 phy_sds_id,
						    SERDES_DIRECTION_E direction,
						    u32 *ctl_en);
	/* 37 */ u32 (*p_chip_serdes_dump_cs_reg)(u32 chip_id, u32 phy_sds_id,
						  u32 cs_id, char *out_str,
						  u32 str_len, u32 *str_offset);
	/* 38 */ TAVIX_TEXT_OP_PTR p_chip_serdes_dump_ds_reg;
	/* 39 */ TAVIX_TEXT_OP_PTR p_chip_serdes_dump_csds_reg;
	/* 40 */ TAVIX_TEXT_OP_PTR p_chip_serdes_dump_ram_reg;
	/* 41 */ TAVIX_TEXT_OP_PTR p_chip_serdes_dump_rom_reg;
	/* 42 */ TAVIX_TEXT_OP_PTR p_chip_serdes_dump_adapt_log;
	/* 43 */ u32 (*p_chip_serdes_set_tx_prbs)(u32 chip_id, u32 phy_sds_id,
						  SERDES_PRBS_TYPE_E prbs_type);
	/* 44 */ u32 (*p_chip_serdes_get_tx_prbs)(
		u32 chip_id, u32 phy_sds_id, SERDES_PRBS_TYPE_E *prbs_type);
	/* 45 */ u32 (*p_chip_serdes_set_prbs_data)(
		u32 chip_id, u32 phy_sds_id,
		const TAVIX_PRBS_CUSTOM_DATA_S *custom_data);
	/* 46 */ u32 (*p_chip_serdes_set_rx_prbs)(u32 chip_id, u32 phy_sds_id,
						  SERDES_PRBS_TYPE_E prbs_type);
	/* 47 */ u32 (*p_chip_serdes_get_rx_prbs)(
		u32 chip_id, u32 phy_sds_id, SERDES_PRBS_TYPE_E *prbs_type);
	/* 48 */ u32 (*p_chip_serdes_get_prbs_status)(
		u32 chip_id, u32 phy_sds_id, SERDES_PRBS_STATUS_S *status);
	/* 49 */ u32 (*p_chip_serdes_set_loopback)(
		u32 chip_id, u32 phy_sds_id,
		SERDES_LOOPBACK_TYPE_E loopback_type);
	/* 50 */ u32 (*p_chip_serdes_get_loopback)(
		u32 chip_id, u32 phy_sds_id,
		SERDES_LOOPBACK_TYPE_E *loopback_type);
	/* 51 */ TAVIX_TEXT_OP_PTR p_chip_serdes_eye_scan_full;
	/* 52 */ u32 (*p_chip_serdes_eye_scan_full_data)(
		u32 chip_id, u32 phy_sds_id, TAVIX_FULL_EYE_POINT_S *eye_data,
		u32 buf_len, u32 *valid_len);
	/* 53 */ u32 (*p_chip_serdes_set_tx_fir)(
		u32 chip_id, u32 phy_sds_id,
		const TAVIX_TX_FIR_PARA_S *ds_pre_post);
	/* 54 */ u32 (*p_chip_serdes_set_tx_fir_reg)(
		u32 chip_id, u32 phy_sds_id,
		const TAVIX_TX_FIR_PARA_S *ds_pre_post);
	/* 55 */ u32 (*p_chip_serdes_get_tx_swing)(u32 chip_id, u32 phy_sds_id,
						   u32 *amp_ctl);
	/* 56 */ u32 (*p_chip_serdes_set_tx_swing)(u32 chip_id, u32 phy_sds_id,
						   u32 amp_ctl);
	/* 57 */ u32 (*p_chip_serdes_set_rx_para)(
		u32 chip_id, u32 phy_sds_id,
		const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
	/* 58 */ u32 (*p_chip_serdes_get_rx_para)(
		u32 chip_id, u32 phy_sds_id,
		TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
	/* 59 */ u32 (*p_chip_serdes_set_rx_tap)(
		u32 chip_id, u32 phy_sds_id, TAVIX_SERDES_RX_TAP_S *tap_cfg);
	/* 60 */ u32 (*p_chip_serdes_get_rx_tap)(
		u32 chip_id, u32 phy_sds_id, TAVIX_SERDES_RX_TAP_S *tap_cfg);
	/* 61 */ u32 (*p_chip_serdes_set_bitorder)(u32 chip_id, u32 phy_sds_id,
						   SERDES_DIRECTION_E direction,
						   SERDES_BITORDER_E bitordes);
	/* 62 */ u32 (*p_chip_serdes_get_bitorder)(u32 chip_id, u32 phy_sds_id,
						   SERDES_DIRECTION_E direction,
						   SERDES_BITORDER_E *bitordes);
	/* 63 */ u32 (*p_chip_serdes_set_cdr_freeze)(u32 chip_id,
						     u32 phy_sds_id,
						     u32 ctl_en);
	/* 64 */ u32 (*p_chip_serdes_get_data_rate)(u32 chip_id, u32 phy_sds_id,
						    u32 *data_rate_khz);
	/* 65 */ u32 (*p_chip_serdes_get_mclk)(u32 chip_id, u32 macro_id,
					       u32 cs_id, u32 *mclk_khz,
					       u32 *mclk32b_khz);
	/* 66 */ u32 (*p_chip_serdes_get_alos_status)(u32 chip_id,
						      u32 phy_sds_id,
						      u32 *alos_flag);
	/* 67 */ u32 (*p_chip_serdes_name_read)(u32 chip_id, u32 macro_id,
						u32 cs_or_ds_id,
						const char *field_name,
						u32 *reg_value);
	/* 68 */ u32 (*p_chip_serdes_name_write)(u32 chip_id, u32 macro_id,
						 u32 cs_or_ds_id,
						 const char *field_name,
						 u32 reg_value);
	/* 69 */ u32 (*p_chip_serdes_read_reg_by_addr)(u32 chip_id,
						       u32 phy_sds_id,
						       u32 reg_addr,
						       u32 *reg_value);
	/* 70 */ u32 (*p_chip_serdes_write_reg_by_addr)(u32 chip_id,
							u32 phy_sds_id,
							u32 reg_addr,
							u32 reg_value);
	/* 71 */ u32 (*p_chip_serdes_eye_scan_four_point)(
		u32 chip_id, u32 phy_sds_id, TAVIX_EYE_RESULT_S *rslt);
	/* 72 */ u32 (*p_chip_serdes_get_tx_fir)(
		u32 chip_id, u32 phy_sds_id, TAVIX_TX_FIR_PARA_S *ds_pre_post);
	/* 73 */ u32 (*p_chip_serdes_set_ctle_dfe_api)(u32 chip_id,
						       u32 phy_sds_id,
						       u32 dfe_serdes_ctrl1,
						       u32 dfe_serdes_ctrl0);
	/* 74 */ u32 (*p_chip_serdes_set_adapt_api)(
		u32 chip_id, u32 phy_sds_id, SERDES_ADAPT_API_CFG_S *adapt_cfg);
	/* 75 */ TAVIX_EMPTY_OP_PTR p_chip_serdes_adapt_protect;
	/* 76 */ u32 (*p_chip_serdes_adapt_process)(
		u32 chip_id, u32 phy_sds_id,
		SERDES_ADAPT_PROTECT_S *adapt_protect_info);
	/* 77 */ TAVIX_EMPTY_OP_PTR p_chip_serdes_macro_sram_protect;
	/* 78 */ TAVIX_EMPTY_OP_PTR p_chip_serdes_sram_protect;
	/* 79 */ u32 (*p_chip_serdes_get_ds_top_status)(
		u32 chip_id, u32 phy_sds_id, TAVIX_DS_TOP_FSM_E *status);
	/* 80 */ TAVIX_EMPTY_OP_PTR p_chip_serdes_init;
	/* 81 */ u32 (*p_chip_serdes_macro_reinit)(
		u32 chip_id, u32 macro_id,
		TAVIX_API_SERDES_INIT_S *serdes_use_info);
	/* 82 */ u32 (*p_chip_serdes_macro_reinit_usemode)(
		u32 chip_id, u32 macro_id,
		TAVIX_API_SERDES_INIT_S *serdes_use_info, u64 reuse_param);
	/* 83 */ u32 (*p_chip_serdes_get_init_value)(
		u32 chip_id, u32 start_lane, u32 lane_num,
		TAVIX_API_SERDES_INIT_S *serdes_init_value);
	/* 84 */ u32 (*p_chip_serdes_par_init)(
		u32 chip_id, u32 lane_num,
		TAVIX_API_SERDES_INIT_S *serdes_use_info);
	/* 85 */ u32 (*p_chip_serdes_lane_reinit)(
		u32 chip_id, u32 phy_sds_id, TAVIX_CS_CALIB_VER_E cs_calib_ver);
	/* 86 */ TAVIX_TEXT_OP_PTR p_chip_serdes_eye_scan_full_print;
	/* 87 */ u32 (*p_chip_serdes_status_get)(TAVIX_KEY_STATUS_S *pst_key,
						 TAVIX_DATA_STATUS_S *pst_data);
	/* 88 */ u32 (*p_chip_serdes_get_adc)(u32 chip_id, u32 phy_sds_id,
					      TAVIX_ADC_PARA_S *pst_adc_para,
					      u16 *p_mos_df_code);
	/* 89 */ TAVIX_EMPTY_OP_PTR p_chip_serdes_datarate_switch;
	/* 90 */ u32 (*p_chip_serdes_upgrade_fw)(u32 chip_id, u32 macro_id,
						 u32 fw_type, u8 **buff,
						 u32 *buff_len);
	/* 91 */ u32 (*p_chip_serdes_set_ssc_ppm)(u32 chip_id, u32 macro_id,
						  char *str_param);
	/* 92 */ u32 (*p_chip_serdes_pcie_link_log)(u32 chip_id,
						    u32 start_sds_id,
						    u32 lane_num, char *out_str,
						    u32 str_len,
						    u32 *str_offset);
	/* 93 */ TAVIX_EMPTY_OP_PTR p_chip_serdes_set_cross_point;
	/* 94 */ TAVIX_EMPTY_OP_PTR p_chip_serdes_show_version;
} TAVIX_API_REGISTER_S;

/* Slots only: this table has no leading members, so slot n lies exactly n pointer sizes from the
   start, without the offset of 2 needed in the class table. Adding or removing a slot means
   changing this count, the numbers in the comments and the assertions that follow. */
#define TAVIX_API_SLOT_NUM 95U
/* With function pointers as its only members the structure has no padding, which gives 95 * 8 =
   760 bytes on a 64-bit build. Only the total is checked here: slots 31 and 32, for instance,
   share one type, so swapping them would pass this test and the compiler's type checks alike. */
static_assert(sizeof(TAVIX_API_REGISTER_S) ==
		      TAVIX_API_SLOT_NUM * sizeof(void *),
	      "chip table: 95 slots");
/* Guards the first part of the table. If one slot before it were dropped, this one would move from
   19 * 8 = 152 to 144 bytes on a 64-bit build and compilation would stop. */
static_assert(offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_set_ds_power) ==
		      19 * sizeof(void *),
	      "chip table: slot 19");
/* Guards the long middle part. A slot added between 19 and 83 and another removed after 83 leave
   the total at 760 bytes, but shift this one from 83 * 8 = 664 to 672. */
static_assert(offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_get_init_value) ==
		      83 * sizeof(void *),
	      "chip table: slot 83");
/* The last slot starts at 94 * 8 = 752 bytes on a 64-bit build and ends at 760, the full size, so
   nothing can follow it. A new slot at the end therefore needs this assertion moved along with the
   count. */
static_assert(offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_show_version) ==
		      94 * sizeof(void *),
	      "chip table: slot 94");

/* One chip's record in the registry. */
typedef struct {
	u32 issu_flag;
	/* Only the address is held here, so a copy of the record refers to the same block and does not
	   duplicate the saved state. */
	u8 *soft_rst_save_addr; /* the chip's saved-state block */
	u32 issu_data_offset;
	/* Embedded by value, so each record carries its own full set of slots, 760 bytes on a 64-bit
	   build, and changing a slot for one chip leaves the other records as they were. A pointer to
	   this member is valid only as long as the record itself. */
	TAVIX_API_REGISTER_S chip_api_fun_ptr;
} TAVIX_CHIP_DIFF_INFO_S;

/* Takes just the id and hands out no pointer, so it suits a plain test; code that needs the record
   itself has to go through tavsd_chip_diff_info_get. */
u32 tavsd_chip_registered_chk(u32 chip_id);
/* The extra pointer level gives the caller the place where a record pointer is kept, not just the
   record. With TAVIX_CHIP_DIFF_INFO_S **slot passed as &slot, *slot is the record pointer and
   (*slot)->chip_api_fun_ptr the table, so assigning to *slot changes the stored pointer. Look at
   the returned u32 before following either level. */
u32 tavsd_chip_diff_info_get(u32 chip_id,
			     TAVIX_CHIP_DIFF_INFO_S ***chip_diff_info);
/* Goes straight from a chip id to a table. There is no separate status, so only the pointer itself
   can tell of a failed lookup and has to be tested before a slot is called. It is not const, so an
   assignment through it alters the table it points to. */
TAVIX_API_REGISTER_S *tavsd_chip_operations_get(u32 chip_id);
/* Takes no chip id, so the answer cannot depend on a chip the caller has in mind. The const result
   allows slots to be called or the whole table to be copied by structure assignment, but not
   changed in place. */
const TAVIX_API_REGISTER_S *chip_serdes_api_ptr_get(void);
/* Also takes no chip id, but its result is writable, unlike that of chip_serdes_api_ptr_get. A
   slot assigned through it is seen by whoever else holds a pointer to the same table, so slots
   should be filled before others start calling through them. */
TAVIX_API_REGISTER_S *tavsd_so_api_func_ptr_get(void);

#endif
