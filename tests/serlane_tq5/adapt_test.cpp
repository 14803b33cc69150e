// Steering a lane's firmware adaptation over the macro model: soft reset and its acknowledgement,
// and the CTLE tuning pulses with their sleeps.
#include <string>
#include <vector>

#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

// Drives one lane's firmware adaptation through the driver's functions and checks the result in
// the macro model's registers, its access log, the kernel log and virtual time. Each test starts
// on macro 5 with its firmware loaded and running, makes its calls through a shared context, then
// peeks at the lane's API words. Failures come from the model withholding a firmware answer or
// from an access layer that fails chosen writes. Requests that set up CTLE and DFE need a rate
// plan saved for the lane first, which those tests do by hand instead of running a bring-up.
constexpr std::uint32_t kDsTxCsr48 = 0x4060;

// Brings macro 5 to the state adaptation starts from: pins up, then the image loaded, then the MCU
// released. The ASSERTs stop a test whose firmware never started, since its later acknowledgements
// would mean nothing.
class Tq5Adapt : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        ctx = Ctx(5);
        ASSERT_EQ(tavsd_load_firmware_tq5r2(&ctx, 1), 0u);
        ASSERT_EQ(tavsd_release_mcu_tq5r2(&ctx), 0u);
        // Both logs are emptied last, so a test that expects no register access or looks for a
        // message sees only what its own calls did.
        Macro(5).clear_log();
        hk::clear_log();
    }
    vclock::Nanos Now() { return vclock::Clock::instance().now(); }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

// Word 5 bit 1 carries the request and word 12 bit 3 the firmware's acknowledgement, so a
// completed reset reads 0x0002 and 0x0008.
TEST_F(Tq5Adapt, SoftResetWaitsForTheAcknowledgementAndTheReleaseDoesNot) {
    EXPECT_EQ(tavsd_set_ds_api_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(Macro(5).peek(LaneApi(5, 2)), 0x0002);
    EXPECT_EQ(Macro(5).peek(LaneApi(12, 2)), 0x0008);
    for (u32 type : {1u, 7u}) {  // any type but a reset releases
        // The reset is asked again for each type, so each release starts from an asserted and
        // acknowledged reset and the zeros below are its own work.
        ASSERT_EQ(tavsd_set_ds_api_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
        // Taken after the reset, whose wait may move the virtual clock; an unchanged clock then
        // shows that the release polls without sleeping or does not poll at all.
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
    // A lower bound only: the wait must use up 100 ms of virtual time, while the driver may spend
    // a little more around its polls.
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
    // Wait times are in microseconds: 50000 sleeps 50 ms. Below 1000 the driver takes a default
    // instead, 35 ms for coarse and, for fine, 350 ms or 30 ms by PMA mode. One above the maximum,
    // 50001 or 500001, returns 1 with no sleep and no write.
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
        // The PMA mode sits in bits 13:12 of this word, so 0x2000 is mode 2, 0x1000 mode 1 and
        // 0x0000 mode 0. Only the fine default is shown to depend on it.
        Macro(5).poke(LaneReg(kDsTxCsr48, 1), c.pma_csr48);
        // The write list below is compared whole, so the pulses of earlier rows must be gone from
        // the log.
        Macro(5).clear_log();
        const vclock::Nanos t0 = Now();
        EXPECT_EQ(c.fine ? tavsd_ctle_fine_tune_tq5r2(&ctx, 1, c.wait_time)
                         : tavsd_ctle_coarse_tune_tq5r2(&ctx, 1, c.wait_time),
                  c.status);
        EXPECT_EQ(Now() - t0, c.slept);
        const std::uint16_t bit = c.fine ? 0x0100 : 0x0008;
        // Order matters as well as content: the tuning bit is set, then the word goes back to 0. A
        // refused wait time must leave the list empty.
        EXPECT_EQ(WritesOf(5),
                  c.status != 0 ? Writes{} : (Writes{{LaneApi(2, 1), bit}, {LaneApi(2, 1), 0x0000}}));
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
    // The lane is still powered here, so only the reset can be what is refused, with 3.
    ASSERT_EQ(tavsd_set_rx_reset_tq5r2(&ctx, 2, SERDES_RESET), 0u);
    EXPECT_EQ(t->tavsd_eye_rx_power_reset_check(&ctx, 2, 10312500), 3u);
    EXPECT_TRUE(LogHas("\nchip_id0 macro 5 ds 2 can not get eye OR run adapt when rx reset"));
    // The receiver reset from above is still asserted. Getting 2 and not 3 now shows that power is
    // looked at before reset.
    ASSERT_EQ(tavsd_set_rx_power_tq5r2(&ctx, 2, SERDES_POWER_DOWN), 0u);
    EXPECT_EQ(t->tavsd_eye_rx_power_reset_check(&ctx, 2, 10312500), 2u);
    EXPECT_TRUE(LogHas("\nchip_id0 macro 5 ds 2 can not get eye OR run adapt when rx power down"));
}

// Reads the lane's API words 0 to 7 in order, so a test can compare the block in one go and also
// catch a word that should have stayed untouched.
std::vector<std::uint16_t> ApiWords(sim::Serdes16Macro &m, unsigned lane) {
    std::vector<std::uint16_t> out;
    for (unsigned csr = 0; csr < 8; ++csr) {
        out.push_back(m.peek(LaneApi(csr, lane)));
    }
    return out;
}

// Lane 3 has no saved rate plan here, and that is what marks it as never brought up. Both entry
// points return 2, and the macro's log stays empty because the check comes before the first
// access.
TEST_F(Tq5Adapt, LaneNeverBroughtUpIsRefusedBeforeAnyRegisterAccess) {
    const TAVIX_CFG_FUN_REGISTER_S *t = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ5BP_V200);
    SERDES_ADAPT_API_CFG_S cfg{};
    EXPECT_EQ(t->tavsd_set_adapt_api(&ctx, 3, &cfg), 2u);
    EXPECT_EQ(t->tavsd_set_ctle_dfe_api(&ctx, 3, 1, 1), 2u);
    EXPECT_TRUE(Macro(5).log().empty());
    EXPECT_TRUE(LogHas("\nchip_id0 macro_id 5 ds_id3 can't do adapt without init.\n"));
}

// CTLE by the lane's PMA mode and DFE, from a cleared block, the lane out of soft reset after.
TEST_F(Tq5Adapt, CtleAndDfeEnablesByPmaMode) {
    struct Case {
        std::uint16_t csr48;
        u32 dfe, ctle, status;
        std::vector<std::uint16_t> words;  // DSAPI_CSR0 to DSAPI_CSR7
    };
    // A failing status holds the request's step in its low digit and the inner status above it:
    // CTLE value 4 gives 0x16, step 6 with inner 1, and DFE value 4 gives 0x17. CTLE goes first,
    // so the 0x17 row keeps the words of the CTLE-only row, 0x8040 and 0x6C09, and its word 5 is
    // 0x8000 from CTLE plus 0x0002, the soft reset still held.
    const Case cases[] = {
        {0x0000, 1, 1, 0, {0, 0, 0x4271, 0x0008, 0xB706, 0x0001, 0, 0}},
        {0x1000, 2, 2, 0, {0, 0, 0x4271, 0x0008, 0xFF07, 0x0001, 0, 0}},
        {0x2000, 1, 1, 0, {0, 0, 0x8070, 0x0008, 0xFE0F, 0x8001, 0, 0}},
        {0x2000, 0, 1, 0, {0, 0, 0x8040, 0x0000, 0x6C09, 0x8000, 0, 0}},
        {0x2000, 3, 3, 0, {0, 0, 0x0000, 0x0000, 0x0000, 0x0000, 0, 0}},
        {0x2000, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // nothing asked: a cleared block
        // PMA mode 3 is refused with the lane left in soft reset.
        {0x3000, 1, 1, 0x36, {0, 0, 0, 0, 0, 0x0002, 0, 0}},
        {0x2000, 1, 4, 0x16, {0, 0, 0, 0, 0, 0x0002, 0, 0}},
        {0x2000, 4, 1, 0x17, {0, 0, 0x8040, 0, 0x6C09, 0x8002, 0, 0}},
    };
    // Any plan saved for the lane lets the requests through; without one each row would be refused
    // with 2.
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 1, 13);
    const TAVIX_CFG_FUN_REGISTER_S *t = tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ5BP_V200);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.csr48 << " dfe " << c.dfe << " ctle " << c.ctle);
        // Filling the block with ones makes the expected zeros meaningful: they can only come from
        // the request clearing the words, not from an earlier row.
        for (unsigned csr = 0; csr < 8; ++csr) {
            Macro(5).poke(LaneApi(csr, 1), 0xFFFF);
        }
        Macro(5).poke(LaneReg(kDsTxCsr48, 1), c.csr48);
        EXPECT_EQ(t->tavsd_set_ctle_dfe_api(&ctx, 1, c.dfe, c.ctle), c.status);
        EXPECT_EQ(ApiWords(Macro(5), 1), c.words);
    }
}

// A switch-off whose write fails ends the request with the stage's step, logged by the stage:
// the enable's writes fail once the block was cleared.
TEST_F(Tq5Adapt, FailedSwitchOffEndsTheRequestWithTheStagesStep) {
    struct Case {
        u32 dfe, ctle;
        unsigned csr;            // the enable's word
        unsigned writes_before;  // to that word before the switch-off (soft reset, clear)
        u32 status;
        const char *line;
    };
    // The failed write's 0x243 gains one digit per level on its way up: the enable's step 1 makes
    // it 0x2431, then the request's step 6 for CTLE makes it 0x24316, or step 7 for DFE 0x24317.
    const Case cases[] = {
        {0, 3, 2, 1, 0x24316,
         "tavsd_ds_ctle_enable_tq5r2 \\d+: tavsd_write_reg\\(chip_info, ds_id, DSAPI_CSR2r, "
         "TQ5_DS_CTLE_EN_APIf, "
         "0\\) ret 0x243\r\n"},
        {3, 0, 5, 2, 0x24317,
         "tavsd_ds_dfe_enable_tq5r2 \\d+: tavsd_write_reg\\(chip_info, ds_id, DSAPI_CSR5r, "
         "TQ5_DS_DFE_EN_APIf, "
         "0\\) ret 0x243\r\n"},
    };
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 1, 13);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.csr);
        FaultyAccess faulty;
        const std::uint32_t word = LaneApi(c.csr, 1);
        unsigned writes = 0;
        // Short-circuit evaluation makes the counter advance only on writes to the chosen word.
        // For DFE two writes to word 5 pass, the soft reset and the clear, and the third, the
        // switch-off, fails along with later ones.
        faulty.fail(
            [word, &writes, &c](bool w, u32, u32 r) { return w && r == word && ++writes > c.writes_before; });
        CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(5);
        hk::clear_log();
        EXPECT_EQ(tavsd_ctle_dfe_api_tq5r2(&f, 1, c.dfe, c.ctle), c.status);
        // The text is a regular expression, so the driver's source line number matches as digits
        // and may change freely.
        EXPECT_TRUE(LogMatches(std::string("Serdes chk err ") + c.line)) << hk::log_text();
    }
}

// The whole words 0 to 5 with the soft reset kept, then the release; words 6 and 7 stay cleared.
TEST_F(Tq5Adapt, AdaptationWordsWrittenWhole) {
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 4, 20);
    // Holding the MCU first means the running firmware seen after the call was started by the call
    // itself.
    ASSERT_EQ(tavsd_set_mcu_reset_tq5r2(&ctx, SERDES_RESET), 0u);
    // Words 6 and 7 carry non-zero marks, so reading them back as 0 shows that the request ignores
    // them.
    SERDES_ADAPT_API_CFG_S cfg{{0x0001, 0x0002, 0x8040, 0x0008, 0xB706, 0x0001, 0x1234, 0x5678}};
    EXPECT_EQ(tavsd_adapt_api_tq5r2(&ctx, 4, &cfg), 0u);
    EXPECT_TRUE(Macro(5).firmware_running());
    EXPECT_EQ(ApiWords(Macro(5), 4),
              (std::vector<std::uint16_t>{0x0001, 0x0002, 0x8040, 0x0008, 0xB706, 0x0001, 0x0000, 0x0000}));
}

TEST_F(Tq5Adapt, AdaptationStateFollowsTheFirmwareAndOtherActionsAreRefused) {
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 1, 13);
    TAVIX_ADAPT_PROCESS_S p{};
    for (TAVIX_ADAPT_PROCESS_E type : {TAVIX_ADAPT_PROCESS_CFG_API, TAVIX_ADAPT_PROCESS_CLOSE_ADAPT,
                                       TAVIX_ADAPT_PROCESS_GET_ADAPT_FLAG, TAVIX_ADAPT_PROCESS_END}) {
        p.process_type = type;
        EXPECT_EQ(tavsd_adapt_process_tq5r2(&ctx, 1, &p), 6u) << type;
    }
    EXPECT_TRUE(Macro(5).log().empty());
    p.process_type = TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM;
    // Starts from an error state, so that the idle result has to be written by the call and cannot
    // be a leftover.
    p.adapt_state = TAVIX_ADAPT_FSM_DFE_ERR;
    EXPECT_EQ(tavsd_adapt_process_tq5r2(&ctx, 1, &p), 0u);
    EXPECT_EQ(p.adapt_state, TAVIX_ADAPT_FSM_NO_ADAPT);
    ASSERT_EQ(tavsd_ctle_dfe_api_tq5r2(&ctx, 1, 1, 1), 0u);  // normal mode: CTLE runs first
    EXPECT_EQ(tavsd_adapt_process_tq5r2(&ctx, 1, &p), 0u);
    EXPECT_EQ(p.adapt_state, TAVIX_ADAPT_FSM_CTLE);
    // Advances virtual time far enough for the model's firmware to finish CTLE, after which the
    // reported state moves to DFE.
    vclock::Clock::instance().sleep_for(20 * vclock::kMs);
    EXPECT_EQ(tavsd_adapt_process_tq5r2(&ctx, 1, &p), 0u);
    EXPECT_EQ(p.adapt_state, TAVIX_ADAPT_FSM_DFE);
}

// Redo with the firmware running: CTLE to its end, then DFE alone; a firmware that never answers
// is reported by its own text and status 5.
TEST_F(Tq5Adapt, RedoRunsCtleToItsEndAndLeavesDfeOn) {
    struct Case {
        const char *what;
        sim::Serdes16Answer withheld;
        u32 status;
        const char *text;
    };
    // kCount stands for nothing withheld. Both timeouts return 0x53, so only the logged text tells
    // which answer was missing.
    const Case cases[] = {
        {"healthy", sim::Serdes16Answer::kCount, 0, nullptr},
        {"no soft reset ack", sim::Serdes16Answer::kSoftResetAck, 0x53,
         "Dataslice firmware reset timeout!\n"},
        {"CTLE never done", sim::Serdes16Answer::kCtleDone, 0x53, "CTLE adaptation timeout!\n"},
    };
    TAVIX_ADAPT_PROCESS_S p{};
    p.process_type = TAVIX_ADAPT_PROCESS_REDO_ADAPT;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hk::clear_log();
        if (c.withheld != sim::Serdes16Answer::kCount) {
            Macro(5).withhold(c.withheld, 6, true);
        }
        EXPECT_EQ(tavsd_adapt_process_tq5r2(&ctx, 6, &p), c.status);
        if (c.text != nullptr) {
            EXPECT_TRUE(LogMatches(std::string("\\[tavsd_adapt_redo_tq5r2\\]\\[[0-9]+\\]") + c.text))
                << hk::log_text();
        } else {
            // Bit 15 of word 2 is the CTLE enable, which must be off again. Word 5 is compared
            // whole: DFE on and the soft reset released.
            EXPECT_EQ(Macro(5).peek(LaneApi(2, 6)) & 0x8000, 0x0000);
            EXPECT_EQ(Macro(5).peek(LaneApi(5, 6)), 0x0001);
        }
        // The model keeps withholding until told otherwise, so the answer is given back and the
        // lane released before the next row.
        if (c.withheld != sim::Serdes16Answer::kCount) {
            Macro(5).withhold(c.withheld, 6, false);
        }
        ASSERT_EQ(tavsd_set_ds_api_reset_tq5r2(&ctx, 6, SERDES_UNDO_RESET), 0u);
    }
}

// With the MCU held a redo starts the firmware, as the run-firmware action does.
TEST_F(Tq5Adapt, RedoWithTheMcuHeldAndRunFirmwareStartTheFirmware) {
    TAVIX_ADAPT_PROCESS_S p{};
    for (TAVIX_ADAPT_PROCESS_E type : {TAVIX_ADAPT_PROCESS_REDO_ADAPT, TAVIX_ADAPT_PROCESS_RUN_FIRMWARE}) {
        // Repeated for each action, because the previous one leaves the firmware running.
        ASSERT_EQ(tavsd_set_mcu_reset_tq5r2(&ctx, SERDES_RESET), 0u);
        ASSERT_FALSE(Macro(5).firmware_running());
        p.process_type = type;
        EXPECT_EQ(tavsd_adapt_process_tq5r2(&ctx, 2, &p), 0u) << type;
        EXPECT_TRUE(Macro(5).firmware_running()) << type;
        EXPECT_EQ(Macro(5).peek(LaneApi(5, 2)) & 0x0001, 0x0001) << type;  // DFE on
    }
}

}  // namespace
}  // namespace serlane_tq5_test
