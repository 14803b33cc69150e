/* Records and enumerations of the lane operations, shared by the core, the tool commands and both
 * macro models. */
#ifndef TAVIX_LANE_TYPES_H
#define TAVIX_LANE_TYPES_H

#include "osal.h"

/* Supplies the vocabulary that lane operations share: selector enumerations say what to do and to
   which direction, and small records carry settings in or results out. The adaptation, init and
   topology headers build on these types, so a change here reaches all three. Many records have
   their size or member offsets asserted, which makes the build fail when a member is moved or
   resized. Enumerators named END sit one above the highest named value and serve as exclusive
   upper bounds. */
typedef enum {
	TAVIX_SERDES_MODEL_TQ5BP_V200 = 0, /* 16G class */
	TAVIX_SERDES_MODEL_TQ7BP_V200 = 1, /* 30G class */
	TAVIX_SERDES_MODEL_END = 2
} TAVIX_SERDES_MODEL_E;

/* Bit 0 gives the direction, 0 for down and 1 for up, and the remaining bits choose the DSCLK
   variant. For example, 5 has bit 0 set and 5 >> 1 = 2, so it is power up without DSCLK. Keep new
   values in such pairs. */
typedef enum {
	SERDES_POWER_DOWN = 0,
	SERDES_POWER_UP = 1,
	SERDES_POWER_DOWN_WITH_DSCLK = 2,
	SERDES_POWER_UP_WITH_DSCLK = 3,
	SERDES_POWER_DOWN_WITHOUT_DSCLK = 4,
	SERDES_POWER_UP_WITHOUT_DSCLK = 5,
	SERDES_POWER_END = 6
} SERDES_POWER_TYPE_E;

/* Zero is the reset request, so a zero-filled variable of this type asks for reset rather than for
   no action. */
typedef enum {
	SERDES_RESET = 0,
	SERDES_UNDO_RESET = 1,
	SERDES_RESET_END = 2
} SERDES_RESET_TYPE_E;
/* A second name for the same type, so the two are interchangeable and share their enumerators. */
typedef SERDES_RESET_TYPE_E SERDES_RESET_E;

/* These are selectors and not a bit mask: both directions is 2, while TX | RX gives 1, which is RX
   alone. */
typedef enum {
	SERDES_DIRECTION_TX = 0,
	SERDES_DIRECTION_RX = 1,
	SERDES_DIRECTION_TX_RX = 2,
	SERDES_DIRECTION_END = 3
} SERDES_DIRECTION_E;

typedef enum {
	SERDES_BITORDER_LSB = 0,
	SERDES_BITORDER_MSB = 1,
	SERDES_BITORDER_END = 2
} SERDES_BITORDER_E;

/* 0 disable, 1 to 8 the PRBS polynomials, 9 the user-defined pattern. A full word, since the tool's
 * value reaches the lane operations unchecked. */
typedef enum : u32 {
	SERDES_PRBS_DISABLE = 0,
	/* Exclusive bound: patterns 1 to 9 have no enumerators but are still valid values, so a switch
	   over the named cases would miss them. */
	SERDES_PRBS_END = 10
} SERDES_PRBS_TYPE_E;

typedef enum {
	SERDES_LOOPBACL_ALL_DISABLE = 0,
	SERDES_LOOPBACK_PARALLEL_TX_TO_RX = 1,
	SERDES_LOOPBACK_PARALLEL_RX_TO_TX = 2,
	SERDES_LOOPBACK_SERIAL_TX_TO_RX = 3,
	SERDES_LOOPBACK_SERIAL_RX_TO_TX = 4,
	SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX = 5,
	SERDES_LOOPBACK_END = 6
} SERDES_LOOPBACK_TYPE_E;

typedef enum {
	TAVIX_SERDES_FIR_MODE_FULL_AUTO = 0,
	TAVIX_SERDES_FIR_MODE_AUTO_CALIB_ONLY = 1,
	TAVIX_SERDES_FIR_MODE_AUTO_MAPPING_ONLY = 2,
	TAVIX_SERDES_FIR_MODE_MANUAL = 3,
	TAVIX_SERDES_FIR_MODE_FS_BASE_ON_64 = 4,
	TAVIX_SERDES_FIR_MODE_FS_BASE_ON_32 = 5
} TAVIX_SERDES_FIR_MODE_E;

typedef enum {
	TAVIX_PLL_UNLOCK = 0,
	TAVIX_PLL_LOCK = 1
} TAVIX_PLL_STATUS_TYPE_E;

/* The numbers do not simply rise with progress: GET_TEMP (15) and RX_TRAINING (16) lie above DONE
   (14). Test for DONE by equality, since state >= 14 would also accept those two. */
typedef enum {
	TAVIX_DS_TOP_FSM_NO_HANDLING = 0,
	TAVIX_DS_TOP_FSM_CALIB_INIT = 1,
	TAVIX_DS_TOP_FSM_CALIB_FSM = 2,
	TAVIX_DS_TOP_FSM_LPBK_INIT = 3,
	TAVIX_DS_TOP_FSM_LPBK_FSM = 4,
	TAVIX_DS_TOP_FSM_CTLE_PREPARE = 5,
	TAVIX_DS_TOP_FSM_CTLE_INIT = 6,
	TAVIX_DS_TOP_FSM_CTLE_FSM = 7,
	TAVIX_DS_TOP_FSM_CTLE_DONE = 8,
	TAVIX_DS_TOP_FSM_DFE_INIT = 9,
	TAVIX_DS_TOP_FSM_DFE_FSM = 10,
	TAVIX_DS_TOP_FSM_DFE_PAUSE = 11,
	TAVIX_DS_TOP_FSM_DPM_FSM = 12,
	TAVIX_DS_TOP_FSM_EYE_FSM = 13,
	TAVIX_DS_TOP_FSM_DONE = 14,
	TAVIX_DS_TOP_FSM_GET_TEMP = 15,
	TAVIX_DS_TOP_FSM_RX_TRAINING = 16,
	TAVIX_DS_TOP_FSM_END = 17
} TAVIX_DS_TOP_FSM_E;

/* Adding 4 to one of the first four automatic modes gives its manual counterpart: outer horizontal
   is 2 automatic and 6 manual. In 0 to 7 odd values are vertical, but the ICHNL modes break that
   pattern, with horizontal at 9. Values 8 and 10 are unassigned, so a check against END alone does
   not prove that a mode is defined. */
typedef enum {
	TAVIX_SERDES_AUTO_INNER_EYE_SCAN_HOR = 0,
	TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER = 1,
	TAVIX_SERDES_AUTO_OUTER_EYE_SCAN_HOR = 2,
	TAVIX_SERDES_AUTO_OUTER_EYE_SCAN_VER = 3,
	TAVIX_SERDES_MANUAL_INER_EYE_SCAN_HOR = 4,
	TAVIX_SERDES_MANUAL_INER_EYE_SCAN_VER = 5,
	TAVIX_SERDES_MANUAL_OUTER_EYE_SCAN_HOR = 6,
	TAVIX_SERDES_MANUAL_OUTER_EYE_SCAN_VER = 7,
	TAVIX_SERDES_AUTO_INNER_EYE_SCAN_HOR_ICHNL = 9,
	TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER_ICHNL = 11,
	TAVIX_SERDES_EYE_SCAN_MODE_END = 12
} TAVIX_SERDES_EYE_SCAN_MODE_E;

typedef enum {
	TAVIX_ADAPT_PROCESS_CFG_API = 0,
	TAVIX_ADAPT_PROCESS_REDO_ADAPT = 1,
	TAVIX_ADAPT_PROCESS_CLOSE_ADAPT = 2,
	TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM = 3,
	TAVIX_ADAPT_PROCESS_GET_ADAPT_FLAG = 4,
	TAVIX_ADAPT_PROCESS_RUN_FIRMWARE = 5,
	TAVIX_ADAPT_PROCESS_END = 6
} TAVIX_ADAPT_PROCESS_E;

/* A coarser view than the top state machine above, with numbers of its own: 2 means DFE here but
   CALIB_FSM there, so the two must not be compared directly. */
typedef enum {
	TAVIX_ADAPT_FSM_NO_ADAPT = 0,
	TAVIX_ADAPT_FSM_CTLE = 1,
	TAVIX_ADAPT_FSM_DFE = 2,
	TAVIX_ADAPT_FSM_DFE_ERR = 3,
	TAVIX_ADAPT_FSM_END = 4
} TAVIX_ADAPT_FSM_E;

typedef enum {
	TAVIX_CS_CALIB_V1 = 0,
	TAVIX_CS_CALIB_V2 = 1,
	TAVIX_CS_CALIB_V3 = 2
} TAVIX_CS_CALIB_VER_E;

/* The pre and post taps are signed and can be negative, while the main tap is unsigned; mixing
   them in arithmetic needs care with conversions. Five 16-bit taps take 10 bytes, and the two
   trailing bytes bring the record to 12 without hidden padding. */
typedef struct {
	s16 fir_pre2;
	s16 fir_pre1;
	u16 fir_main;
	s16 fir_post1;
	s16 fir_post2;
	u8 reg_ref_lvl;
	u8 rsv;
} TAVIX_TX_FIR_PARA_S;
static_assert(offsetof(TAVIX_TX_FIR_PARA_S, fir_pre1) == 2, "TX FIR layout");
static_assert(offsetof(TAVIX_TX_FIR_PARA_S, fir_main) == 4, "TX FIR layout");
static_assert(offsetof(TAVIX_TX_FIR_PARA_S, fir_post1) == 6, "TX FIR layout");
static_assert(offsetof(TAVIX_TX_FIR_PARA_S, fir_post2) == 8, "TX FIR layout");
static_assert(offsetof(TAVIX_TX_FIR_PARA_S, reg_ref_lvl) == 10,
	      "TX FIR layout");
static_assert(offsetof(TAVIX_TX_FIR_PARA_S, rsv) == 11, "TX FIR layout");
static_assert(sizeof(TAVIX_TX_FIR_PARA_S) == 12, "TX FIR layout");

/* Built from bytes alone, so it has no padding and an odd size of 25. When a 32-bit member follows
   it, as in the init records, the compiler inserts three bytes after it. Clear such records as a
   whole if they are compared or copied out bytewise. */
typedef struct {
	u8 CTLEACTGN1;
	u8 CTLEACTGN2;
	u8 CTLEACTGN3;
	u8 CTLEACTGN4;
	u8 CTLEBST1;
	u8 CTLEBST2;
	u8 CTLEBST3;
	u8 CTLEZA1;
	u8 CTLEZA2;
	u8 CTLEZA3;
	u8 CTLESQH1;
	u8 CTLESQH2;
	u8 CTLESQH3;
	u8 CTLECMBAND1;
	u8 CTLECMBAND2;
	u8 CTLECMBAND3;
	u8 CTLERMBAND1;
	u8 CTLERMBAND2;
	u8 CTLERMBAND3;
	u8 RXCTLEREFSEL;
	u8 CTLEPASSGN;
	u8 CTLEHFZEN1;
	u8 CTLEHFZEN2;
	u8 CTLEHFZEN3;
	u8 RXCTLEIBIASTUNE;
} TAVIX_SERDES_CTLE_FIELD_S;
static_assert(offsetof(TAVIX_SERDES_CTLE_FIELD_S, RXCTLEREFSEL) == 19,
	      "CTLE layout");
static_assert(offsetof(TAVIX_SERDES_CTLE_FIELD_S, RXCTLEIBIASTUNE) == 24,
	      "CTLE layout");
static_assert(sizeof(TAVIX_SERDES_CTLE_FIELD_S) == 25, "CTLE layout");

typedef struct {
	s32 tap_value[20];
} TAVIX_SERDES_RX_TAP_S;
static_assert(sizeof(TAVIX_SERDES_RX_TAP_S) == 80, "RX tap layout");

typedef struct {
	u32 check_en;
	u32 check_type;
	u32 error_status;
	u32 error_cnt;
	u32 alos_status;
} SERDES_PRBS_STATUS_S;
static_assert(sizeof(SERDES_PRBS_STATUS_S) == 20, "PRBS status layout");

typedef struct {
	/* Six 16-bit words give a user-defined pattern of 96 bits. */
	u16 data[6];
} TAVIX_PRBS_CUSTOM_DATA_S;
static_assert(sizeof(TAVIX_PRBS_CUSTOM_DATA_S) == 12, "PRBS pattern layout");

typedef struct {
	s32 iVn;
	s32 iVp;
	s32 iPn;
	s32 iPp;
} TAVIX_EYE_RESULT_S;
static_assert(sizeof(TAVIX_EYE_RESULT_S) == 16, "eye result layout");

typedef struct {
	u32 scan_mode;
	s32 phase;
	u32 scan_win;
	s32 eye_cor0;
	s32 eye_cor1;
} TAVIX_FULL_EYE_POINT_S;
static_assert(sizeof(TAVIX_FULL_EYE_POINT_S) == 20, "eye point layout");

typedef struct {
	u32 chnl_sel;
	u32 tap1_type;
} TAVIX_EYE_MODE_S;

/* The scan mode and the data rate take 4 bytes each, which puts the nested selection at offset 8;
   its two words complete the 16 bytes. */
typedef struct {
	TAVIX_SERDES_EYE_SCAN_MODE_E scan_mode;
	u32 data_rate_k;
	TAVIX_EYE_MODE_S eye_mode;
} TAVIX_EYE_MODE_SEL_S;
static_assert(offsetof(TAVIX_EYE_MODE_SEL_S, eye_mode) == 8,
	      "eye selection layout");
static_assert(sizeof(TAVIX_EYE_MODE_SEL_S) == 16, "eye selection layout");

typedef struct {
	u16 adapt_api_value[8];
} SERDES_ADAPT_API_CFG_S;
static_assert(sizeof(SERDES_ADAPT_API_CFG_S) == 16, "adaptation API layout");

/* The two 16-bit members share the word at offset 4, so the settings block starts at 8 and ends at
   24, where the state begins. Request and answer travel in one record: process_type names the
   operation, including the ones that get the state or the flag. */
typedef struct {
	TAVIX_ADAPT_PROCESS_E process_type;
	/* Half the width of the members with the same names in the protection record. Values above
	   65535 lose their upper bits when stored here: 0x10001 becomes 1. */
	u16 adapt_en_det;
	u16 adapt_mode;
	SERDES_ADAPT_API_CFG_S adapt_api;
	TAVIX_ADAPT_FSM_E adapt_state;
	u32 adapt_en_flag;
} TAVIX_ADAPT_PROCESS_S;
static_assert(offsetof(TAVIX_ADAPT_PROCESS_S, adapt_en_det) == 4,
	      "adaptation request layout");
static_assert(offsetof(TAVIX_ADAPT_PROCESS_S, adapt_mode) == 6,
	      "adaptation request layout");
static_assert(offsetof(TAVIX_ADAPT_PROCESS_S, adapt_api) == 8,
	      "adaptation request layout");
static_assert(offsetof(TAVIX_ADAPT_PROCESS_S, adapt_state) == 24,
	      "adaptation request layout");
static_assert(offsetof(TAVIX_ADAPT_PROCESS_S, adapt_en_flag) == 28,
	      "adaptation request layout");
static_assert(sizeof(TAVIX_ADAPT_PROCESS_S) == 32, "adaptation request layout");

/* The four leading bytes put ref_vol on its natural 2-byte boundary, and the two bytes after it
   round the size up to 8, so no padding appears. */
typedef struct {
	u8 adc_type; /* 0 SS, 1 CS, 2 DS, 3 HVCC, 4 LVCC */
	u8 adc_freq;
	u8 use_vbg_as_ref;
	u8 decm_factor;
	u16 ref_vol;
	u8 avg_time;
	u8 return_type;
} TAVIX_ADC_PARA_S;
static_assert(offsetof(TAVIX_ADC_PARA_S, ref_vol) == 4, "ADC layout");
static_assert(offsetof(TAVIX_ADC_PARA_S, avg_time) == 6, "ADC layout");
static_assert(sizeof(TAVIX_ADC_PARA_S) == 8, "ADC layout");

typedef struct {
	u8 cphsofst;
	u8 ephsofst;
	u8 phsgn;
	u8 freqgn_cdrmode;
} TAVIX_SERDES_CDR_S;
static_assert(sizeof(TAVIX_SERDES_CDR_S) == 4, "CDR layout");

typedef struct {
	u8 rxtermcaldir;
	u8 rxtermcal;
	u16 rvsd;
} TAVIX_SERDES_RX_IMPEDANCE_S;
static_assert(sizeof(TAVIX_SERDES_RX_IMPEDANCE_S) == 4, "RX impedance layout");

typedef struct {
	u8 ncaldn;
	u8 ncalup;
	u8 txphsval;
	u8 rvsd;
} TAVIX_SERDES_TX_IMPEDANCE_S;
static_assert(sizeof(TAVIX_SERDES_TX_IMPEDANCE_S) == 4, "TX impedance layout");

typedef struct {
	u32 chip_id;
	u32 macro_id;
	u32 refclk_sel;
	u32 pll_id;
	u32 status_type; /* 0 PLL lock state, 1 reference-clock loss */
} TAVIX_KEY_STATUS_S;

typedef struct {
	u32 status;
} TAVIX_DATA_STATUS_S;

/* Defined by the operations that build them. */
typedef struct tagSERDES_ADAPT_PROTECT_S SERDES_ADAPT_PROTECT_S;
/* Only the name is known at this point. Code that sees just this header can pass pointers to these
   two records, but cannot take their size, declare one or reach a member. For the protection
   record, include tavix_adapt_types.h to do so. */
typedef struct tagTAVIX_DRAVIK_RES_S TAVIX_DRAVIK_RES_S;

#endif
