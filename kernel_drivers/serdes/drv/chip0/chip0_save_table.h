/* Layout of a macro's 1024-byte saved-state block: one row per item. */
#ifndef CHIP0_SAVE_TABLE_H
#define CHIP0_SAVE_TABLE_H

#include "tavix_save_types.h"

typedef struct {
	u32 reg_id; /* equal to the item's TAVIX_SAVE_TYPE_E value */
	u32 reg_addr : 30; /* byte offset of the item's first word in the block */
	u32 reg_flag : 1; /* byte-copy item */
	u32 field_flag : 1; /* bit-addressed field: the index steps in bits */
	u32 reg_type : 7;
	s32 offset : 25; /* stride per index: bytes, or bits for bit-addressed fields */
	u32 reg_bytes : 10;
	u32 num : 22;
	u32 pos : 14;
	u32 width : 14;
	u32 default_val;
	const char *name;
} TAVIX_SAVE_REG_S;
static_assert(offsetof(TAVIX_SAVE_REG_S, default_val) == 20,
	      "save item layout");
static_assert(offsetof(TAVIX_SAVE_REG_S, name) == 24, "save item layout");
static_assert(sizeof(TAVIX_SAVE_REG_S) == 32, "save item layout");

extern const TAVIX_SAVE_REG_S serdes_save_type[TAVIX_SAVE_TYPE_END];

#endif
