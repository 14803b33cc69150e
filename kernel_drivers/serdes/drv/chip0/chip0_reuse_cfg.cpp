/* Lane reuse and clock-select register values per macro. Writable: module load rewrites the first
 * clock value of macros 0 to 3 by chip version and the use-mode switches rewrite entries. */
#include "chip0_serdes.h"

#define REUSE_CLK(flag, r0, r1, r2, c0, c1, c2)                           \
	{                                                                 \
		flag, { { 0x2000, r0 }, { 0x2008, r1 }, { 0x200C, r2 } }, \
		{                                                         \
			{ 0x2A08, c0 }, { 0x2A0C, c1 },                   \
			{                                                 \
				0x2A10, c2                                \
			}                                                 \
		}                                                         \
	}

CHIP_SERDES_REUSE_CLK_CFG_S
g_chip0_serdes_reuse_cfg[CHIP0_SERDES_ALL_MACRO_NUM] = {
	/*        flag reuse    clock */
	REUSE_CLK(0, 0, 0, 0, 1, 0, 0), /* macro 0 */
	REUSE_CLK(0, 0, 0, 0, 1, 0, 0), /* macro 1 */
	REUSE_CLK(1, 1, 4, 1, 0, 0, 0), /* macro 2 */
	REUSE_CLK(0, 0, 0, 0, 0, 0, 0), /* macro 3 */
	REUSE_CLK(1, 0, 4, 0, 1, 1, 0), /* macro 4 */
	REUSE_CLK(0, 0, 0, 0, 0, 1, 0), /* macro 5 */
	REUSE_CLK(1, 1, 0, 0, 1, 1, 0), /* macro 6 */
	REUSE_CLK(0, 0, 0, 0, 0, 1, 0), /* macro 7 */
	REUSE_CLK(0, 0, 0, 0, 0, 1, 0), /* macro 8 */
	REUSE_CLK(0, 0, 0, 0, 0, 1, 0), /* macro 9 */
	REUSE_CLK(0, 0, 0, 0, 0, 1, 0), /* macro 10 */
};
