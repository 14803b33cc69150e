/* The 16G-class register-field map: every register, whole, followed by its fields, most significant
 * first; each group ends in reserved entries. Lane registers repeat every 512 addresses, lane API
 * words every -36; the rest is addressed with id 0. */
#include "tavsd_reg_tq5r2.h"

/* field id, register id, address, lane stride, whole register, bit, width, default, name */
#define TQ5_ENTRY(id, reg, addr, stride, whole, pos, width, dflt, name) \
	{ (id),	 (reg),	  (addr),   (whole), 0,	     2, 0,              \
	  (pos), (width), (stride), 0,	     (dflt), 1, (name) },

/* reserved entry: field id, register id, address, lane stride */
#define TQ5_SPARE(id, reg, addr, stride) \
	TQ5_ENTRY((id), (reg), (addr), (stride), 0, 0, 0, 0x0000, "")

const SERDES_REG_S g_tavix_tq5r2_reg[TQ5_REG_NUM] = {
#include "tavsd_reg_tq5r2_table.h"
};
#undef TQ5_ENTRY
#undef TQ5_SPARE

/* Every field id has its row: the table fills the array exactly, and each reserved entry stands
 * at its own id. */
#define TQ5_ENTRY(id, reg, addr, stride, whole, pos, width, dflt, name) +1
#define TQ5_SPARE(id, reg, addr, stride) +1
static_assert(0
#include "tavsd_reg_tq5r2_table.h"
		      == TQ5_REG_NUM,
	      "field map rows");
#undef TQ5_ENTRY
#undef TQ5_SPARE
#define TQ5_ENTRY(id, reg, addr, stride, whole, pos, width, dflt, name)
#define TQ5_SPARE(id, reg, addr, stride) \
	static_assert(TQ5_SPARE_##id == (id), "reserved entry");
#include "tavsd_reg_tq5r2_table.h"
#undef TQ5_ENTRY
#undef TQ5_SPARE

const u32 g_tavix_tq5r2_reg_num = TQ5_REG_NUM;
