// Steering a lane's firmware adaptation over the macro model: soft reset and its acknowledgement,
// and the CTLE tuning pulses with their sleeps.
#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

constexpr std::uint32_t kDsTxCsr48 = 0x4060;

class Tq5Adapt : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        ctx = Ctx(5);
        ASSERT_EQ(tavsd_load_firmware_tq5r2(&ctx, 1), 0u);
        ASSERT_EQ(tavsd_release_mcu_tq5r2(&ctx), 0u);
        Macro(5).clear_log();
        hk::clear_log();
    }
    vclock::Nanos Now() { return vclock::Clock::instance().now(); }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq5Adapt, SoftResetWaitsForTheAcknowledgementAndTheReleaseDoesNot) {
    EXPECT_EQ(tavsd_set_ds_api_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(Macro(5).peek(LaneApi(5, 2)), 0x0002);
    EXPECT_EQ(Macro(5).peek(LaneApi(12, 2)), 0x0008);
    for (u32 type : {1u, 7u}) {  // any type but a reset releases
        ASSERT_EQ(tavsd_set_ds_api_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
        const vclock::Nanos t0 = Now();
        EXPECT_EQ(tavsd_set_ds_api_reset_tq5r2(&ctx, 2, static_cast<SERDES_RESET_TYPE_E>(type)), 0u);
        EXPECT_EQ(Now(), t0);
        EXPECT_EQ(Macro(5).peek(LaneApi(5, 2)), 0x0000);
        EXPECT_EQ(Macro(5).peek(LaneApi(12, 2)), 0x0000);
    }
}

TEST_F(Tq5Adapt, SoftResetNeverAcknowledgedTimesOutAfterItsBudget) {
    Macro(5).withhold(sim::Serdes16Answer::kSoftResetAck, 3, true);
    const vclock::Nanos t0 = Now();
    EXPECT_EQ(tavsd_set_ds_api_reset_tq5r2(&ctx, 3, SERDES_RESET), 0x12u);
    EXPECT_GE(Now() - t0, 100 * vclock::kMs);
    EXPECT_TRUE(LogHas("TQ5_DS_SOFT_RESET_STATUS_APIf"));
}

// A tuning start is a pulse of its bit around the sleep the wait time asks for.
TEST_F(Tq5Adapt, TuningPulsesSleepByWaitTimeAndMode) {
    struct Case {
        const char *what;
        bool fine;
        u32 wait_time;
        std::uint16_t pma_csr48;
        u32 status;
        vclock::Nanos slept;
    };
    const Case cases[] = {
        {"coarse 50000", false, 50000, 0x2000, 0, 50 * vclock::kMs},
        {"coarse 999", false, 999, 0x2000, 0, 35 * vclock::kMs},
        {"coarse 1000", false, 1000, 0x2000, 0, 1 * vclock::kMs},
        {"coarse 50001", false, 50001, 0x2000, 1, 0},
        {"fine 500000", true, 500000, 0x2000, 0, 500 * vclock::kMs},
        {"fine 999 normal", true, 999, 0x2000, 0, 350 * vclock::kMs},
        {"fine 999 SAS", true, 999, 0x1000, 0, 350 * vclock::kMs},
        {"fine 999 PCIe", true, 999, 0x0000, 0, 30 * vclock::kMs},
        {"fine 500001", true, 500001, 0x2000, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Macro(5).poke(LaneReg(kDsTxCsr48, 1), c.pma_csr48);
        Macro(5).clear_log();
        const vclock::Nanos t0 = Now();
        EXPECT_EQ(c.fine ? tavsd_ctle_fine_tune_tq5r2(&ctx, 1, c.wait_time)
                         : tavsd_ctle_coarse_tune_tq5r2(&ctx, 1, c.wait_time),
                  c.status);
        EXPECT_EQ(Now() - t0, c.slept);
        const std::uint16_t bit = c.fine ? 0x0100 : 0x0008;
        EXPECT_EQ(WritesOf(5), c.status != 0 ? Writes{} : (Writes{{LaneApi(2, 1), bit}, {LaneApi(2, 1), 0x0000}}));
    }
}

// The receiver check before an eye scan or adaptation: a data rate, power, then reset.
TEST_F(Tq5Adapt, ReceiverPreCheckRefusesInOrder) {
    ASSERT_EQ(tavsd_macro_ds_powerup_tq5r2(&ctx), 0u);
    ASSERT_EQ(tavsd_set_rx_reset_tq5r2(&ctx, 2, SERDES_UNDO_RESET), 0u);
    const TAVIX_CFG_FUN_REGISTER_S *t = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ5BP_V200);
    EXPECT_EQ(t->tavsd_eye_rx_power_reset_check(&ctx, 2, 0), 1u);
    EXPECT_TRUE(LogHas("\nchip_id0 macro 5 ds 2 please enter data rate(khz)"));
    EXPECT_EQ(t->tavsd_eye_rx_power_reset_check(&ctx, 2, 10312500), 0u);
    ASSERT_EQ(tavsd_set_rx_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(t->tavsd_eye_rx_power_reset_check(&ctx, 2, 10312500), 3u);
    EXPECT_TRUE(LogHas("\nchip_id0 macro 5 ds 2 can not get eye OR run adapt when rx reset"));
    ASSERT_EQ(tavsd_set_rx_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(t->tavsd_eye_rx_power_reset_check(&ctx, 2, 10312500), 2u);
    EXPECT_TRUE(LogHas("\nchip_id0 macro 5 ds 2 can not get eye OR run adapt when rx power down"));
}

}  // namespace
}  // namespace serlane_tq5_test
