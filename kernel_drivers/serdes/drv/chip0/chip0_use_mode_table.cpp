/* Reuse and clock register sets written by the use-mode switches, one record per switch (PCIe has
 * two: macro 4 and macros 5 to 10). */
#include "chip0_lane_ops.h"

#define REUSE_SET(r0, r1, r2, c0, c1, c2)                              \
	{                                                              \
		1, { { 0x2000, r0 }, { 0x2008, r1 }, { 0x200C, r2 } }, \
		{                                                      \
			{ 0x2A08, c0 }, { 0x2A0C, c1 },                \
			{                                              \
				0x2A10, c2                             \
			}                                              \
		}                                                      \
	}

// clang-format off
const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_sata      = REUSE_SET(0, 4, 0, 1, 1, 0);
static const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_pcie_m4  = REUSE_SET(1, 0, 1, 0, 1, 0);
static const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_pcie_m5  = REUSE_SET(0, 5, 1, 0, 1, 0);
const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_sas       = REUSE_SET(1, 0, 2, 1, 1, 0);
const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_eth       = REUSE_SET(1, 4, 1, 1, 0, 0);
const CHIP_SERDES_REUSE_CLK_CFG_S g_chip0_reuse_cfg_qolx      = REUSE_SET(0, 1, 1, 0, 0, 0);
// clang-format on

/* Macros 0 to 3 cannot carry PCIe. */
const CHIP_SERDES_REUSE_CLK_CFG_S
	*const p_reuse_cfg_pcie[CHIP0_SERDES_ALL_MACRO_NUM] = {
		NULL,
		NULL,
		NULL,
		NULL,
		&g_chip0_reuse_cfg_pcie_m4,
		&g_chip0_reuse_cfg_pcie_m5,
		&g_chip0_reuse_cfg_pcie_m5,
		&g_chip0_reuse_cfg_pcie_m5,
		&g_chip0_reuse_cfg_pcie_m5,
		&g_chip0_reuse_cfg_pcie_m5,
		&g_chip0_reuse_cfg_pcie_m5,
	};
