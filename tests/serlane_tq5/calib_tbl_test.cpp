// The firmware API values that start a clock-slice calibration: the selector over every
// (band gap, PLL set) pair and the clock-slice and lane columns.
#include <gtest/gtest.h>

#include "tavsd_calib_tbl_tq5r2.h"

namespace {

TEST(Tq5CalibTable, SelectorPicksAColumnOrRefusesAnUnknownPair) {
    struct Case {
        u32 band_gap_en, pll_bit_map, status, column;
    };
    const Case cases[] = {
        {1, 3, 0, TQ5_CALIB_COL_A},
        {1, 0, 0, TQ5_CALIB_COL_B},
        {0, 3, 0, TQ5_CALIB_COL_C},
        {0, 1, 0, TQ5_CALIB_COL_D},
        {0, 2, 0, TQ5_CALIB_COL_E},
        {0, 0, 0, TQ5_CALIB_COL_F},
        {1, 1, 2, 99},
        {1, 2, 2, 99},
        {2, 3, 2, 99},
        {0, 4, 2, 99},
    };
    for (const Case &c : cases) {
        u32 column = 99;
        EXPECT_EQ(tavsd_cs_calib_column_tq5r2(c.band_gap_en, c.pll_bit_map, &column), c.status)
            << c.band_gap_en << " " << c.pll_bit_map;
        EXPECT_EQ(column, c.column) << c.band_gap_en << " " << c.pll_bit_map;
    }
}

// Each column as the word it leaves in CSAPI_CSR1 (bit = field position) and in the lane words.
TEST(Tq5CalibTable, ColumnsAsRegisterWords) {
    const u16 cs_words[TQ5_CALIB_COL_NUM] = {0x0000, 0x3FF8, 0x0003, 0x3FEB, 0x3DFB, 0x3FFB};
    for (u32 col = 0; col < TQ5_CALIB_COL_NUM; ++col) {
        u32 word = 0;
        for (const TQ5_CALIB_API_ROW_S &row : g_tq5_cs_calib_api) {
            EXPECT_EQ(row.reg_id, static_cast<u32>(CSAPI_CSR1r));
            const SERDES_REG_S &f = g_tavix_tq5r2_reg[row.field_id];
            word |= row.value[col] << f.pos;
        }
        EXPECT_EQ(word, cs_words[col]) << "column " << col;
    }
    // DSCLKVREFGENCALBYPASS, DSCLKVREGCALBYPASS, DS_DSCLKVREG_MODE, then DS_CLK_CALIB_EN.
    const u16 csr0_words[TQ5_CALIB_COL_NUM] = {0x0001, 0x0019, 0x0001, 0x0019, 0x0019, 0x0001};
    const u16 clk_calib[TQ5_CALIB_COL_NUM] = {1, 0, 1, 0, 0, 1};
    for (u32 col = 0; col < TQ5_CALIB_COL_NUM; ++col) {
        u32 csr0 = 0;
        for (u32 r = 0; r < 3; ++r) {
            const TQ5_CALIB_API_ROW_S &row = g_tq5_ds_calib_api[r];
            EXPECT_EQ(row.reg_id, static_cast<u32>(DSAPI_CSR0r));
            csr0 |= row.value[col] << g_tavix_tq5r2_reg[row.field_id].pos;
        }
        EXPECT_EQ(csr0, csr0_words[col]) << "column " << col;
        EXPECT_EQ(g_tq5_ds_calib_api[3].field_id, static_cast<u32>(TQ5_DS_CLK_CALIB_EN_APIf));
        EXPECT_EQ(g_tq5_ds_calib_api[3].value[col], clk_calib[col]) << "column " << col;
    }
}

}  // namespace
