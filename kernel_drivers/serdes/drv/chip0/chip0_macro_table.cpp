/* The eleven SerDes macros of one chip. */
#include "chip0_serdes.h"

// Describes the macros as one constant row per macro id, each built by a positional initialiser,
// so the argument order must follow CHIP_MACRO_INFO_S. Rows share the chip0_serdes_write and
// chip0_serdes_read accessors, through which a macro's registers are reached.
#define CHIP0_MACRO(model, branch, ss_flag, ds_num, follow_ss, north_cs)       \
	{                                                                      \
		chip0_serdes_write, chip0_serdes_read, model, branch, ss_flag, \
			2, { { 0 }, { 0 } }, ds_num, { { 0 } }, follow_ss,     \
			north_cs                                               \
	}

#define TQ7 TAVIX_SERDES_MODEL_TQ7BP_V200
#define TQ5 TAVIX_SERDES_MODEL_TQ5BP_V200

// The index is the macro id, not lane order: lanes 32-35 belong to macro 9. Each follow value
// names a row whose ss is 1.
const CHIP_MACRO_INFO_S g_chip0_macro_info[CHIP0_SERDES_ALL_MACRO_NUM] = {
	/*         class branch ss ds follow north      macro: physical lanes */
	CHIP0_MACRO(TQ7, 4, 0, 8, 3, 4), /* 0: 20-27 */
	CHIP0_MACRO(TQ7, 4, 0, 8, 3, 4), /* 1: 12-19 */
	CHIP0_MACRO(TQ7, 4, 0, 8, 3, 4), /* 2: 4-11 */
	CHIP0_MACRO(TQ7, 4, 1, 4, 3, 0), /* 3: 0-3 */
	CHIP0_MACRO(TQ5, 0, 1, 4, 4, 0), /* 4: 28-31 */
	CHIP0_MACRO(TQ5, 0, 0, 8, 4, 4), /* 5: 36-43 */
	CHIP0_MACRO(TQ5, 0, 0, 8, 4, 4), /* 6: 44-51 */
	CHIP0_MACRO(TQ5, 0, 1, 4, 7, 0), /* 7: 52-55 */
	CHIP0_MACRO(TQ5, 0, 0, 8, 7, 4), /* 8: 56-63 */
	CHIP0_MACRO(TQ5, 0, 0, 4, 4, 0), /* 9: 32-35 */
	CHIP0_MACRO(TQ5, 0, 0, 4, 7, 0), /* 10: 64-67 */
};
