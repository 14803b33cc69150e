/* The 30G-class register-field map: every register, whole, followed by its fields. Lane
 * registers repeat every 512 addresses, lane API words every -36; the rest is addressed with id 0. */
#include "tavsd_reg_tq7r2.h"

/* field id, register id, address, lane stride, whole register, bit, width, default, name */
#define TQ7_ENTRY(id, reg, addr, stride, whole, pos, width, dflt, name) \
	{ (id),	 (reg),	  (addr),   (whole), 0,	     2, 0,              \
	  (pos), (width), (stride), 0,	     (dflt), 2, (name) },

const SERDES_REG_S g_tavix_tq7_reg[TQ7_REG_NUM] = {
#include "tavsd_reg_tq7r2_table.h"
};
#undef TQ7_ENTRY

/* Every field id has its row: the table fills the array exactly. */
#define TQ7_ENTRY(id, reg, addr, stride, whole, pos, width, dflt, name) +1
static_assert(0
#include "tavsd_reg_tq7r2_table.h"
		      == TQ7_REG_NUM,
	      "field map rows");
#undef TQ7_ENTRY

const u32 g_tavix_tq7_reg_num = TQ7_REG_NUM;
