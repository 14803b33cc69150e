/* Field ids of the 30G-class register-field map: the index of each entry. A whole-register entry
 * is named after its register with _ALLf, a field entry after its field with f; a field name that
 * occurs again carries the number of its occurrence. */
#ifndef TAVSD_REG_TQ7R2_H
#define TAVSD_REG_TQ7R2_H

#include "tavix_reg_id.h"
#include "tavsd_reg.h"

#define TQ7_REG_NUM 1707U

extern const SERDES_REG_S g_tavix_tq7_reg[TQ7_REG_NUM];
extern const u32 g_tavix_tq7_reg_num;

typedef enum {
#define TQ7_ENTRY(id, reg, addr, stride, whole, pos, width, dflt, name) id,
#include "tavsd_reg_tq7r2_table.h"
#undef TQ7_ENTRY
} TAVIX_TQ7_FIELD_E;

#endif
