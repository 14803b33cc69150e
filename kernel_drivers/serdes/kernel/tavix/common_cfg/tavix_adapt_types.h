/* Adaptation protection request of the lane API and its enumerations, and the packed use-mode
 * re-init request. */
#ifndef TAVIX_ADAPT_TYPES_H
#define TAVIX_ADAPT_TYPES_H

#include "tavix_lane_types.h"

/* Describes a port's adaptation protection state and a use-mode change packed into one word. The
   protection record gathers link and optical state, the lanes involved, filter times and the mode
   and action enumerations. It completes the struct tag that the lane header only declares, and
   embeds that header's adaptation settings block. The asserts pin its layout, so moving or
   resizing a member stops the build. */
typedef enum {
	SERDES_ADAPT_ACT_NOTHING = 0,
	SERDES_ADAPT_ACT_FIRST_LINK_REDO = 1,
	SERDES_ADAPT_ACT_REDO = 2,
	SERDES_ADAPT_ACT_DBG_CTLE_DFE = 3,
	SERDES_ADAPT_ACT_CLOSE = 4,
	SERDES_ADAPT_ACT_RUN_FIRMWARE = 5,
	SERDES_ADAPT_ACT_WAIT_ADAPT = 6,
	SERDES_ADAPT_ACT_OPTICAL_LOS = 7,
	SERDES_ADAPT_ACT_DEBUG_ING = 8,
	SERDES_ADAPT_ACT_END = 9
} SERDES_ADAPT_ACT_E;

/* A full word, since the tool's value reaches the adaptation step unchecked. */
typedef enum : u32 {
	SERDES_ADAPT_MODE_DO_NOTHING = 0,
	SERDES_ADAPT_MODE_NORMAL = 1,
	SERDES_ADAPT_MODE_FAST = 2,
	SERDES_ADAPT_MODE_STOP = 3,
	SERDES_ADAPT_MODE_END = 4
} SERDES_ADAPT_MODE_E;

typedef enum {
	SERDES_LINK_DOWN = 0,
	SERDES_LINK_UP = 1,
	SERDES_LINK_END = 2
} SERDES_LINK_TYPE_E;

/* Changing this moves every member after phy_sds_id: 16 ids of 4 bytes end at 20 + 64 = 84, the
   offset asserted below. */
#define SERDES_ADAPT_PORT_LANE_MAX 16

struct tagSERDES_ADAPT_PROTECT_S {
	u32 interval_ms;
	u32 optical_los;
	SERDES_LINK_TYPE_E link_state;
	SERDES_LINK_TYPE_E reported_link_state;
	u32 port_sds_num;
	u32 phy_sds_id[SERDES_ADAPT_PORT_LANE_MAX];
	u32 alos_bypass_flag;
	u32 badeye_bypass_flag;
	u32 adapt_act_power;
	u32 first_link_redo_en;
	u32 goodeye_filter_ms;
	u32 badeye_filter_ms;
	u32 adapt_en_det;
	SERDES_ADAPT_API_CFG_S adapt_api;
	SERDES_ADAPT_MODE_E adapt_mode;
	SERDES_ADAPT_ACT_E adapt_act;
	SERDES_LINK_TYPE_E report_link_state;
};
static_assert(offsetof(SERDES_ADAPT_PROTECT_S, phy_sds_id) == 20,
	      "adaptation protection layout");
static_assert(offsetof(SERDES_ADAPT_PROTECT_S, alos_bypass_flag) == 84,
	      "adaptation protection layout");
static_assert(offsetof(SERDES_ADAPT_PROTECT_S, adapt_en_det) == 108,
	      "adaptation protection layout");
static_assert(offsetof(SERDES_ADAPT_PROTECT_S, adapt_api) == 112,
	      "adaptation protection layout");
static_assert(offsetof(SERDES_ADAPT_PROTECT_S, adapt_mode) == 128,
	      "adaptation protection layout");
static_assert(offsetof(SERDES_ADAPT_PROTECT_S, adapt_act) == 132,
	      "adaptation protection layout");
static_assert(sizeof(SERDES_ADAPT_PROTECT_S) == 140,
	      "adaptation protection layout");

/* Use-mode re-init request, packed in the low 32 bits of a 64-bit argument. */
typedef struct {
	/* With bit-fields filled from the low bit, as on little-endian Linux targets, 0x01000104 reads
	   as reuse_mode 4 (SAS), ssc_en 1 and pll_id 1. The widths add up to exactly 32 bits, so
	   widening one field means narrowing another. */
	u32 reuse_mode : 8; /* TAVIX_USE_MODE_E */
	u32 ssc_en : 1;
	u32 qolx_rate : 7;
	u32 pll0_rate : 4;
	u32 pll1_rate : 4;
	u32 pll_id : 8;
} TAVIX_REUSE_PARAM_S;

typedef union {
	u32 val;
	TAVIX_REUSE_PARAM_S st_reuse;
} TAVIX_REUSE_PARAM_U;
static_assert(sizeof(TAVIX_REUSE_PARAM_U) == 4, "use-mode request layout");

#endif
