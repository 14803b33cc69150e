/* Field ids of the 16G-class register-field map: the index of each entry. A whole-register entry
 * is named after its register with _ALLf, a field entry after its field with f. The entries at the
 * end of each register group are reserved: they carry no name, width 0 and the address of the
 * group's last register. */
#ifndef TAVSD_REG_TQ5R2_H
#define TAVSD_REG_TQ5R2_H

#include "tavix_reg_id.h"
#include "tavsd_reg.h"

#define TQ5_REG_NUM 1893U

extern const SERDES_REG_S g_tavix_tq5r2_reg[TQ5_REG_NUM];
extern const u32 g_tavix_tq5r2_reg_num;

typedef enum {
#define TQ5_ENTRY(id, reg, addr, stride, whole, pos, width, dflt, name) id,
#define TQ5_SPARE(id, reg, addr, stride) TQ5_SPARE_##id,
#include "tavsd_reg_tq5r2_table.h"
#undef TQ5_ENTRY
#undef TQ5_SPARE
} TAVSD_TQ5R2_FIELD_E;

#endif
