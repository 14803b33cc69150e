/* Firmware API values that enable CTLE (by PMA mode) and DFE adaptation of a lane. */
#ifndef TAVSD_ADAPT_TBL_TQ5R2_H
#define TAVSD_ADAPT_TBL_TQ5R2_H

#include "tavsd_tq5r2.h"

#define TQ5_CTLE_EN_TBL_NUM 18U
#define TQ5_DFE_EN_SET_NUM 16U

typedef struct {
	u32 value[3]; /* PMA mode 0 (PCIe), 1 (SAS/SATA), 2 (normal) */
	u32 reg_id;
	u32 field_id;
} TQ5_CTLE_EN_ROW_S;

extern const TQ5_CTLE_EN_ROW_S g_tq5_ctle_en_tbl[TQ5_CTLE_EN_TBL_NUM];
extern const TAVSD_FIELD_VALUE_S g_tq5_dfe_en_set[TQ5_DFE_EN_SET_NUM];

#endif
