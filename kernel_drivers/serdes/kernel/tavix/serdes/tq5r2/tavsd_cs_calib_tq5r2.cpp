/* Start of the firmware's clock-slice calibration: with the MCU held, the bypass words of the
 * column the (band gap, PLL set) pair selects, the calibration request, then the MCU released. */
#include "tavsd_calib_tbl_tq5r2.h"

static u32 tavsd_write_calib_rows_tq5r2(CTX_S *chip_info, u32 ds_id, const TQ5_CALIB_API_ROW_S *rows, u32 num,
                                        u32 column) {
    u32 ret = 0;
    u32 i;

    for (i = 0; i < num; i++) {
        ret |= tavsd_reg_write_ensure(chip_info, ds_id, rows[i].reg_id, rows[i].field_id, rows[i].value[column]);
    }
    return ret;
}

static u32 tavsd_cs_calib_api_set_tq5r2(CTX_S *chip_info, u32 band_gap_en, u32 pll_bit_map) {
    const CHIP_MACRO_INFO_S *macro = &chip_info->chip_info->chip_macro_info[chip_info->macro_id];
    u32 column = 0;
    u32 ret;
    u32 ds_id;

    if (tavsd_cs_calib_column_tq5r2(band_gap_en, pll_bit_map, &column) != 0) {
        return 2;
    }
    ret = tavsd_write_calib_rows_tq5r2(chip_info, TAVIX_MCU_ID, g_tq5_cs_calib_api, TQ5_CS_CALIB_API_NUM, column);
    if (ret != 0) {
        SERDES_CHK_ERR("ret", ret);
        return SERDES_STEP(ret, 1);
    }
    for (ds_id = 0; ds_id < macro->ds_num; ds_id++) {
        ret |= tavsd_reg_write_ensure(chip_info, ds_id, DSAPI_CSR0r, TQ5_DS_LOWPOWER_MODE_APIf, 0);
        ret |= tavsd_write_calib_rows_tq5r2(chip_info, ds_id, g_tq5_ds_calib_api, TQ5_DS_CALIB_API_NUM, column);
    }
    return ret;
}

u32 tavsd_cs_calib_start_tq5r2(CTX_S *chip_info, u32 band_gap_en, u32 pll_bit_map) {
    u32 ret;

    ret = tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET);
    if (ret != 0) {
        SERDES_CHK_ERR("tavsd_set_mcu_reset_tq5r2(chip_info, SERDES_RESET)", ret);
        return SERDES_STEP(ret, 1);
    }
    ret = tavsd_cs_calib_api_set_tq5r2(chip_info, band_gap_en, pll_bit_map);
    if (ret != 0) {
        SERDES_CHK_ERR("tavsd_cs_calib_api_set_tq5r2(chip_info, band_gap_en, pll_bit_map)", ret);
        return SERDES_STEP(ret, 2);
    }
    ret = tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CSAPI_CSR0r, TQ5_CS_CALIB_EN_APIf, 1);
    if (ret != 0) {
        SERDES_CHK_ERR("tavsd_reg_write_ensure(chip_info, TAVIX_MCU_ID, CSAPI_CSR0r, TQ5_CS_CALIB_EN_APIf, 1)", ret);
        return SERDES_STEP(ret, 3);
    }
    ret = tavsd_release_mcu_tq5r2(chip_info);
    if (ret != 0) {
        SERDES_CHK_ERR("tavsd_release_mcu_tq5r2(chip_info)", ret);
        return SERDES_STEP(ret, 4);
    }
    return 0;
}
