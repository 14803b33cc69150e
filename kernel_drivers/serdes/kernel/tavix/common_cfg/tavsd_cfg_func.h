/* Operation table of one macro class. The core knows nothing class-specific: each class's model
 * fills its entry at chip software init and the core only calls through it. */
#ifndef TAVSD_CFG_FUNC_H
#define TAVSD_CFG_FUNC_H

#include "tavix_init_types.h"
#include "tavsd_reg.h"

/* Turns constant tables of register fields into register calls, and defines the function-pointer
   table through which the core reaches a macro class. A model passes an array of entries and its
   length to a set or CTLE helper, which walks it and sends each write through tavsd_put_field,
   where plain or read-back access is chosen. These walks carry on after a failure and return the
   ORed statuses, while the RAM fill stops at once. The inline helpers keep no state between calls
   and take no busy word themselves. An entry of the table has to be registered before its slots
   can be called. */
typedef const CHIP_SERDES_INFO_ALL_S CTX_S;

/* A field named by its register and field ids. */
typedef struct {
	u32 reg_id;
	u32 field_id;
} TAVSD_REG_FIELD_S;

/* One field write of a fixed set: register, field, value. */
typedef struct {
	u32 reg_id;
	u32 field_id;
	u32 value;
} TAVSD_FIELD_VALUE_S;

/* Needs the array itself, not a pointer to its first entry: once a set has been passed to a
   function its length is gone, which is why the helpers take num as a separate argument. */
#define TAVSD_SET_NUM(set) ((u32)ARRAY_SIZE(set))

/* A CTLE field and the byte of TAVIX_SERDES_CTLE_FIELD_S that carries it. */
typedef struct {
	u32 reg_id;
	u32 field_id;
	u32 member; /* byte offset in TAVIX_SERDES_CTLE_FIELD_S */
} TAVSD_CTLE_MEMBER_S;

/* offsetof ties the position to the structure's layout, so members can be reordered without
   editing the maps. The named member must be one byte wide, because the copy helpers move exactly
   one byte per entry and would leave the rest of a wider member untouched on a read. */
#define TAVSD_CTLE_AT(member) ((u32)offsetof(TAVIX_SERDES_CTLE_FIELD_S, member))

/* Writes one field: plainly, or with read-back when ensure. */
static inline u32 tavsd_put_field(CTX_S *chip_info, u32 ds_id, u32 reg_id,
				  u32 field_id, u32 value, u32 ensure)
{
	/* Any non-zero ensure selects the read-back call. The status of the chosen call is returned
	   unchanged, which lets the loops below OR it into theirs. */
	return (ensure != 0) ? tavsd_reg_write_ensure(chip_info, ds_id, reg_id,
						      field_id, value) :
			       tavsd_write_reg(chip_info, ds_id, reg_id,
					       field_id, value);
}

/* Writes a set in order, statuses ORed: plainly, or with ensure each with write-with-read-back. */
static inline u32 tavsd_put_field_set(CTX_S *chip_info, u32 ds_id,
				      const TAVSD_FIELD_VALUE_S *set, u32 num,
				      u32 ensure)
{
	/* Starting from 0 means that a set with num = 0 touches no register and returns 0. */
	u32 ret = 0;
	u32 i;

	for (i = 0; i < num; i++) {
		/* A failed entry does not end the walk, so a non-zero result can mean a partly applied
		   set. Entry statuses 0, 1 and 4 come back as 5: enough to see that something failed, but
		   neither which entry it was nor its own code. */
		ret |= tavsd_put_field(chip_info, ds_id, set[i].reg_id,
				       set[i].field_id, set[i].value, ensure);
	}
	return ret;
}

/* The pair of macros fixes the ensure argument, so the kind of write is visible at the call site.
   Each argument is used once in the expansion, so an expression with a side effect is still
   evaluated once. */
#define tavsd_write_field_set(chip_info, ds_id, set, num) \
	tavsd_put_field_set(chip_info, ds_id, set, num, 0)
#define tavsd_ensure_field_set(chip_info, ds_id, set, num) \
	tavsd_put_field_set(chip_info, ds_id, set, num, 1)

/* A lane's loopback from its enable bits, the serial one first; pre_drv says the serial loopback's
 * select chose the pre-driver point. */
static inline SERDES_LOOPBACK_TYPE_E
tavsd_loopback_from_bits(u32 par, u32 data_sel, u32 ser, u32 pre_drv)
{
	/* The order of the tests is the priority when several bits are set: ser = 1 wins even with par
	   = 1 and data_sel = 1. Enable bits count only when exactly 1, whereas pre_drv counts when
	   non-zero and is looked at only in this branch. */
	if (ser == 1) {
		return (pre_drv != 0) ?
			       SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX :
			       SERDES_LOOPBACK_SERIAL_TX_TO_RX;
	}
	/* Tested ahead of data_sel, so par = 1 together with data_sel = 1 is reported as parallel TX
	   to RX and the other direction is not mentioned. */
	if (par == 1) {
		return SERDES_LOOPBACK_PARALLEL_TX_TO_RX;
	}
	if (data_sel == 1) {
		return SERDES_LOOPBACK_PARALLEL_RX_TO_TX;
	}
	/* Reached when none of the three enables equals 1. A pre_drv of 1 does not change this, since
	   the select alone turns no loopback on. */
	return SERDES_LOOPBACL_ALL_DISABLE;
}

/* Reads the listed CTLE fields in order into their bytes of ctle_cfg, statuses ORed. */
static inline u32 tavsd_read_ctle_members(CTX_S *chip_info, u32 ds_id,
					  const TAVSD_CTLE_MEMBER_S *map,
					  u32 num,
					  TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	/* Viewing the structure as bytes lets one loop fill any member from the map's offset, without
	   a switch over member names. */
	u8 *bytes = (u8 *)ctle_cfg;
	u32 value;
	u32 ret = 0;
	u32 i;

	for (i = 0; i < num; i++) {
		/* Cleared on each round, so that a read which leaves value alone stores 0 here and not the
		   previous field's result. */
		value = 0;
		ret |= tavsd_read_reg(chip_info, ds_id, map[i].reg_id,
				      map[i].field_id, &value);
		/* Stored whether or not the read succeeded, so the caller has to look at the returned
		   status before using ctle_cfg. The cast keeps the low 8 bits: a value of 0x123 would be
		   stored as 0x23. Members that the map does not list keep what the caller had in them. */
		bytes[map[i].member] = (u8)value;
	}
	return ret;
}

/* Writes the listed CTLE fields in order from their bytes of ctle_cfg, statuses ORed: plainly, or
 * with ensure each with write-with-read-back. */
static inline u32
tavsd_put_ctle_members(CTX_S *chip_info, u32 ds_id,
		       const TAVSD_CTLE_MEMBER_S *map, u32 num,
		       const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg, u32 ensure)
{
	const u8 *bytes = (const u8 *)ctle_cfg;
	u32 ret = 0;
	u32 i;

	for (i = 0; i < num; i++) {
		/* The byte is unsigned and widens without sign extension, so 0xFF is written as 255. As in
		   the field sets, a failure does not keep the remaining members from being written. */
		ret |= tavsd_put_field(chip_info, ds_id, map[i].reg_id,
				       map[i].field_id, bytes[map[i].member],
				       ensure);
	}
	return ret;
}

/* Takes the same kind of map as tavsd_read_ctle_members, so one map can serve both directions and
   a read followed by a write sends each byte back to the field it came from. */
#define tavsd_write_ctle_members(chip_info, ds_id, map, num, ctle_cfg) \
	tavsd_put_ctle_members(chip_info, ds_id, map, num, ctle_cfg, 0)
#define tavsd_ensure_ctle_members(chip_info, ds_id, map, num, ctle_cfg) \
	tavsd_put_ctle_members(chip_info, ds_id, map, num, ctle_cfg, 1)

/* Word i of an MCU image: bytes 2i and 2i + 1, little-endian; bytes past the image count as 0. */
static inline u32 tavsd_mcu_image_word(const u8 *data, u32 data_byte_len, u32 i)
{
	/* The length is tested before the index is used, so an odd image ends cleanly. With 5 bytes
	   and i = 2, lo is data[4] and hi is 0; with i = 3 both are 0. With a length of 0, data is not
	   dereferenced at all. */
	u32 lo = (2 * i < data_byte_len) ? data[2 * i] : 0;
	u32 hi = (2 * i + 1 < data_byte_len) ? data[2 * i + 1] : 0;

	/* Bytes 0x34 and 0x12 give 0x1234. The result fits in 16 bits, because each half comes from a
	   single byte. */
	return lo | (hi << 8);
}

/* Where both classes' MCU RAM starts in a macro's register space. */
#define TAVSD_MCU_RAM_BASE 0x18000U
/* A loaded image's version text: 32 words of MCU RAM from byte 12. */
#define TAVSD_MCU_FW_VERSION_AT 12U
/* Two characters per word make 64 characters, the last word lying at 0x18000 + 12 + 62 = 0x1804A.
   The reader sizes its buffer from this count plus one byte that stays zero, so text filling all
   64 bytes is still terminated. */
#define TAVSD_MCU_FW_VERSION_WORDS 32U

/* Appends "\nFW_VER:<text>\n" to out_str when out_str and str_offset are given; answers the reads'
 * status, or 1 when the text cannot be formatted. */
u32 tavsd_get_mcu_fw_version(CTX_S *chip_info, char *out_str, u32 str_len,
			     u32 *str_offset);

/* Fills ram_words 16-bit words of MCU RAM from ram_base: the image's words, then zeros. Stops at the
 * first failed write and returns its status. */
static inline u32 tavsd_mcu_ram_fill(CTX_S *chip_info, u32 ram_base,
				     u32 ram_words, const u8 *data,
				     u32 data_byte_len)
{
	u32 ret;
	u32 i;

	/* The loop length follows the RAM and not the image, which is what clears leftovers of a
	   longer earlier image. With ram_words = 4 and a 5-byte image, words 0 and 1 are full, word 2
	   holds byte 4 and word 3 is zero. Image bytes beyond 2 * ram_words are not written and the
	   return value does not show it, so callers must compare the sizes first. */
	for (i = 0; i < ram_words; i++) {
		/* Addresses count bytes while i counts 16-bit words, hence the factor 2: from base
		   0x18000, word 3 goes to 0x18006. */
		ret = tavsd_write_reg_by_addr(
			chip_info, ram_base + 2 * i,
			tavsd_mcu_image_word(data, data_byte_len, i));
		/* Words after the failed one keep their old contents, so the RAM may then hold the start
		   of one image and the rest of another; a retry has to begin again from word 0. */
		if (ret != 0) {
			return ret;
		}
	}
	return 0;
}

/* The slot numbers in the comments start after the two leading members, so slot n lies n + 2
   pointer sizes from the start. Slots 25 to 27 return void and cannot report a failed read through
   a return value, unlike the other dump slots. Slots with out_str, str_len and str_offset append
   text at a running offset, and tavsd_get_mcu_fw_version already has the signature of slot 64.
   When a slot is added or moved, its number and the assertions below must follow. */
typedef struct {
	/* The class's register map; reg_num is its entry count, so the two have to be set together. */
	const SERDES_REG_S *module_reg_ptr;
	/* On a 64-bit build this 4-byte count is followed by 4 bytes of padding, because the function
	   pointer after it needs 8-byte alignment. That is why the assertions can count it as a whole
	   pointer. */
	u32 reg_num;
	/* 0 */ u32 (*tavsd_set_macro_powerup)(CTX_S *chip_info);
	/* 1 */ u32 (*tavsd_macro_reset)(CTX_S *chip_info);
	/* 2 */ u32 (*tavsd_set_macro_powerdown)(CTX_S *chip_info);
	/* 3 */ u32 (*tavsd_set_ds_power)(CTX_S *chip_info, u32 ds_id,
					  SERDES_POWER_TYPE_E power_type);
	/* 4 */ u32 (*tavsd_get_ds_power)(CTX_S *chip_info, u32 ds_id,
					  SERDES_POWER_TYPE_E *power_type);
	/* 5 */ u32 (*tavsd_set_tx_power)(CTX_S *chip_info, u32 ds_id,
					  SERDES_POWER_TYPE_E power_type);
	/* 6 */ u32 (*tavsd_get_tx_power)(CTX_S *chip_info, u32 ds_id,
					  SERDES_POWER_TYPE_E *power_type);
	/* 7 */ u32 (*tavsd_set_rx_power)(CTX_S *chip_info, u32 ds_id,
					  SERDES_POWER_TYPE_E power_type);
	/* 8 */ u32 (*tavsd_get_rx_power)(CTX_S *chip_info, u32 ds_id,
					  SERDES_POWER_TYPE_E *power_type);
	/* 9 */ u32 (*tavsd_set_mcu_reset)(CTX_S *chip_info,
					   SERDES_RESET_TYPE_E reset_type);
	/* 10 */ u32 (*tavsd_set_ds_api_reset)(CTX_S *chip_info, u32 ds_id,
					       SERDES_RESET_TYPE_E reset_type);
	/* 11 */ u32 (*tavsd_set_tx_reset)(CTX_S *chip_info, u32 ds_id,
					   SERDES_RESET_TYPE_E reset);
	/* 12 */ u32 (*tavsd_set_rx_reset)(CTX_S *chip_info, u32 ds_id,
					   SERDES_RESET_TYPE_E reset);
	/* 13 */ u32 (*tavsd_set_rxterm_floating)(CTX_S *chip_info, u32 ds_id,
						  u32 floating);
	/* 14 */ u32 (*tavsd_get_spine_sel)(CTX_S *chip_info, u32 ds_id,
					    u32 *spine_pll_sel);
	/* 15 */ u32 (*tavsd_show_cs_cfg)(CTX_S *chip_info, u32 pll_id,
					  u32 ref_clk_rate_khz, char *out_str,
					  u32 str_len, u32 *str_offset);
	/* 16 */ u32 (*tavsd_show_tx_cfg)(CTX_S *chip_info, u32 ds_id,
					  char *out_str, u32 str_len,
					  u32 *str_offset);
	/* 17 */ u32 (*tavsd_show_rx_cfg)(CTX_S *chip_info, u32 ds_id,
					  char *out_str, u32 str_len,
					  u32 *str_offset);
	/* 18 */ u32 (*tavsd_set_pn_change)(CTX_S *chip_info, u32 ds_id,
					    SERDES_DIRECTION_E direction,
					    u32 ctl_en);
	/* 19 */ u32 (*tavsd_get_pn_change)(CTX_S *chip_info, u32 ds_id,
					    SERDES_DIRECTION_E direction,
					    u32 *pn_change_enable);
	/* 20 */ u32 (*tavsd_set_bitorder)(CTX_S *chip_info, u32 ds_id,
					   SERDES_DIRECTION_E direction,
					   SERDES_BITORDER_E bitordes);
	/* 21 */ u32 (*tavsd_get_bitorder)(CTX_S *chip_info, u32 ds_id,
					   SERDES_DIRECTION_E direction,
					   SERDES_BITORDER_E *bitordes);
	/* 22 */ u32 (*tavsd_set_cdr_freeze)(CTX_S *chip_info, u32 ds_id,
					     u32 ctl_en);
	/* 23 */ u32 (*tavsd_get_alos_status)(CTX_S *chip_info, u32 ds_id,
					      u32 *alos_status);
	/* 24 */ u32 (*tavsd_status_get)(CTX_S *chip_info, u32 pll_id,
					 TAVIX_PLL_STATUS_TYPE_E *status);
	/* 25 */ void (*tavsd_dump_cs_reg)(CTX_S *chip_info, u32 cs_id,
					   TAVIX_SERDES_DUMP_S *dump_data);
	/* 26 */ void (*tavsd_dump_ds_reg)(CTX_S *chip_info, u32 ds_id,
					   TAVIX_SERDES_DUMP_S *dump_data);
	/* 27 */ void (*tavsd_dump_csds_reg)(CTX_S *chip_info, u32 ds_id,
					     TAVIX_SERDES_DUMP_S *dump_data);
	/* 28 */ u32 (*tavsd_dump_ram_reg)(CTX_S *chip_info, char *out_str,
					   u32 str_len, u32 *str_offset);
	/* 29 */ u32 (*tavsd_dump_rom_reg)(CTX_S *chip_info, char *out_str,
					   u32 str_len, u32 *str_offset);
	/* 30 */ u32 (*tavsd_dump_adapt_log)(CTX_S *chip_info, u32 ds_id,
					     TAVIX_SERDES_DUMP_S *dump_data);
	/* 31 */ u32 (*tavsd_set_tx_prbs)(CTX_S *chip_info, u32 ds_id,
					  SERDES_PRBS_TYPE_E prbs_type,
					  u32 txclk_sel, u32 txalignmode);
	/* 32 */ u32 (*tavsd_get_tx_prbs)(CTX_S *chip_info, u32 ds_id,
					  SERDES_PRBS_TYPE_E *prbs_type);
	/* 33 */ u32 (*tavsd_set_prbs_data)(
		CTX_S *chip_info, u32 ds_id,
		const TAVIX_PRBS_CUSTOM_DATA_S *custom_data);
	/* 34 */ u32 (*tavsd_set_rx_prbs)(CTX_S *chip_info, u32 ds_id,
					  SERDES_PRBS_TYPE_E prbs_type);
	/* 35 */ u32 (*tavsd_get_rx_prbs)(CTX_S *chip_info, u32 ds_id,
					  SERDES_PRBS_TYPE_E *prbs_type);
	/* 36 */ u32 (*tavsd_get_prbs_status)(CTX_S *chip_info, u32 ds_id,
					      SERDES_PRBS_STATUS_S *status);
	/* 37 */ u32 (*tavsd_set_loopback)(CTX_S *chip_info, u32 ds_id,
					   SERDES_LOOPBACK_TYPE_E loopback_type,
					   u32 txclk_sel);
	/* 38 */ u32 (*tavsd_get_loopback)(
		CTX_S *chip_info, u32 ds_id,
		SERDES_LOOPBACK_TYPE_E *loopback_type);
	/* 39 */ u32 (*tavsd_eye_rx_power_reset_check)(CTX_S *chip_info,
						       u32 ds_id,
						       u32 data_rate_k);
	/* 40 */ u32 (*tavsd_eye_scan_four_point)(CTX_S *chip_info, u32 ds_id,
						  TAVIX_EYE_RESULT_S *rslt,
						  u32 data_rate_k,
						  u32 chnl_sel);
	/* 41 */ u32 (*tavsd_eye_scan_full)(CTX_S *chip_info, u32 ds_id,
					    TAVIX_EYE_MODE_SEL_S *eye_cfg,
					    char *out_str, u32 str_len,
					    u32 *str_offset);
	/* 42 */ u32 (*tavsd_eye_scan_full_data)(
		CTX_S *chip_info, u32 ds_id, TAVIX_EYE_MODE_SEL_S *eye_cfg,
		TAVIX_FULL_EYE_POINT_S *eye_data, u32 buf_len, u32 *valid_len);
	/* 43 */ u32 (*tavsd_set_tx_fir)(CTX_S *chip_info, u32 ds_id,
					 TAVIX_SERDES_FIR_MODE_E mode,
					 const TAVIX_TX_FIR_PARA_S *ds_pre_post);
	/* 44 */ u32 (*tavsd_get_tx_fir)(CTX_S *chip_info, u32 ds_id,
					 TAVIX_SERDES_FIR_MODE_E *mode,
					 TAVIX_TX_FIR_PARA_S *ds_pre_post);
	/* 45 */ u32 (*tavsd_set_tx_swing)(CTX_S *chip_info, u32 ds_id,
					   u32 amp_ctl);
	/* 46 */ u32 (*tavsd_get_tx_swing)(CTX_S *chip_info, u32 ds_id,
					   u32 *amp_ctl);
	/* 47 */ u32 (*tavsd_set_rx_para)(
		CTX_S *chip_info, u32 ds_id,
		const TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
	/* 48 */ u32 (*tavsd_get_rx_para)(CTX_S *chip_info, u32 ds_id,
					  TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
	/* 49 */ u32 (*tavsd_set_rx_tap)(CTX_S *chip_info, u32 ds_id,
					 TAVIX_SERDES_RX_TAP_S *tap_cfg);
	/* 50 */ u32 (*tavsd_get_rx_tap)(CTX_S *chip_info, u32 ds_id,
					 TAVIX_SERDES_RX_TAP_S *tap_cfg);
	/* 51 */ u32 (*tavsd_set_cdr_cfg)(CTX_S *chip_info, u32 ds_id,
					  const TAVIX_SERDES_CDR_S cdr_cfg);
	/* 52 */ u32 (*tavsd_get_cdr_cfg)(CTX_S *chip_info, u32 ds_id,
					  TAVIX_SERDES_CDR_S *cdr_cfg);
	/* 53 */ u32 (*tavsd_get_rx_impedance)(
		CTX_S *chip_info, u32 ds_id, TAVIX_SERDES_RX_IMPEDANCE_S *impd);
	/* 54 */ u32 (*tavsd_get_tx_impedance)(
		CTX_S *chip_info, u32 ds_id, TAVIX_SERDES_TX_IMPEDANCE_S *impd);
	/* 55 */ u32 (*tavsd_set_adapt_api)(CTX_S *chip_info, u32 ds_id,
					    SERDES_ADAPT_API_CFG_S *adapt_cfg);
	/* 56 */ u32 (*tavsd_set_ctle_dfe_api)(CTX_S *chip_info, u32 ds_id,
					       u32 dfe_ctrl, u32 ctle_ctrl);
	/* 57 */ u32 (*tavsd_adapt_process)(
		CTX_S *chip_info, u32 ds_id,
		TAVIX_ADAPT_PROCESS_S *adapt_process);
	/* 58 */ u32 (*tavsd_ctle_coarse_tune)(CTX_S *chip_info, u32 ds_id,
					       u32 wait_time);
	/* 59 */ u32 (*tavsd_ctle_fine_tune)(CTX_S *chip_info, u32 ds_id,
					     u32 wait_time);
	/* 60 */ u32 (*tavsd_recover_dfe)(CTX_S *chip_info);
	/* 61 */ u32 (*tavsd_get_ds_top_status)(CTX_S *chip_info, u32 ds_id,
						TAVIX_DS_TOP_FSM_E *status);
	/* 62 */ u32 (*tavsd_load_fw)(CTX_S *chip_info, const u8 *data,
				      u32 data_byte_len);
	/* 63 */ u32 (*tavsd_upgrade_fw)(CTX_S *chip_info, u32 fw_type,
					 u8 **buff, u32 *buff_len);
	/* 64 */ u32 (*tavsd_get_fw_version)(CTX_S *chip_info, char *out_str,
					     u32 str_len, u32 *str_offset);
	/* 65 */ u32 (*tavsd_lane_init)(CTX_S *chip_info, u32 ds_id, u32 cs_id,
					TAVIX_CS_USE_S *cs_use, u32 init_type,
					const TAVIX_DS_USE_S *ds_use);
	/* 66 */ u32 (*tavsd_get_reinit_data)(
		CTX_S *chip_info, u32 ds_id,
		TAVIX_API_SERDES_INIT_S *serdes_use_info);
	/* 67 */ u32 (*tavsd_macro_step_init)(
		CTX_S *chip_info, u32 step,
		TAVIX_MACRO_INIT_S *macro_serdes_use_info);
	/* 68 */ u32 (*tavsd_sync_from_hw)(CTX_S *chip_info);
	/* 69 */ u32 (*tavsd_get_cs_clk_freq)(CTX_S *chip_info, u32 pll_id,
					      u32 refclk0freq_khz,
					      u32 refclk1freq_khz,
					      u32 *pllhsclkfreq);
	/* 70 */ u32 (*tavsd_get_ds_data_rate)(CTX_S *chip_info, u32 ds_id,
					       u32 *data_rate);
	/* 71 */ u32 (*tavsd_get_dpm_info)(CTX_S *chip_info, char *out_str,
					   u32 str_len, u32 *str_offset);
	/* 72 */ u32 (*tavsd_dravik_scan)(CTX_S *chip_info, u32 ds_id,
					  u32 data_rate_k,
					  TAVIX_DRAVIK_RES_S *res, u32 res_num);
	/* 73 */ u32 (*tavsd_get_key_register_info)(CTX_S *chip_info, u32 ds_id,
						    u32 data_rate_k,
						    char *out_str, u32 str_len,
						    u32 *str_offset);
	/* 74 */ u32 (*tavsd_cs_get_adc)(CTX_S *chip_info,
					 TAVIX_ADC_PARA_S *p_adc_para,
					 u16 *p_mos_df_code);
	/* 75 */ u32 (*tavsd_ds_get_adc)(CTX_S *chip_info, u32 ds_id,
					 TAVIX_ADC_PARA_S *p_adc_para,
					 u16 *p_mos_df_code);
	/* 76 */ u32 (*tavsd_ss_get_adc)(CTX_S *chip_info,
					 TAVIX_ADC_PARA_S *p_adc_para,
					 u16 *p_mos_df_code);
	/* 77 */ u32 (*tavsd_get_hvcc_lvcc)(CTX_S *chip_info, u32 ds_id,
					    u16 *hvcc, u16 *lvcc);
	/* 78 */ u32 (*tavsd_set_ssc_ppm)(CTX_S *chip_info, u32 pll_id,
					  u32 ssc_freq, u32 ssc_att,
					  u32 ssc_camp, u32 ssc_type);
	/* 79 */ u32 (*tavsd_lane_reset)(CTX_S *chip_info, u32 ds_id,
					 TAVIX_MACRO_INIT_S *macro_init_info);
} TAVIX_CFG_FUN_REGISTER_S;

#define TAVSD_CFG_FUNC_SLOT_NUM 80U
/* On a 64-bit build this is (2 + 80) * 8 = 656 bytes. It catches a slot added or removed, but not
   two slots that changed places. */
static_assert(sizeof(TAVIX_CFG_FUN_REGISTER_S) ==
		      sizeof(void *) * (2 + TAVSD_CFG_FUNC_SLOT_NUM),
	      "model table: map, count and 80 slots");
/* Pins the start of the slots, 16 bytes in on a 64-bit build, so another member placed ahead of
   them stops the build. */
static_assert(offsetof(TAVIX_CFG_FUN_REGISTER_S, tavsd_set_macro_powerup) ==
		      2 * sizeof(void *),
	      "model table: first slot");
/* Covers what the size alone misses: a slot removed before 67 and another added after it keep the
   total at 656 but move this one away from 69 * 8 = 552. */
static_assert(offsetof(TAVIX_CFG_FUN_REGISTER_S, tavsd_macro_step_init) ==
		      (2 + 67) * sizeof(void *),
	      "model table: bring-up slot");
/* Slot 79 starts at 81 * 8 = 648 and ends at 656 on a 64-bit build, so together with the size
   check it has to be the last member. */
static_assert(offsetof(TAVIX_CFG_FUN_REGISTER_S, tavsd_lane_reset) ==
		      (2 + 79) * sizeof(void *),
	      "model table: last slot");

/* A class's bring-up steps in order (slot 67); a step past the last does nothing. */
typedef u32 (*TAVSD_MACRO_STEP_FUNC)(CTX_S *chip_info,
				     TAVIX_MACRO_INIT_S *macro_init_info);

/* Fits the step argument of slot 67 to a class's own list of steps, so classes can have lists of
   different lengths behind the same slot. */
static inline u32 tavsd_run_macro_step(const TAVSD_MACRO_STEP_FUNC *steps,
				       u32 num, CTX_S *chip_info, u32 step,
				       TAVIX_MACRO_INIT_S *macro_init_info)
{
	/* Also keeps the index inside the array. With num = 5, step 4 runs the last entry and step 5
	   returns 0, so the caller cannot tell a step that does not exist from one that succeeded. */
	if (step >= num) {
		return 0;
	}
	/* Called without a null test, so the array may have no gaps below num. The step's own status
	   is passed on unchanged. */
	return steps[step](chip_info, macro_init_info);
}

/* Looks up by the same tavix_model number that tavsd_cfg_fun_register takes, so the model's
   register function has to run before the slots found here are called. */
TAVIX_CFG_FUN_REGISTER_S *tavsd_cfg_fun_ptr_get(u32 tavix_model);

/* Copies a class's constant table into its model-table entry. */
void tavsd_cfg_fun_register(u32 tavix_model,
			    const TAVIX_CFG_FUN_REGISTER_S *ops);
/* Filled by the models: the 30G class writes entry 1, the 16G class entry 0. */
void tavsd_api_register_tq7r2(void);
void tavsd_api_register_tq5r2(void);

#endif
