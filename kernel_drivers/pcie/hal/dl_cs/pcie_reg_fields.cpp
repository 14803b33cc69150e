/* The table's field accessors: a getter reads and extracts its field; a setter reads, replaces
 * only its field (the value cut to the field's width) and writes; a whole-register field is a
 * plain read or write. */
#include <linux/module.h>

#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcie_reg_fields.h"

// Generates field accessors from the rows of pcie_reg_field_table.h. The including macro turns a
// row into a function that calls field_get or field_set with the raw accessors of the row's block.
// The header expands the same table into prototypes, so the two stay in step when a row is added.
// Setters read, modify and write without a lock, so setters sharing a register need ordering by
// their callers.
typedef int (*pcie_reg_rd_fn)(u32 id, u32 offset, u32 *val);
typedef int (*pcie_reg_wr_fn)(u32 id, u32 offset, u32 val);

static u32 field_mask(u32 hi, u32 lo)
{
	// A 32-bit field is handled apart because 1U << 32 is undefined. For bits 6 to 4 the mask is
	// ((1 << 3) - 1) << 4 = 0x70.
	return (hi - lo == 31) ? 0xFFFFFFFFU :
				 (((1U << (hi - lo + 1)) - 1) << lo);
}

static int field_get(pcie_reg_rd_fn rd, u32 id, u32 offset, u32 hi, u32 lo,
		     u32 *val)
{
	u32 reg = 0;

	if (rd(id, offset, &reg) != 0) {
		return -1;
	}
	*val = (reg & field_mask(hi, lo)) >> lo;
	return 0;
}

static int field_set(pcie_reg_rd_fn rd, pcie_reg_wr_fn wr, u32 id, u32 offset,
		     u32 hi, u32 lo, u32 val)
{
	u32 mask = field_mask(hi, lo);
	u32 old = 0;

	// A whole-register field has no neighbours to keep, so the read is skipped.
	if (mask == 0xFFFFFFFFU) {
		return wr(id, offset, val);
	}
	if (rd(id, offset, &old) != 0) {
		return -1;
	}
	// With bits 6 to 4, old 0xFF and val 9, the shifted value 0x90 is cut to 0x10 and joined with
	// 0x8F, giving 0x9F. The top bit of 9 is lost without an error.
	return wr(id, offset, ((val << lo) & mask) | (old & ~mask));
}

/* A TL or DL setter reports success once its read did; a failed write is only logged. */
static int tl_wr(u32 id, u32 offset, u32 val)
{
	(void)pcie_tl_block_wr(id, offset, val);
	return 0;
}
static int dl_wr(u32 id, u32 offset, u32 val)
{
	(void)zorv_pcie_dl_reg_write(id, offset, val);
	return 0;
}

// A row's block name is pasted onto these prefixes, so a new block needs both an RD and a WR
// entry, with the signatures of the typedefs above.
#define PCIE_BLK_RD_MAC pcie_mac_block_rd
#define PCIE_BLK_WR_MAC pcie_mac_block_wr
#define PCIE_BLK_RD_RP zorv_pcie_rp_cfg_rd
#define PCIE_BLK_WR_RP zorv_pcie_rp_cfg_wr
#define PCIE_BLK_RD_PCS zorv_pcie_pcs_reg_rd
#define PCIE_BLK_WR_PCS zorv_pcie_pcs_reg_wr
#define PCIE_BLK_RD_TL pcie_tl_block_rd
#define PCIE_BLK_WR_TL tl_wr
#define PCIE_BLK_RD_DL zorv_pcie_dl_reg_read
#define PCIE_BLK_WR_DL dl_wr
#define PCIE_BLK_RD_CORE zorv_pcie_core_global_reg_rd
#define PCIE_BLK_WR_CORE zorv_pcie_core_global_reg_wr
#define PCIE_BLK_RD_GLOB zorv_pcie_global_reg_rd
#define PCIE_BLK_WR_GLOB zorv_pcie_global_reg_wr
#define PCIE_BLK_RD_APMG zorv_pcie_ap_mg_reg_rd
#define PCIE_BLK_WR_APMG zorv_pcie_ap_mg_reg_wr

#define PCIE_FIELD_EXPORT_0(name)
#define PCIE_FIELD_EXPORT_1(name) EXPORT_SYMBOL(name);

#define PCIE_FIELD_DEF_GET(name, block, offset, hi, lo)                   \
	int name(u32 id, u32 *val)                                        \
	{                                                                 \
		return field_get(PCIE_BLK_RD_##block, id, offset, hi, lo, \
				 val);                                    \
	}
#define PCIE_FIELD_DEF_SET(name, block, offset, hi, lo)                        \
	int name(u32 id, u32 val)                                              \
	{                                                                      \
		return field_set(PCIE_BLK_RD_##block, PCIE_BLK_WR_##block, id, \
				 offset, hi, lo, val);                         \
	}
// Lane registers are 0x80 apart from 0x1000: lane 2 with offset 0x10 is at 0x1110. The lane number
// is not checked.
#define PCIE_FIELD_DEF_LSET(name, block, offset, hi, lo)                   \
	int name(u32 port_id, u32 lane, u32 val)                           \
	{                                                                  \
		return field_set(                                          \
			PCIE_BLK_RD_##block, PCIE_BLK_WR_##block, port_id, \
			PCIE_PCS_LANE_BASE + lane * PCIE_PCS_LANE_STRIDE + \
				(offset),                                  \
			hi, lo, val);                                      \
	}

// kind and exported are pasted into macro names, so a row must spell them literally: GET, SET or
// LSET, and 0 or 1.
#define PCIE_FIELD(kind, name, block, offset, hi, lo, exported) \
	PCIE_FIELD_DEF_##kind(name, block, offset, hi, lo)      \
		PCIE_FIELD_EXPORT_##exported(name)
#include "pcie_reg_field_table.h"
#undef PCIE_FIELD
