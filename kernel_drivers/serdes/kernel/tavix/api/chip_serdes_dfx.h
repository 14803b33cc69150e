/* DFX query and set commands of the tool: the key and text sink the command handlers fill, the two
 * dispatchers and the functions behind their tables. */
#ifndef CHIP_SERDES_DFX_H
#define CHIP_SERDES_DFX_H

#include "chip_serdes_api.h"
#include "tavsd_cfg_func.h"
#include "tavsd_sink.h"

#define TAVIX_MAX_OF_2BIT 3U
#define TAVIX_ERR_PRINT 0xE018U /* a bounded print into a text sink failed */

typedef enum {
	SERDES_PRBS_STATUS = 0,
	SERDES_DS_CFG = 1,
	SERDES_CS_CFG = 2,
	SERDES_EYESCAN_FOUR_POINT = 3,
	SERDES_EYESCAN_FULL = 4,
	SERDES_REG_READ = 5,
	SERDES_DUMP_DS = 6,
	SERDES_DUMP_CS = 7,
	SERDES_DUMP_CSDS = 8,
	SERDES_EYESCAN_FULL_PRINT = 9,
	SERDES_DUMP_RAM = 10,
	SERDES_MARGIN_EN = 11,
	SERDES_MARGIN_RESULT = 12,
	SERDES_GET_DPM_INFO = 13,
	SERDES_DRAVIK_INFO = 14,
	SERDES_GET_FW_VERSION = 15,
	SERDES_GET_MAIN_INFO = 16,
	SERDES_KEY_REGISTER_INFO = 17,
	SERDES_GET_VOLTAGE = 18,
	SERDES_GET_TX_SWING = 19,
	SERDES_GET_MACRO_LANE_MAP = 20,
	SERDES_GET_FREQ_PLAN = 21,
	SERDES_GET_TX_FFE = 22,
	SERDES_GET_RX_CTLE = 23,
	SERDES_GET_RX_DFE = 24,
	SERDES_GET_CDR_CFG = 25,
	SERDES_GET_IMPEDANCE = 26,
	SERDES_CMD_INFO_TYPE_END = 27
} TAVIX_CMD_INFO_TYPE_E;

typedef enum {
	SERDES_PRBS_SET = 0,
	SERDES_LOOPTYPE_SET = 1,
	SERDES_REG_WRITE = 2,
	SERDES_PN_SET = 3,
	SERDES_RXTERMFLOATING_SET = 4,
	SERDES_TX_FFE_SET = 5,
	SERDES_RX_CTLE_SET = 6,
	SERDES_RX_DFE_SET = 7,
	SERDES_CDR_CFG_SET = 8,
	SERDES_ADAPT_SET = 9,
	SERDES_COARST_TUNE_SET = 10,
	SERDES_FINE_TUNE_SET = 11,
	SERDES_TX_PRESET = 12,
	SERDES_TX_SWING_SET = 13,
	SERDES_CMD_INFO_SET_TYPE_END = 14
} TAVIX_CMD_INFO_SET_TYPE_E;

typedef enum {
	TAVIX_STR2NUM_TYPE_REG_ADDR = 0,
	TAVIX_STR2NUM_TYPE_REG_NAME = 1
} TAVIX_STR2NUM_TYPE_E;

/* Sub-commands of the key-register table, in bits 31:30 of the mode-and-rate word. */
typedef enum {
	TYPE_MAIN_INFO = 0,
	TYPE_BRIEF_INFO = 1,
	TYPE_KEY_INFO = 2,
	TYPE_PCIE_LOG_INFO = 3
} TAVIX_KEY_INFO_TYPE_E;

/* Fields taken from the tool; enumerated fields are kept as plain words since the tool may send
 * any value. */
typedef struct {
	u32 chip_id;
	u32 start_sds_id;
	u32 sds_num;
	u32 direction; /* SERDES_DIRECTION_E */
	char *FieldName;
	u32 cur_field_id;
	u32 dump_log_type;
} TAVIX_CMD_PARA_S;

typedef struct {
	TAVIX_CMD_PARA_S cmd_para;
	union {
		u32 cmd_type; /* TAVIX_CMD_INFO_TYPE_E */
		u32 cmd_type_set; /* TAVIX_CMD_INFO_SET_TYPE_E */
	};
	union {
		TAVIX_EYE_MODE_S eye_mode;
		TAVIX_ADC_PARA_S adc_param;
	};
} TAVIX_SERDES_INFO_CMD_S;

typedef struct {
	u32 str_len;
	char *out_str;
	u32 result_offset; /* end of the text, advanced by every writer */
	u32 value; /* an input of some reports and the operand of a set */
} TAVIX_SERDES_LOGOUT_S;

/* Receiver grid scan results, packed as the scan fills them. */
typedef struct {
	u32 tap1cen;
	u32 tap1edge;
	u32 cphsofst;
} TAVIX_DRAVIK_DFE_S;

typedef struct {
	u32 sqh1 : 4;
	u32 sqh2 : 4;
	u32 bst1 : 4;
	u32 bst2 : 4;
	u32 bst3 : 4;
	u32 rsvd : 4;
	u32 passatt : 4;
	u32 gn1 : 4;
	u8 gn2 : 4;
	u8 gn3 : 4;
} __attribute__((packed)) TAVIX_DRAVIK_CTLE_S;

struct tagTAVIX_DRAVIK_RES_S {
	s32 eye_val;
	TAVIX_DRAVIK_DFE_S dfe_tbl;
	TAVIX_DRAVIK_CTLE_S ctle_tbl;
} __attribute__((packed));
static_assert(sizeof(TAVIX_DRAVIK_CTLE_S) == 5, "grid scan layout");
static_assert(offsetof(TAVIX_DRAVIK_RES_S, dfe_tbl) == 4, "grid scan layout");
static_assert(offsetof(TAVIX_DRAVIK_RES_S, ctle_tbl) == 16, "grid scan layout");
static_assert(sizeof(TAVIX_DRAVIK_RES_S) == 21, "grid scan layout");

typedef u32 (*TAVIX_DFX_FUNC_PTR)(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				  TAVIX_SERDES_LOGOUT_S *pst_data);

/* A report's text in pst_data as a sticky sink: the first piece that does not fit ends it. */
void tavix_logout_sink_init(TAVSD_SINK_S *sink,
			    TAVIX_SERDES_LOGOUT_S *pst_data);

/* A report's status: TAVIX_ERR_PRINT once a piece did not fit, else status. */
static inline u32 tavix_report_status(const TAVSD_SINK_S *sink, u32 status)
{
	return tavsd_sink_overflow(sink) ? TAVIX_ERR_PRINT : status;
}

/* Dispatchers: 1 missing key or sink, 2 type out of range, 19 empty entry, 4 unregistered chip,
 * 5 lanes beyond the chip, (s << 4) | 6 for a failed function. */
u32 chip_serdes_info_query_cmd(TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_info_set_cmd(TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data);

extern const TAVIX_DFX_FUNC_PTR
	chip_serdes_info_query_operation[SERDES_CMD_INFO_TYPE_END + 1];
extern const TAVIX_DFX_FUNC_PTR
	chip_serdes_info_set_operation[SERDES_CMD_INFO_SET_TYPE_END];

/* Set functions */
u32 chip_serdes_cmd_set_prbs(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_reg_write(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				  TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_pn(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			   TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_rxtermfloating(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_tx_ffe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_rx_ctle(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_rx_dfe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_cdr(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			    TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_adapt(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_tx_preset(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_cmd_set_tx_swing(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				 TAVIX_SERDES_LOGOUT_S *pst_data);

/* One lane of a set function: sets it, adds its line to sink and its status to *status. A non-zero
 * return ends the set function with that status. */
typedef u32 (*TAVIX_DFX_LANE_SET_F)(const TAVIX_CMD_PARA_S *para, u32 lane,
				    void *arg, TAVSD_SINK_S *sink, u32 *status);
/* Runs set_lane on each lane of the command while the text has room; the status the lanes left, or
 * TAVIX_ERR_PRINT once a line did not fit. */
u32 chip_serdes_dfx_set_lanes(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data,
			      TAVIX_DFX_LANE_SET_F set_lane, void *arg);
/* A lane's line: fail_fmt with the lane and status when status is not 0, else ok_fmt with the lane. */
void chip_serdes_dfx_lane_line(TAVSD_SINK_S *sink, u32 lane, u32 status,
			       const char *fail_fmt, const char *ok_fmt);

/* Fills CTLE fields from a comma-separated list: para_type 0 all 25, or one group by its letter. */
void chip_serdes_dfx_modify_ctle(const char *para_str, u32 para_type,
				 TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg);
/* Reads count numbers of a comma-separated list; a missing or unreadable number reads as 0. */
void chip_serdes_dfx_str_to_nums(const char *para_str, s32 *nums, u32 count);
/* Tells a register address (type 0, data set) from a field name (type 1, data untouched). */
u32 tavsd_regaddr_str_to_num(const char *string, u32 *data,
			     TAVIX_STR2NUM_TYPE_E *type);
/* The register a read or write command names (its address, or a field name) and the start lane's
 * macro and DS; a failure is reported for func and answered with (status << 4) | 1 or 2. */
u32 chip_serdes_dfx_reg_target(const char *func, const TAVIX_CMD_PARA_S *para,
			       u32 *reg_addr, TAVIX_STR2NUM_TYPE_E *str_type,
			       u32 *macro_id, u32 *ds_id);

/* TX presets, rewritable row by row by the preset command. */
#define TAVIX_TX_PRESET_NUM 8U
extern TAVIX_TX_FIR_PARA_S default_tx_ffe[TAVIX_TX_PRESET_NUM];
extern u32 amp_ctl[TAVIX_TX_PRESET_NUM];

/* Query reports */
u32 chip_serdes_query_prbs_status(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				  TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_ds_cfg(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_cs_cfg(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_eye_four_point(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_eye_full(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_reg_read(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_dump_ds(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_dump_cs(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_dump_csds(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_eye_full_print(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_dump_ram(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_dpm_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_dravik_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				  TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_fw_version(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				 TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_main_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_key_register_info(const TAVIX_SERDES_INFO_CMD_S *pst_key,
					TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_voltage(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_tx_swing(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_macro_lane_map(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_freq_plan(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_tx_ffe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_rx_ctle(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_rx_dfe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_cdr_cfg(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_impedance(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data);
u32 chip_serdes_query_dump_adapt_log(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				     TAVIX_SERDES_LOGOUT_S *pst_data);

/* Name of a PRBS pattern; "unknown" beyond the named ones. */
const char *chip_serdes_prbs_name(u32 prbs_type);

/* Name of a lane use mode into a 32-byte buffer: 0, 1 for a mode of 255 or more, 2 without a name. */
#define TAVIX_USE_MODE_END 255U
u32 chip_serdes_usemode_string(u32 usemode, char *out_str, u32 out_len);

/* Lane lookup of the reports and set functions: the lane context and the lane's model table. A
 * failure is logged for the calling function and answered with (status << 4) | step. */
u32 chip_serdes_dfx_lane_resolve(const char *func, int line, u32 chip_id,
				 u32 phy_sds_id,
				 CHIP_SERDES_INFO_ALL_S *chip_info,
				 TAVIX_CFG_FUN_REGISTER_S **tavix_cfg_func,
				 u32 step);
#define CHIP_SERDES_DFX_LANE_RESOLVE(chip_id, phy_sds_id, chip_info, \
				     tavix_cfg_func, step)           \
	chip_serdes_dfx_lane_resolve(__func__, __LINE__, (chip_id),  \
				     (phy_sds_id), (chip_info),      \
				     (tavix_cfg_func), (step))

/* The failed-call line of a helper, naming the report it works for. */
#define SERDES_CHK_ERR_OF(func, call_text, ret)                                \
	osal_printf("Serdes chk err %s %d: %s ret 0x%x\r\n", (func), __LINE__, \
		    (call_text), (u32)(ret))

/* Calls a model slot; an empty one is logged and counts as TAVIX_NULL_FUNC_ERR. */
#define TAVIX_NULL_FUNC_ERR 14U
#define TAVIX_CFG_CALL(cfg, slot, ...)                                        \
	(((cfg)->slot == NULL) ? (SERDES_NULL_FUNC("tavix_cfg_func->" #slot), \
				  TAVIX_NULL_FUNC_ERR) :                      \
				 (cfg)->slot(__VA_ARGS__))

#endif
