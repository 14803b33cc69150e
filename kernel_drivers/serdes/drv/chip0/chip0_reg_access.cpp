/* Register windows of the macros and the one 32-bit MMIO access per register. */
#include <safemem.h>

#include "chip0_serdes.h"

// Maps a SerDes window and a configuration window for each macro of each chip, and sends register
// accesses through one range-checked 32-bit read or write. chip0_serdes_base_addr_init has to fill
// the window table before the first access, and chip0_serdes_base_addr_free unmaps it again. The
// SerDes read and write wrappers turn a register address into a byte offset first; direct callers
// of chip0_reg_rw_process pass byte offsets themselves.
#define CHIP0_SERDES_WIN_SIZE 0x80000ULL
#define CHIP0_CFG_WIN_SIZE 0x10000ULL
#define CHIP0_TQ7_SERDES_BASE 0x100200000ULL
#define CHIP0_TQ5_SERDES_BASE 0x148400000ULL
#define CHIP0_CFG_BASE 0x200200000ULL
#define CHIP0_STRIDE_ES 0x400000000000ULL
#define CHIP0_STRIDE_CS 0x200000000000ULL

CHIP_SERDES_BASE_ADDR g_chip0_serdes_base_addr[CHIP0_CHIP_NUM]
					      [CHIP0_SERDES_ALL_MACRO_NUM]
					      [CHIP_REG_TYPE_END];

// Exclusive limits in bytes, indexed by register type, so their order must match the windows in
// g_chip0_serdes_base_addr.
static const u32 max_reg[CHIP_REG_TYPE_END] = { (u32)CHIP0_SERDES_WIN_SIZE,
						(u32)CHIP0_CFG_WIN_SIZE };

u32 chip0_reg_rw_process(u32 chip_id, u32 macro_id, u32 reg, u32 *data,
			 CHIP_REG_TYPE_E reg_type, CHIP_REG_WR_TYPE_E rw_type)
{
	CHIP_MACRO_USE_S *macro_use_info = NULL;
	u8 __iomem *addr;
	u32 ret;

	if (chip_id >= CHIP0_CHIP_NUM) {
		SERDES_PARA_ERR("chip_id >= CHIP0_CHIP_NUM");
		return 1;
	}
	if (macro_id >= CHIP0_SERDES_ALL_MACRO_NUM) {
		SERDES_PARA_ERR("macro_id >= CHIP0_SERDES_ALL_MACRO_NUM");
		return 2;
	}
	// The type is tested first because it indexes max_reg; the cast also turns a negative value
	// into a large one that fails.
	if ((u32)reg_type >= CHIP_REG_TYPE_END || reg >= max_reg[reg_type]) {
		SERDES_PARA_ERR("reg >= max_reg[reg_type]");
		return 3;
	}
	ret = chip0_get_serdes_macro_use((void **)&macro_use_info, chip_id,
					 macro_id);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip_get_serdes_macro_use((void**)&macro_use_info, chip_id, macro_id)",
			ret);
		return SERDES_STEP(ret, 4);
	}
	addr = (u8 __iomem *)
		       g_chip0_serdes_base_addr[chip_id][macro_id][reg_type] +
	       reg;
	if (rw_type == CHIP_REG_WRITE) {
		osal_writel(*data, addr);
	} else {
		*data = osal_readl(addr);
	}
	return 0;
}

/* A 16-bit register sits in one 32-bit word at twice its address. An address whose doubled offset
 * does not fit 32 bits (the all-lanes mark among them) would alias another register, so it is
 * refused like any offset beyond the window. */
static u32 chip0_serdes_access(u32 chip_id, u32 macro_id, u32 reg, u32 *data,
			       CHIP_REG_WR_TYPE_E rw_type)
{
	// Widened before doubling: register 0x3FFFF gives 0x7FFFE, inside the window, while 0x80000000
	// gives 0x100000000, which 32 bits would cut to offset 0.
	u64 byte_offset = (u64)reg * 2;

	if (byte_offset > 0xFFFFFFFFULL) {
		SERDES_PARA_ERR("reg >= max_reg[reg_type]");
		return 3;
	}
	return chip0_reg_rw_process(chip_id, macro_id, (u32)byte_offset, data,
				    CHIP_SERDES_REG, rw_type);
}

u32 chip0_serdes_read(u32 chip_id, u32 macro_id, u32 reg, u32 *data)
{
	return chip0_serdes_access(chip_id, macro_id, reg, data, CHIP_REG_READ);
}

u32 chip0_serdes_write(u32 chip_id, u32 macro_id, u32 reg, u32 data)
{
	return chip0_serdes_access(chip_id, macro_id, reg, &data,
				   CHIP_REG_WRITE);
}

// Entries that are NULL are skipped, so this also cleans up after an init that stopped half way,
// and a second call unmaps nothing.
void chip0_serdes_base_addr_free(void)
{
	u32 chip;
	u32 macro;
	u32 type;

	for (chip = 0; chip < CHIP0_CHIP_NUM; chip++) {
		for (macro = 0; macro < CHIP0_SERDES_ALL_MACRO_NUM; macro++) {
			for (type = 0; type < CHIP_REG_TYPE_END; type++) {
				if (g_chip0_serdes_base_addr[chip][macro]
							    [type] != NULL) {
					osal_iounmap(
						g_chip0_serdes_base_addr[chip]
									[macro]
									[type]);
					g_chip0_serdes_base_addr[chip][macro]
								[type] = NULL;
				}
			}
		}
	}
	/* The windows were laid out for the version read at load; releasing them ends its life. */
	chip0_serdes_chip_ver_forget();
}

// The CS bit picks the distance between chips: versions 2 and 6 take the CS stride, 1 and 4 the ES
// stride. A failed mapping returns 1 and leaves the earlier windows mapped for
// chip0_serdes_base_addr_free to release.
u32 chip0_serdes_base_addr_init(CHIP_VER_E chip_ver_e)
{
	u64 stride = (((u32)chip_ver_e & CHIP_VER_CS) != 0) ? CHIP0_STRIDE_CS :
							      CHIP0_STRIDE_ES;
	u32 chip;
	u32 macro;

	// Clearing first lets the free routine tell mapped entries from unreached ones. It also drops
	// old pointers, so mapped windows must be freed before a new init.
	if (memset_s(g_chip0_serdes_base_addr, sizeof(g_chip0_serdes_base_addr),
		     0, sizeof(g_chip0_serdes_base_addr)) != EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	for (chip = 0; chip < CHIP0_CHIP_NUM; chip++) {
		for (macro = 0; macro < CHIP0_SERDES_ALL_MACRO_NUM; macro++) {
			u64 serdes =
				(macro < CHIP0_TQ7_MACRO_NUM) ?
					CHIP0_TQ7_SERDES_BASE +
						macro * CHIP0_SERDES_WIN_SIZE :
					CHIP0_TQ5_SERDES_BASE +
						(macro - CHIP0_TQ7_MACRO_NUM) *
							CHIP0_SERDES_WIN_SIZE;
			// Macro 10 gives 0x200200000 + 10 * 0x10000 = 0x2002A0000; on chip 1 with the ES
			// stride it is mapped at 0x4002002A0000.
			u64 cfg = CHIP0_CFG_BASE + macro * CHIP0_CFG_WIN_SIZE;

			g_chip0_serdes_base_addr[chip][macro][CHIP_SERDES_REG] =
				osal_ioremap_nocache(chip * stride + serdes,
						     CHIP0_SERDES_WIN_SIZE);
			if (g_chip0_serdes_base_addr[chip][macro]
						    [CHIP_SERDES_REG] == NULL) {
				return 1;
			}
			g_chip0_serdes_base_addr[chip][macro][CHIP_TAVIX_CFG_REG] =
				osal_ioremap_nocache(chip * stride + cfg,
						     CHIP0_CFG_WIN_SIZE);
			if (g_chip0_serdes_base_addr[chip][macro]
						    [CHIP_TAVIX_CFG_REG] ==
			    NULL) {
				return 1;
			}
		}
	}
	return 0;
}
