// The lane functions as other modules see them once serlane is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

using u32 = std::uint32_t;

// Each test gets its own simulated chip and kernel with the modules freshly loaded, so a module
// inserted by one test is not there in the next.
class LaneApiExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order matters to the checks: ksafemem is in place before serlane loads, and a fatal
        // failure here keeps the test body from running against a half-loaded kernel.
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("serlane", "chipn=1"), 0) << hk::log_text();
        // Drops what loading printed, so that tests can compare the whole log with exactly the
        // lines they cause.
        hk::clear_log();
    }

    // The cast checks nothing: Fn must match the function's real signature, and an unknown name
    // gives a null pointer that must not be called.
    template <typename Fn>
    Fn Symbol(const char *name) {
        return reinterpret_cast<Fn>(kernel.symbol(name));
    }

    // soc has to stay declared before kernel: members are built in this order, and kernel's
    // initializer calls soc.bus(). Destruction runs in reverse, so the kernel goes first.
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(LaneApiExportTest, ModuleLinkingThePcieFourLoads) {
    ASSERT_EQ(kernel.insmod("serlane_api_importer"), 0);
    // Lane 67 is also what the lookup test below gets for macro 10, lane 3, and the 1s for chip 8
    // match the code it expects for that chip. Comparing the full text also catches extra
    // messages.
    EXPECT_EQ(hk::log_text(), "serlane_api_importer: ds_2_phy ret 0 lane 67; chip 8: 1 1 1\n");
}

TEST_F(LaneApiExportTest, ModuleLinkingAnUnexportedFunctionFailsToLoad) {
    // ENOENT is 2, the same number the log line shows as err -2. The symbol it names is one of
    // those in kKept below, so exporting that function would break this test as well.
    EXPECT_EQ(kernel.insmod("serlane_api_hidden_importer"), -ENOENT);
    EXPECT_EQ(
        hk::log_lines(),
        (std::vector<hk::LogLine>{{4,
                                   "serlane_api_hidden_importer: Unknown symbol chip_serdes_get_init_value "
                                   "(err -2)"}}));
}

// Exactly the 75 marked functions are visible; the 13 the module keeps are not.
TEST_F(LaneApiExportTest, ExactlyTheMarkedFunctionsAreVisible) {
    // The loops below look up only the names written in these two lists, so a function added to
    // the module is checked only once its name is entered in one of them.
    static const char *const kExported[] = {
        "chip_serdes_show_cs_cfg",
        "chip_serdes_show_tx_cfg",
        "chip_serdes_show_rx_cfg",
        "chip_serdes_show_ds_cfg",
        "chip_serdes_set_pn_change",
        "chip_serdes_get_pn_change",
        "chip_serdes_dump_cs_reg",
        "chip_serdes_dump_ds_reg",
        "chip_serdes_dump_csds_reg",
        "chip_serdes_dump_ram_reg",
        "chip_serdes_dump_rom_reg",
        "chip_serdes_set_tx_prbs",
        "chip_serdes_get_tx_prbs",
        "chip_serdes_set_prbs_data",
        "chip_serdes_set_rx_prbs",
        "chip_serdes_get_rx_prbs",
        "chip_serdes_get_prbs_status",
        "chip_serdes_set_loopback",
        "chip_serdes_set_loop_back",
        "chip_serdes_get_loopback",
        "chip_serdes_eye_scan_full",
        "chip_serdes_eye_scan_full_data",
        "chip_serdes_eye_scan_full_print",
        "chip_serdes_set_tx_fir",
        "chip_serdes_set_tx_fir_reg",
        "chip_serdes_set_rx_para",
        "chip_serdes_get_rx_para",
        "chip_serdes_set_rx_tap",
        "chip_serdes_get_rx_tap",
        "chip_serdes_get_phy_2_macro",
        "chip_serdes_get_macro_2_first_phy",
        "chip_serdes_get_macro_2_phy_and_num",
        "chip_serdes_get_phy_2_ds",
        "chip_serdes_get_ds_2_phy",
        "chip_serdes_show_id_map",
        "chip_serdes_show_fre_plan",
        "chip_serdes_set_macro_powerup",
        "chip_serdes_macro_reset",
        "chip_serdes_set_macro_powerdown",
        "chip_serdes_set_ds_power",
        "chip_serdes_set_lane_power",
        "chip_serdes_get_ds_power",
        "chip_serdes_set_tx_power",
        "chip_serdes_get_tx_power",
        "chip_serdes_set_rx_power",
        "chip_serdes_get_rx_power",
        "chip_serdes_set_mcu_reset",
        "chip_serdes_set_ds_api_reset",
        "chip_serdes_set_tx_reset",
        "chip_serdes_set_rx_reset",
        "chip_serdes_set_bitorder",
        "chip_serdes_get_bitorder",
        "chip_serdes_set_cdr_freeze",
        "chip_serdes_get_data_rate",
        "chip_serdes_get_mclk",
        "chip_serdes_get_alos_status",
        "chip_serdes_status_get",
        "chip_serdes_name_read",
        "chip_serdes_name_write",
        "chip_serdes_read_reg_by_addr",
        "chip_serdes_write_reg_by_addr",
        "chip_serdes_eye_scan_four_point",
        "chip_serdes_get_tx_fir",
        "chip_serdes_get_tx_swing",
        "chip_serdes_set_tx_swing",
        "chip_serdes_set_ctle_dfe_api",
        "chip_serdes_set_adapt_api",
        "chip_serdes_adapt_process",
        "chip_serdes_get_ds_top_status",
        "chip_serdes_macro_reinit",
        "chip_serdes_par_init",
        "chip_serdes_lane_reinit",
        "chip_serdes_get_adc",
        "chip_serdes_set_ssc_ppm",
        "chip_serdes_pcie_link_log",
    };
    static const char *const kKept[] = {
        "chip_get_serdes_info",
        "chip_get_serdes_info_all",
        "chip_get_serdes_macro_use",
        "chip_serdes_core_pwr",
        "chip_serdes_core_rst",
        "chip_serdes_lane_rst",
        "chip_get_temperature",
        "chip_serdes_set_pn_reg",
        "chip_serdes_dump_adapt_log",
        "chip_serdes_get_spine_sel",
        "chip_serdes_macro_reinit_use_mode",
        "chip_serdes_get_init_value",
        "chip_serdes_upgrade_fw",
    };
    // Adding or removing a name without changing the number here stops the build, which keeps a
    // change to the exported set deliberate.
    static_assert(std::size(kExported) == 75 && std::size(kKept) == 13);
    for (const char *name : kExported) {
        EXPECT_NE(kernel.symbol(name), nullptr) << name;
    }
    // A null result is what shows that a function is hidden; the loop uses EXPECT, so one run
    // reports every name that is wrong.
    for (const char *name : kKept) {
        EXPECT_EQ(kernel.symbol(name), nullptr) << name;
    }
}

TEST_F(LaneApiExportTest, LaneMapLookupThroughTheRegisteredChip) {
    auto ds_2_phy = Symbol<u32 (*)(u32, u32, u32, u32 *)>("chip_serdes_get_ds_2_phy");
    auto status_get = Symbol<u32 (*)(void *, void *)>("chip_serdes_status_get");
    // 99 is a marker that none of the expected lanes equals, so a refused lookup that still wrote
    // its output would show.
    u32 phy = 99;

    // Lanes count from 0 within a macro, so on a macro of four, lane 4 is the first one out of
    // range.
    EXPECT_EQ(ds_2_phy(0, 3, 4, &phy), 2u);  // macro 3 has four lanes
    EXPECT_EQ(phy, 99u);
    EXPECT_EQ(ds_2_phy(0, 10, 3, &phy), 0u);
    EXPECT_EQ(phy, 67u);
    // Chip 1 and chip 8 are both refused but with different codes: 0x4001 for a chip that did not
    // register, 1 for number 8. The arguments are otherwise those of the successful call above, so
    // the chip number alone decides.
    EXPECT_EQ(ds_2_phy(1, 10, 3, &phy), 0x4001u);  // chipn=1: chip 1 never registered
    EXPECT_EQ(ds_2_phy(8, 10, 3, &phy), 1u);
    u32 key[5] = {};
    // The key buffer is real and only the second pointer is null, so 0x20 is the answer to the
    // missing output.
    EXPECT_EQ(status_get(key, nullptr), 0x20u);
    // None of the calls above may print, the refused ones included; callers learn of a failure
    // from the return code alone.
    EXPECT_EQ(hk::log_text(), "");
}

}  // namespace
