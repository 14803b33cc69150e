/* Firmware API values of a clock-slice calibration start, by column (A to F). */
#ifndef TAVSD_CALIB_TBL_TQ5R2_H
#define TAVSD_CALIB_TBL_TQ5R2_H

#include "tavsd_tq5r2.h"

#define TQ5_CALIB_COL_NUM 6U
#define TQ5_CS_CALIB_SEL_NUM 6U
#define TQ5_CS_CALIB_API_NUM 13U
#define TQ5_DS_CALIB_API_NUM 4U

enum {
	TQ5_CALIB_COL_A,
	TQ5_CALIB_COL_B,
	TQ5_CALIB_COL_C,
	TQ5_CALIB_COL_D,
	TQ5_CALIB_COL_E,
	TQ5_CALIB_COL_F
};

typedef struct {
	u32 band_gap_en;
	u32 pll_bit_map;
	u32 switch_flag;
	u32 column;
} TQ5_CS_CALIB_SEL_S;

typedef struct {
	u32 reg_id;
	u32 field_id;
	u32 value[TQ5_CALIB_COL_NUM];
} TQ5_CALIB_API_ROW_S;

extern const TQ5_CS_CALIB_SEL_S g_tq5_cs_calib_sel[TQ5_CS_CALIB_SEL_NUM];
extern const TQ5_CALIB_API_ROW_S g_tq5_cs_calib_api[TQ5_CS_CALIB_API_NUM];
extern const TQ5_CALIB_API_ROW_S g_tq5_ds_calib_api[TQ5_DS_CALIB_API_NUM];

/* 0 with the column, or 2 for a pair no row names. */
u32 tavsd_cs_calib_column_tq5r2(u32 band_gap_en, u32 pll_bit_map, u32 *column);

#endif
