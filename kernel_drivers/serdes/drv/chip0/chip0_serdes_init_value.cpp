/* The product's per-lane init values, one row per chip and lane; every chip starts from the same
 * rows and module load merges each chip's saved state into its own. */
#include "chip0_serdes.h"

#define FIR_A                          \
	{                              \
		0, -10, 53, 0, 0, 0, 0 \
	}
#define FIR_B                        \
	{                            \
		0, 0, 63, 0, 0, 0, 0 \
	}
#define CTLE_A                                                                 \
	{                                                                      \
		3, 3, 4, 0, 7, 1, 0, 5, 2, 0, 2, 1, 1, 2, 1, 1, 2, 1, 1, 0, 0, \
			0, 0, 0, 0                                             \
	}
#define CTLE_B                                                                 \
	{                                                                      \
		3, 3, 4, 0, 7, 1, 0, 5, 5, 5, 2, 1, 1, 2, 1, 1, 2, 1, 1, 0, 0, \
			0, 0, 0, 0                                             \
	}
#define CTLE_C                                                                 \
	{                                                                      \
		7, 7, 7, 7, 7, 1, 0, 7, 4, 2, 6, 6, 6, 2, 2, 2, 2, 2, 2, 0, 1, \
			0, 0, 0, 0                                             \
	}
#define CTLE_D                                                                 \
	{                                                                      \
		7, 7, 7, 7, 7, 3, 2, 7, 4, 2, 6, 6, 6, 2, 2, 2, 2, 2, 2, 0, 1, \
			0, 0, 0, 0                                             \
	}
#define TXO_OFF TAVIX_TXOCLK16B32B_MODE_DISABLE
#define TXO_32B TAVIX_TXOCLK16B32B_MODE_32B
#define MODE_ETH TAVIX_USE_MODE_ETH
#define MODE_QOLX TAVIX_USE_MODE_QOLX
#define MODE_PCIE TAVIX_USE_MODE_PCIE
#define MODE_SAS TAVIX_USE_MODE_SAS

/* lane, plans of PLL 0 and 1, PLL used, reference clock, TX and RX polarity swap, TX taps, CTLE set,
 * TX 16B/32B mode, RX termination floating, use mode */
#define INIT_ROW(lane, plan0, plan1, cs, ref, tx_pn, rx_pn, fir, ctle, txo,   \
		 term, mode)                                                  \
	{                                                                     \
		TAVIX_MOUDEL_INIT_NORMAL, TAVIX_MOUDEL_INIT_NORMAL,           \
			{ plan0, plan1 }, lane, cs, TAVIX_CS_CALIB_V1, ref,   \
			tx_pn, rx_pn, 0, fir, ctle, txo, 0, 0, 0, term, 0, 0, \
			mode                                                  \
	}

// clang-format off
#define CHIP0_INIT_VALUE_LANES \
    INIT_ROW( 0, 11, 12, 1, 1, 1, 0, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 1, 11, 12, 1, 1, 0, 1, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 2, 11, 12, 1, 1, 0, 1, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 3, 11, 12, 1, 1, 1, 0, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 4, 10, 12, 1, 1, 0, 1, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 5, 10, 12, 1, 1, 0, 1, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 6, 10, 12, 1, 1, 1, 0, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 7, 10, 12, 1, 1, 1, 0, FIR_A, CTLE_A, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 8, 10, 10, 0, 1, 0, 0, FIR_B, CTLE_B, TXO_32B, 0, MODE_ETH), \
    INIT_ROW( 9, 10, 10, 0, 1, 0, 0, FIR_B, CTLE_B, TXO_32B, 0, MODE_ETH), \
    INIT_ROW(10, 10, 10, 0, 1, 0, 0, FIR_B, CTLE_B, TXO_32B, 0, MODE_ETH), \
    INIT_ROW(11, 10, 10, 0, 1, 0, 0, FIR_B, CTLE_B, TXO_32B, 0, MODE_ETH), \
    INIT_ROW(12,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(13,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(14,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(15,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(16,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(17,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(18,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(19,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(20,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(21,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(22,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(23,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(24,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(25,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(26,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(27,  5,  0, 0, 0, 0, 0, FIR_A, CTLE_A, TXO_32B, 1, MODE_QOLX), \
    INIT_ROW(28, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(29, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(30, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(31, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(32, 13, 15, 0, 0, 1, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(33, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(34, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(35, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(36, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(37, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(38, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(39, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(40, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(41, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(42, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(43, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(44, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(45, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(46, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(47, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(48, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(49, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(50, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(51, 17, 20, 0, 1, 0, 0, FIR_A, CTLE_D, TXO_OFF, 0, MODE_SAS), \
    INIT_ROW(52, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(53, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(54, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(55, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(56, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(57, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(58, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(59, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(60, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(61, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(62, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(63, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(64, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(65, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(66, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \
    INIT_ROW(67, 13, 15, 0, 0, 0, 0, FIR_A, CTLE_C, TXO_OFF, 0, MODE_PCIE), \

TAVIX_API_SERDES_INIT_S g_tavix_serdes_init_value[CHIP0_CHIP_NUM][CHIP0_SERDES_ALL_LANE_NUM] = {
    {CHIP0_INIT_VALUE_LANES},
    {CHIP0_INIT_VALUE_LANES},
    {CHIP0_INIT_VALUE_LANES},
    {CHIP0_INIT_VALUE_LANES},
};
// clang-format on
