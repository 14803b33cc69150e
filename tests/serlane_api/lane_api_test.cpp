// The lane API over a registered chip's table: its own three results, and everything else passed
// through from the slot unchanged.
#include <gtest/gtest.h>

#include <optional>

#include "chip0_serdes.h"
#include "chip_serdes_api.h"
#include "fake_chip_ops.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

using Calls = std::vector<std::string>;

// Each test calls the lane API with a chip id and checks which answer comes back. The layer
// refuses a bad or unregistered chip by itself, and otherwise forwards to the chip's table, where
// the fake records the call and returns a scripted status. Only chip 0 is registered here. The
// fake is built after the registration and dropped before the chip is unregistered.
class LaneApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chip0_serdes_base_addr_init(CHIP_VER_CS), 0u);
        ASSERT_EQ(chip0_serdes_software_init(0, 0, nullptr, 0), 0u);
        ops.emplace();
        // Start-up lines are dropped because TearDown demands an empty log.
        hk::clear_log();
    }
    void TearDown() override {
        ops.reset();
        (void)chip0_serdes_software_uninit(0);
        chip0_serdes_base_addr_free();
        EXPECT_EQ(hk::log_text(), "");  // this layer never logs; the fakes do not either
    }

    // Order matters: the kernel is built on the bus of soc, so soc must be constructed before it
    // and destroyed after it.
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    std::optional<fake::ChipOps> ops;
};

TEST_F(LaneApiTest, ChipIdAndRegistrationComeFirst) {
    u32 swing = 0;
    // Ids 8 and 0xFFFFFFFF are out of range and give 1; chip 1 is in range but has no table, hence
    // 0x4001. The last check shows that no slot ran.
    EXPECT_EQ(chip_serdes_get_tx_swing(8, 0, &swing), 1u);
    EXPECT_EQ(chip_serdes_get_tx_swing(0xFFFFFFFF, 0, &swing), 1u);
    EXPECT_EQ(chip_serdes_get_tx_swing(1, 0, &swing), 0x4001u);  // chip 1 was never registered
    EXPECT_EQ(chip_get_serdes_info(8), nullptr);
    EXPECT_EQ(chip_get_serdes_info(1), nullptr);
    EXPECT_EQ(chip_get_serdes_info(0), &g_chip0_serdes_info);
    void *macro_use = nullptr;
    EXPECT_EQ(chip_get_serdes_macro_use(&macro_use, 8, 0), 1u);  // the chip id is the second argument
    EXPECT_TRUE(ops->calls().empty());
}

TEST_F(LaneApiTest, EmptySlotAnswers4000) {
    char text[64];
    u32 off = 0;
    // These two slots are empty already, while set_tx_swing has to be cleared by hand below.
    EXPECT_EQ(chip_serdes_dump_adapt_log(0, 0, text, sizeof(text), &off), 0x4000u);
    EXPECT_EQ(chip_serdes_get_init_value(0, 0, 1, g_tavix_serdes_init_value[0]), 0x4000u);
    ops->table().p_chip_serdes_set_tx_swing = nullptr;
    EXPECT_EQ(chip_serdes_set_tx_swing(0, 0, 1), 0x4000u);
    EXPECT_EQ(off, 0u);
}

TEST_F(LaneApiTest, SlotStatusAndArgumentsPassUnchanged) {
    ops->Fail("set_tx_swing", 66, 0x1234);
    EXPECT_EQ(chip_serdes_set_tx_swing(0, 66, 31), 0x1234u);
    TAVIX_SERDES_CTLE_FIELD_S ctle{};
    // One nonzero field shows up a shifted argument: 9 must be the sixth value after lane 12.
    ctle.CTLEBST2 = 9;
    EXPECT_EQ(chip_serdes_set_rx_para(0, 12, &ctle), 0u);
    EXPECT_EQ(ops->calls(), (Calls{"set_tx_swing(66,31)",
                                   "set_rx_para(12,0,0,0,0,0,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)"}));
}

TEST_F(LaneApiTest, CompositesFindTheLaneByMacroAndLaneInMacro) {
    // Macro 10, lane 3 is chip lane 67, the lane seen in the recorded call.
    EXPECT_EQ(chip_serdes_set_loop_back(0, 10, 3, SERDES_LOOPBACK_PARALLEL_RX_TO_TX), 0u);
    EXPECT_EQ(chip_serdes_set_loop_back(0, 3, 4, SERDES_LOOPBACK_PARALLEL_RX_TO_TX),
              1u);  // not in the map: 1, not 2
    EXPECT_EQ(chip_serdes_set_loop_back(8, 10, 3, SERDES_LOOPBACK_PARALLEL_RX_TO_TX), 1u);
    EXPECT_EQ(ops->calls(), (Calls{"set_loopback(67,2)"}));

    ops->Fail("set_loopback", 67, 0x25);
    EXPECT_EQ(chip_serdes_set_loop_back(0, 10, 3, SERDES_LOOPBACK_PARALLEL_RX_TO_TX), 0x25u);
    // Without the lookup slot a composite answers 1, as for an unmapped lane, not the 0x4000 of a
    // direct call.
    ops->table().p_chip_serdes_get_ds_2_phy = nullptr;
    EXPECT_EQ(chip_serdes_set_lane_power(0, 10, 3, SERDES_POWER_DOWN), 1u);
}

TEST_F(LaneApiTest, StatusGetNeedsBothRecordsAndTakesTheChipFromTheKey) {
    TAVIX_KEY_STATUS_S key{};
    TAVIX_DATA_STATUS_S data{};
    EXPECT_EQ(chip_serdes_status_get(&key, nullptr), 0x20u);
    EXPECT_EQ(chip_serdes_status_get(nullptr, &data), 0x20u);
    key.chip_id = 9;
    EXPECT_EQ(chip_serdes_status_get(&key, &data), 1u);
    key.chip_id = 2;
    EXPECT_EQ(chip_serdes_status_get(&key, &data), 0x4001u);
}

}  // namespace
