/* Register-field layer: every register access of the macro models goes through it, by lane or
 * clock-slice id, register id and field id, with a descriptor from the model's field map. */
#ifndef TAVSD_REG_H
#define TAVSD_REG_H

#include "tavix_topology_types.h"

/* One entry of a model's register-field map; entry i has field_id i. */
typedef struct tagSERDES_REG_S {
	u32 field_id;
	u32 reg_id;
	u32 reg_addr; /* 16-bit register address of lane 0 */
	u8 reg_flag : 1; /* 1: the entry is the whole register */
	u8 reg_type : 7;
	u8 reg_bytes : 7;
	u8 field_flag : 1;
	u8 pos;
	u8 width;
	s16 offset; /* address stride per lane */
	u16 num;
	u16 default1;
	u16 reg_version; /* bit m: model m has the entry */
	const char *name_;
} SERDES_REG_S;
static_assert(offsetof(SERDES_REG_S, reg_id) == 4, "field map layout");
static_assert(offsetof(SERDES_REG_S, reg_addr) == 8, "field map layout");
static_assert(offsetof(SERDES_REG_S, pos) == 14, "field map layout");
static_assert(offsetof(SERDES_REG_S, width) == 15, "field map layout");
static_assert(offsetof(SERDES_REG_S, offset) == 16, "field map layout");
static_assert(offsetof(SERDES_REG_S, num) == 18, "field map layout");
static_assert(offsetof(SERDES_REG_S, default1) == 20, "field map layout");
static_assert(offsetof(SERDES_REG_S, reg_version) == 22, "field map layout");
static_assert(offsetof(SERDES_REG_S, name_) == 24, "field map layout");
static_assert(sizeof(SERDES_REG_S) == 32, "field map layout");

typedef enum {
	TAVIX_DUMP_LOG_NORMAL = 0,
	TAVIX_DUMP_LOG_REG_VALUE = 1,
	TAVIX_DUMP_LOG_ONLY_VALUE = 2
} TAVIX_DUMP_LOG_E;

typedef enum {
	TAVIX_LOG_CS = 0,
	TAVIX_LOG_DS = 1,
	TAVIX_LOG_END = 2
} TAVIX_LOG_TYPE_E;

/* Text sink of the register dumps, owned by the caller. */
typedef struct {
	u32 str_len;
	char *out_str;
	u32 *ptr_str_offset;
	u32 *ptr_cur_field_id; /* where a dump stopped for lack of room, 0 when it finished */
	TAVIX_DUMP_LOG_E log_type;
	u32 first_print_flag;
} TAVIX_SERDES_DUMP_S;

/* Room a dump keeps free: it stops before an entry when no more than this is left. */
#define TAVSD_DUMP_RESERVE 532U

const SERDES_REG_S *tavsd_get_reg_info(const CHIP_SERDES_INFO_ALL_S *chip_info,
				       u32 field_id);
u32 tavsd_get_reg_num(const CHIP_SERDES_INFO_ALL_S *chip_info);
u32 tavsd_read_reg_by_addr(const CHIP_SERDES_INFO_ALL_S *chip_info,
			   u32 reg_addr, u32 *value);
u32 tavsd_write_reg_by_addr(const CHIP_SERDES_INFO_ALL_S *chip_info,
			    u32 reg_addr, u32 value);
u32 tavsd_read_reg(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
		   u32 reg_id, u32 field_id, u32 *value);
u32 tavsd_write_reg(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
		    u32 reg_id, u32 field_id, u32 value);
u32 tavsd_reg_write_ensure(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
			   u32 reg_id, u32 field_id, u32 value);
u32 tavsd_wait_reg_value(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
			 u32 reg_id, u32 field_id, u32 expect_value,
			 u32 max_wait_times, u32 delay_per_loop_us);

/* Budgets of the bounded waits: polls, and microseconds between them. */
#define LOOP_CNT_10 10U
#define LOOP_CNT_50 50U
#define LOOP_CNT_100 100U
#define LOOP_CNT_200 200U
#define LOOP_CNT_1K 1000U
#define LOOP_CNT_2K 2000U
#define LOOP_CNT_10K 10000U
#define TIMEOUT_2US 2U
#define TIMEOUT_10US 10U
#define TIMEOUT_50US 50U
#define TIMEOUT_100US 100U
#define TIMEOUT_1MS 1000U
u32 tavsd_read_reg_with_sign(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 ds_id,
			     u32 reg_id, u32 field_id, int32 *value);
u32 tavsd_write_reg_with_sign(const CHIP_SERDES_INFO_ALL_S *chip_info,
			      u32 ds_id, u32 reg_id, u32 field_id, int32 value);
u32 tavsd_name_search(const CHIP_SERDES_INFO_ALL_S *chip_info,
		      const char *field_name, SERDES_REG_S *reg_field);
u32 tavsd_name_read(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_or_ds_id,
		    const char *field_name, u32 *reg_value);
u32 tavsd_name_write(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_or_ds_id,
		     const char *field_name, u32 set_value);
u32 tavsd_get_field(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 reg_value,
		    u32 field_id);
u32 tavsd_set_field(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 *reg_value,
		    u32 field_id, u32 field_value);
int32 tavsd_signed_abs_value(const CHIP_SERDES_INFO_ALL_S *chip_info,
			     u32 reg_value, u32 field_id);
u32 tavsd_signed_abs_exchange(const CHIP_SERDES_INFO_ALL_S *chip_info,
			      u32 field_id, int32 value);
int32 tavsd_comple_get_filed_signed(const CHIP_SERDES_INFO_ALL_S *chip_info,
				    u32 val, u32 field_id);
int32 tavsd_abs_unsigned_to_signed(u32 field_value, u32 width);
u32 tavsd_comple_signed_to_unsigned(int32 value, u32 width);
u32 tavsd_dump_reg(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_ds_id,
		   u32 field_start, u32 field_end,
		   TAVIX_SERDES_DUMP_S *dump_data);
u32 tavsd_dump_reg_diag_log(const CHIP_SERDES_INFO_ALL_S *chip_info,
			    u32 cs_ds_id, u32 field_start, u32 field_end);
u32 tavsd_dump_to_log(const CHIP_SERDES_INFO_ALL_S *chip_info, u32 cs_ds_id,
		      TAVIX_LOG_TYPE_E log_type);
u32 tavsd_float_value_str(int32 dividend, int32 divider, int32 precision,
			  char *out_str, u32 str_len, u32 *str_offset);

#endif
