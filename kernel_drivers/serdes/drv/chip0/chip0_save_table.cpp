/* The saved-state items of one macro's block. */
#include "chip0_save_table.h"

/* kind: F plain field, B byte copy, X bit-addressed field */
#define SAVE_ROW(id, addr, byte_copy, bit_field, off, bytes, num_, pos_,     \
		 width_, name_)                                              \
	{                                                                    \
		.reg_id = (id), .reg_addr = (addr), .reg_flag = (byte_copy), \
		.field_flag = (bit_field), .reg_type = 0, .offset = (off),   \
		.reg_bytes = (bytes), .num = (num_), .pos = (pos_),          \
		.width = (width_), .default_val = 0, .name = (name_)         \
	}
// Plain fields: off is the distance in bytes from one index to the next, and pos is the same bit
// in each of those words.
#define SAVE_F(id, addr, off, num, pos, width, name) \
	SAVE_ROW(id, addr, 0, 0, off, 4, num, pos, width, name)
// Byte items are moved by their byte count alone; the save routine does not consult pos or width
// for them.
#define SAVE_B(id, addr, off, num, width, bytes, name) \
	SAVE_ROW(id, addr, 1, 0, off, bytes, num, 0, width, name)
// Bit-addressed fields: off counts bits, so CS_REFCLK_SEL with off 1 and pos 16 has index 0 at bit
// 16 and index 1 at bit 17 of the same word.
#define SAVE_X(id, addr, off, num, pos, width, name) \
	SAVE_ROW(id, addr, 0, 1, off, 4, num, pos, width, name)

// Looked up by position, so the rows must stay in the order of TAVIX_SAVE_TYPE_E. Ranges must not
// collide: the word at 0x060 packs seven items per lane into bits 0 to 12, and word 0x000 holds
// the two versions, the reference clock bits 16 and 17, and RXTERMCAL from bit 24. The eight DS
// rate plans take 16 bytes from 0x010 and end where DS_CTRL1 begins at 0x020. The last bytes in
// use belong to DS_ADAPT_API, which ends at 0x260 + 8 * 16 = 0x2E0.
const TAVIX_SAVE_REG_S serdes_save_type[TAVIX_SAVE_TYPE_END] = {
	SAVE_F(TAVIX_SAVE_TYPE_STRUCT_VERSION, 0x000, 0, 1, 0, 8,
	       "STRUCT_VERSION"),
	SAVE_B(TAVIX_SAVE_TYPE_REFCLK_KHZ, 0x004, 4, 2, 32, 4, "REFCLK_KHZ"),
	SAVE_F(TAVIX_SAVE_TYPE_FW_VERSION, 0x000, 0, 1, 8, 8, "FW_VERSION"),
	SAVE_X(TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0x00C, 16, 2, 0, 16,
	       "CS_RATE_PLAN_ID"),
	SAVE_X(TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 0x000, 1, 2, 16, 1,
	       "CS_REFCLK_SEL"),
	SAVE_X(TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0x010, 16, 8, 0, 16,
	       "DS_RATE_PLAN_ID"),
	SAVE_B(TAVIX_SAVE_TYPE_DS_CTRL1, 0x020, 4, 8, 32, 4, "DS_CTRL1"),
	SAVE_B(TAVIX_SAVE_TYPE_DS_CTRL0, 0x040, 4, 8, 32, 4, "DS_CTRL0"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_TX_PN, 0x060, 4, 8, 0, 1, "DS_TX_PN"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_RX_PN, 0x060, 4, 8, 1, 1, "DS_RX_PN"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_CDR_FREEZE, 0x060, 4, 8, 2, 1,
	       "DS_CDR_FREEZE"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_TX_CLK_SEL, 0x060, 4, 8, 3, 3,
	       "DS_TX_CLK_SEL"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_ALIGNMODE, 0x060, 4, 8, 6, 3, "DS_ALIGNMODE"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_PICODE_SEL, 0x060, 4, 8, 9, 3,
	       "DS_PICODE_SEL"),
	SAVE_B(TAVIX_SAVE_TYPE_DS_RX_PARA, 0x0C0, 24, 8, 24, 24, "DS_RX_PARA"),
	SAVE_F(TAVIX_SAVE_TYPE_RXTERMCAL, 0x000, 0, 1, 24, 8, "RXTERMCAL"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_CTLE_OFT0, 0x080, 4, 8, 0, 16, "CTLE_OFT0"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_CTLE_OFT1, 0x080, 4, 8, 16, 16, "CTLE_OFT1"),
	SAVE_B(TAVIX_SAVE_TYPE_DS_TX_PARA, 0x180, 16, 8, 12, 12, "DS_TX_PARA"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_BADEYE_CNT, 0x200, 4, 8, 0, 16, "BADEYE_CNT"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_GOODEYE_CNT, 0x200, 4, 8, 16, 16,
	       "GOODEYE_CNT"),
	SAVE_F(TAVIX_SAVE_TYPE_DS_LINK_STATE, 0x060, 4, 8, 12, 1, "LINK_STATE"),
	SAVE_B(TAVIX_SAVE_TYPE_DS_ADAPT_API, 0x260, 16, 8, 16, 16, "ADAPT_API"),
	SAVE_X(TAVIX_SAVE_TYPE_FOLLOW_SS_MACRO_ID, 0x230, 16, 2, 0, 16,
	       "FOLLOW_SS_ID"),
	SAVE_X(TAVIX_SAVE_TYPE_DS_CTLE_TIME, 0x240, 16, 8, 0, 16, "CTLE_TIME"),
	SAVE_X(TAVIX_SAVE_TYPE_DS_USE_MODE, 0x250, 16, 8, 0, 16, "USE_MODE"),
};
