/* The compiled chip operation table of this chip type and the registration of a chip. Operations of
 * the lane layers fill their slots here as they are added; a slot without one stays empty. */
#include <safemem.h>

#include "chip0_serdes.h"
#include "tavsd_registry.h"

TAVIX_API_REGISTER_S g_chip_serdes_api_ptr;

TAVIX_API_REGISTER_S *chip_serdes_api_ptr_get(void) {
    TAVIX_API_REGISTER_S *api = &g_chip_serdes_api_ptr;

    api->p_chip_get_serdes_info = chip0_get_serdes_info;
    api->p_chip_get_serdes_info_all = chip0_get_serdes_info_all;
    api->p_chip_get_serdes_macro_use = chip0_get_serdes_macro_use;
    api->p_chip_serdes_core_rst = chip0_serdes_core_rst;
    api->p_chip_serdes_lane_rst = chip0_serdes_lane_rst;
    api->p_chip_get_temperature = chip0_get_temperature;
    api->p_chip_serdes_get_phy_2_macro = chip0_serdes_get_phy_2_macro;
    api->p_chip_serdes_get_macro_2_first_phy = chip0_serdes_get_macro_2_first_phy;
    api->p_chip_serdes_get_macro_2_phy_and_num = chip0_serdes_get_macro_2_phy_and_num;
    api->p_chip_serdes_get_phy_2_ds = chip0_serdes_get_phy_2_ds;
    api->p_chip_serdes_get_ds_2_phy = chip0_serdes_get_ds_2_phy;
    (void)memcpy_s(&g_tavix_api_func_ptr, sizeof(g_tavix_api_func_ptr), api, sizeof(*api));
    return api;
}

u32 chip0_serdes_api_register(u32 chip_id) {
    TAVIX_CHIP_DIFF_INFO_S **chip_diff_info_ptr = NULL;
    TAVIX_API_REGISTER_S *api;
    u32 ret;

    ret = tavsd_chip_diff_info_get(chip_id, &chip_diff_info_ptr);
    if (ret != 0) {
        SERDES_CHK_ERR("tavsd_chip_diff_info_get(chip_id, &chip_diff_info_ptr)", ret);
        return SERDES_STEP(ret, 1);
    }
    if (memset_s(*chip_diff_info_ptr, sizeof(**chip_diff_info_ptr), 0, sizeof(**chip_diff_info_ptr)) != EOK) {
        SERDES_PARA_ERR("ret != EOK");
        return 2;
    }
    api = chip_serdes_api_ptr_get();
    if (memcpy_s(&(*chip_diff_info_ptr)->chip_api_fun_ptr, sizeof((*chip_diff_info_ptr)->chip_api_fun_ptr),
                 api, sizeof(*api)) != EOK) {
        SERDES_PARA_ERR("ret != EOK");
        return 2;
    }
    return 0;
}
