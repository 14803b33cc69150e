// Adaptation control of the 30G-class model against the firmware of the macro model.
#include "tq7_fixture.h"

namespace serlane_tq7_test {
namespace {

// Runs the adaptation calls on macro 2, powered up but with its MCU still held. Tests act through
// Process() and read the lane's API fields back with Field(), while Macro(2) reaches the model
// directly to inject faults, poke registers and inspect the write log. Whether the MCU is held or
// running when a call starts decides its path, so several tests load or run the firmware first.
// CTLE takes virtual time, and a state read depends on how far the clock has moved.
class Tq7Adapt : public Tq7Test {
  protected:
    // The host log is cleared last, so tests that expect it empty do not see lines from the
    // power-up.
    void SetUp() override {
        Tq7Test::SetUp();
        ctx = Ctx(2);
        ASSERT_EQ(tavsd_set_macro_powerup_tq7(&ctx), 0u);
        Save(2, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
        Save(2, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 100000);
        hk::clear_log();
    }
    u32 Field(u32 lane, u32 id) {
        // The tests expect small field values, so a read that leaves v untouched fails the
        // comparison.
        u32 v = 0xFFFF;
        EXPECT_EQ(tavsd_read_reg(&ctx, lane, 0, id, &v), 0u);
        return v;
    }
    // Hands the return code back unchecked because some tests expect a refusal or a timeout. The
    // state starts at TAVIX_ADAPT_FSM_END and is copied out even when the call fails, so an
    // unfilled state shows as END.
    u32 Process(u32 lane, TAVIX_ADAPT_PROCESS_E type, TAVIX_ADAPT_FSM_E *state = nullptr) {
        TAVIX_ADAPT_PROCESS_S p{};
        p.process_type = type;
        p.adapt_state = TAVIX_ADAPT_FSM_END;
        u32 ret = tavsd_adapt_process_tq7(&ctx, lane, &p);
        if (state != nullptr) {
            *state = p.adapt_state;
        }
        return ret;
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

// With the MCU held a redo starts the firmware from scratch: load, defaults, release, CTLE.
TEST_F(Tq7Adapt, RedoWithTheMcuHeldRunsTheFirmware) {
    // Bit 0 clear means the MCU is held, the precondition for the path with the full load.
    ASSERT_EQ(Macro(2).peek(kCpCsr8) & 1u, 0u);
    vclock::Nanos t0 = vclock::Clock::instance().now();
    EXPECT_EQ(Process(5, TAVIX_ADAPT_PROCESS_REDO_ADAPT), 0u);
    EXPECT_GE(vclock::Clock::instance().now() - t0, 20 * vclock::kMs);  // the firmware's CTLE time
    EXPECT_EQ(Macro(2).firmware(), sim::Serdes30Firmware::Adapt);
    EXPECT_EQ(Saved(2, TAVIX_SAVE_TYPE_FW_VERSION, 0), TAVIX_FIRMWARE_RAM_CTLE_DFE);
    // The CTLE enable reads 0 while its done flag reads 1: CTLE ran once and finished. DFE stays
    // enabled, which is why the state below is DFE.
    EXPECT_EQ(Field(5, TQ7_DS_CTLE_EN_APIf), 0u);
    EXPECT_EQ(Field(5, TQ7_DS_DFE_EN_APIf), 1u);
    EXPECT_EQ(Field(5, TQ7_CTLE_DONE_STATUS_APIf), 1u);
    EXPECT_EQ(Field(5, TQ7_DS_POWER_MODE_APIf), 3u);
    EXPECT_EQ(Field(5, TQ7_DFE_RUN_INTERVAL_APIf), 4u);
    EXPECT_EQ(Field(5, TQ7_DS_FAST_CTLE_EN_APIf), 0u);
    EXPECT_EQ(Field(5, TQ7_DS_BOOST_SQUELCH_EN_APIf), 1u);
    TAVIX_ADAPT_FSM_E state = TAVIX_ADAPT_FSM_END;
    EXPECT_EQ(Process(5, TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM, &state), 0u);
    EXPECT_EQ(state, TAVIX_ADAPT_FSM_DFE);
    EXPECT_EQ(hk::log_text(), "");
}

TEST_F(Tq7Adapt, RedoWithTheFirmwareRunningSoftResetsTheLane) {
    // Gets the MCU running first; after SetUp alone it is held and the redo would load the image.
    // The log is cleared next so this run's own load is not counted.
    ASSERT_EQ(Process(1, TAVIX_ADAPT_PROCESS_RUN_FIRMWARE), 0u);
    Macro(2).clear_log();
    EXPECT_EQ(Process(1, TAVIX_ADAPT_PROCESS_REDO_ADAPT), 0u);
    // No image load: the running firmware is only reset on the lane.
    for (auto [addr, value] : Writes(2)) {
        // The range from kMcuRamBase up to, but not including, 0x1FEC6 must stay unwritten; writes
        // outside it are allowed.
        EXPECT_TRUE(addr < kMcuRamBase || addr >= 0x1FEC6) << std::hex << addr;
    }
    EXPECT_EQ(Field(1, TQ7_DS_SOFT_RESET_APIf), 0u);
    EXPECT_EQ(Field(1, TQ7_DS_CTLE_EN_APIf), 0u);
    EXPECT_EQ(Field(1, TQ7_DS_DFE_EN_APIf), 1u);
    EXPECT_EQ(Field(1, TQ7_CTLE_DONE_STATUS_APIf), 1u);
}

struct HaltCase {
    const char *name;
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*halt)(sim::Serdes30Macro &);
};

// Firmware that no longer answers: the redo's soft reset times out with its own line.
TEST_F(Tq7Adapt, RedoOnHaltedFirmwareTimesOut) {
    const HaltCase cases[] = {
        {"ecc", [](sim::Serdes30Macro &m) { m.inject_ram_ecc_error(0x40); }},
        {"parity", [](sim::Serdes30Macro &m) { m.inject_rom_parity_error(0x40); }},
        {"silent", [](sim::Serdes30Macro &m) { m.set_firmware_silent(true); }},
    };
    for (const HaltCase &c : cases) {
        // Each round starts from answering firmware: the silent flag is taken back, then the
        // forced load replaces what the previous fault stopped.
        Macro(2).set_firmware_silent(false);
        ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CTLE_DFE, 1), 0u) << c.name;
        // The fault comes after the load, so the redo finds the MCU released and takes the soft
        // reset path, the one that times out with 0x53.
        c.halt(Macro(2));
        // Cleared in each round, or the line of the previous case would satisfy the match.
        hk::clear_log();
        EXPECT_EQ(Process(3, TAVIX_ADAPT_PROCESS_REDO_ADAPT), 0x53u) << c.name;
        EXPECT_TRUE(LogMatches("\\[tavsd_adapt_redo_tq7\\]\\[\\d+\\]Dataslice firmware reset timeout!"))
            << c.name;
    }
}

TEST_F(Tq7Adapt, StateFollowsTheFirmware) {
    ASSERT_EQ(Process(0, TAVIX_ADAPT_PROCESS_RUN_FIRMWARE), 0u);
    TAVIX_ADAPT_FSM_E state = TAVIX_ADAPT_FSM_END;
    EXPECT_EQ(Process(0, TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM, &state), 0u);
    EXPECT_EQ(state, TAVIX_ADAPT_FSM_DFE);
    // DFE is still enabled; losing the signal alone turns its state into the error state.
    Macro(2).set_lane_signal(0, false);
    EXPECT_EQ(Process(0, TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM, &state), 0u);
    EXPECT_EQ(state, TAVIX_ADAPT_FSM_DFE_ERR);
    // A soft reset clears CTLE done: with CTLE enabled again the state is CTLE until it finishes.
    Macro(2).set_lane_signal(0, true);
    ASSERT_EQ(tavsd_reset_ds_clr_adapt(&ctx, 0), 0u);
    EXPECT_EQ(Process(0, TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM, &state), 0u);
    EXPECT_EQ(state, TAVIX_ADAPT_FSM_NO_ADAPT);
    // Both enables are written before the soft reset is taken away, so the firmware finds them set
    // when it starts on the lane again.
    ASSERT_EQ(tavsd_write_reg(&ctx, 0, DSAPI_CSR0r, TQ7_DS_DFE_EN_APIf, 1), 0u);
    ASSERT_EQ(tavsd_write_reg(&ctx, 0, DSAPI_CSR0r, TQ7_DS_CTLE_EN_APIf, 1), 0u);
    ASSERT_EQ(tavsd_write_reg(&ctx, 0, DSAPI_CSR0r, TQ7_DS_SOFT_RESET_APIf, 0), 0u);
    EXPECT_EQ(Process(0, TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM, &state), 0u);
    EXPECT_EQ(state, TAVIX_ADAPT_FSM_CTLE);
    // 25 ms is longer than the 20 ms CTLE takes, so the next read finds it done and DFE running.
    vclock::Clock::instance().sleep_for(25 * vclock::kMs);
    EXPECT_EQ(Process(0, TAVIX_ADAPT_PROCESS_GET_ADAPT_FSM, &state), 0u);
    EXPECT_EQ(state, TAVIX_ADAPT_FSM_DFE);
}

TEST_F(Tq7Adapt, OtherProcessTypesAreRefused) {
    Macro(2).clear_log();
    for (TAVIX_ADAPT_PROCESS_E type : {TAVIX_ADAPT_PROCESS_CFG_API, TAVIX_ADAPT_PROCESS_CLOSE_ADAPT,
                                       TAVIX_ADAPT_PROCESS_GET_ADAPT_FLAG, TAVIX_ADAPT_PROCESS_END}) {
        // Code 6 has to come back before the macro is accessed: its log must stay empty, as must
        // the host log.
        EXPECT_EQ(Process(0, type), 6u) << type;
    }
    EXPECT_TRUE(Macro(2).log().empty());
    EXPECT_EQ(hk::log_text(), "");
}

// Each control either sets, clears or keeps its enable. In the table DFE is set by 1, cleared by 3
// and kept by 0 and 2; CTLE is set by 1 and 2, cleared by 3 and kept by 0 and 4. A kept field
// shows as 0 in the first pair and 1 in the second.
struct CtrlCase {
    u32 dfe_ctrl, ctle_ctrl;
    u32 dfe_after, ctle_after;  // starting from both 0, then from both 1
    u32 dfe_after_set, ctle_after_set;
};

TEST_F(Tq7Adapt, CtleDfeControlsSwitchOnlyForKnownValues) {
    // Without a saved rate plan the call returns 2 and changes nothing the table could check.
    Save(2, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 4, 1);
    const CtrlCase cases[] = {
        {1, 1, 1, 1, 1, 1}, {3, 3, 0, 0, 0, 0}, {1, 2, 1, 1, 1, 1}, {2, 0, 0, 0, 1, 1}, {0, 4, 0, 0, 1, 1},
    };
    for (const CtrlCase &c : cases) {
        for (u32 start : {0u, 1u}) {
            // 0x0030 sets both enable bits at once, 4 and 5.
            Macro(2).poke(LaneApi0(4), start ? 0x0030 : 0x0000);
            Macro(2).clear_log();
            EXPECT_EQ(tavsd_ctle_dfe_api_tq7(&ctx, 4, c.dfe_ctrl, c.ctle_ctrl), 0u);
            EXPECT_EQ(Field(4, TQ7_DS_DFE_EN_APIf), start ? c.dfe_after_set : c.dfe_after) << c.dfe_ctrl;
            EXPECT_EQ(Field(4, TQ7_DS_CTLE_EN_APIf), start ? c.ctle_after_set : c.ctle_after) << c.ctle_ctrl;
        }
    }
    Macro(2).clear_log();
    EXPECT_EQ(tavsd_ctle_dfe_api_tq7(&ctx, 4, 2, 0), 0u);
    // Controls that keep both fields must not even write the old value back.
    EXPECT_TRUE(Writes(2).empty());
}

TEST_F(Tq7Adapt, LanesWithoutAPlanRefuseAdaptation) {
    SERDES_ADAPT_API_CFG_S cfg{};
    // No plan was saved for lane 6, so both calls stop with 2.
    EXPECT_EQ(tavsd_ctle_dfe_api_tq7(&ctx, 6, 1, 1), 2u);
    EXPECT_EQ(tavsd_adapt_api_tq7(&ctx, 6, &cfg), 2u);
    // The two texts differ in the space after macro_id and the one before the last newline, so one
    // line cannot satisfy both checks.
    EXPECT_TRUE(LogHas("\nchip_id0 macro_id2 ds_id6 can't do adapt without init. \n"));
    EXPECT_TRUE(LogHas("\nchip_id0 macro_id 2 ds_id6 can't do adapt without init.\n"));
}

TEST_F(Tq7Adapt, ApiWordsAreWrittenWholeAndTheFirmwareReleased) {
    Save(2, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 7, 1);
    // Every word has a different value, so a swapped or shifted word is noticed.
    SERDES_ADAPT_API_CFG_S cfg{{0x0030, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777}};
    EXPECT_EQ(tavsd_adapt_api_tq7(&ctx, 7, &cfg), 0u);
    // The eight values do not lie side by side: words 2, 3 and 7 are skipped. Value 2, 0x2222,
    // belongs at word 4, 8 bytes past the lane's first.
    const std::uint32_t words[8] = {0, 1, 4, 5, 6, 8, 9, 10};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(Macro(2).peek(LaneApi0(7) + 2 * words[i]), cfg.adapt_api_value[i]) << i;
    }
    EXPECT_EQ(Macro(2).firmware(), sim::Serdes30Firmware::Adapt);
}

// On the VSR branch of the IP the API words are written and the MCU is left as the load left it.
TEST_F(Tq7Adapt, ApiWordsOnTheVsrBranchDoNotReleaseTheMcuAgain) {
    Save(2, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 7, 1);
    // The image is in place: the unforced load in the slot only releases the MCU.
    ASSERT_EQ(tavsd_load_firmware_tq7(&ctx, TAVIX_FIRMWARE_RAM_CTLE_DFE, 1), 0u);
    // The branch is changed in a copy, which leaves the global table as other tests expect it. The
    // vector must outlive the calls and keep its size, since info points into it.
    std::vector<CHIP_MACRO_INFO_S> macros(
        g_chip0_serdes_info.chip_macro_info,
        g_chip0_serdes_info.chip_macro_info + g_chip0_serdes_info.chip_macro_num);
    CHIP_SERDES_INFO_S info = g_chip0_serdes_info;
    info.chip_macro_info = macros.data();
    struct Case {
        u32 branch;
        // Writes to the MCU control register: one from the load's release, and a second on branch
        // 4, where the API call releases the MCU again.
        unsigned mcu_writes;
    };
    for (const Case &c : {Case{TAVIX_TQ7_VERSION_101_VSR, 1}, Case{4, 2}}) {
        macros[2].model_branch = c.branch;
        CHIP_SERDES_INFO_ALL_S vsr{&info, 0, 2, 0};
        SERDES_ADAPT_API_CFG_S cfg{{0x0030, 0, 0, 0, 0, 0, 0, 0}};
        Macro(2).clear_log();
        EXPECT_EQ(tavsd_adapt_api_tq7(&vsr, 7, &cfg), 0u) << c.branch;
        unsigned mcu = 0;
        for (auto [addr, value] : Writes(2)) {
            mcu += addr == kCpCsr8 ? 1 : 0;
        }
        EXPECT_EQ(mcu, c.mcu_writes) << c.branch;
        EXPECT_EQ(Macro(2).peek(LaneApi0(7)), 0x0030) << c.branch;
    }
}

// The firmware half of a bring-up on every 30G macro of the chip: calibration image, adaptation
// image released, then the adaptation run on each lane.
TEST_F(Tq7Adapt, FirmwareHalfOfTheBringUpOnEveryMacro) {
    const unsigned lanes[4] = {8, 8, 8, 4};
    for (unsigned m = 0; m < 4; ++m) {
        CHIP_SERDES_INFO_ALL_S c = Ctx(m);
        // SetUp has already powered macro 2 up.
        if (m != 2) {
            ASSERT_EQ(tavsd_set_macro_powerup_tq7(&c), 0u) << m;
        }
        Save(m, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
        Save(m, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 156250);
        EXPECT_EQ(tavsd_load_firmware_tq7(&c, TAVIX_FIRMWARE_RAM_CALIB, 0), 0u) << m;
        EXPECT_EQ(tavsd_set_mcu_reset_tq7(&c, SERDES_UNDO_RESET), 0u) << m;
        EXPECT_EQ(Macro(m).firmware(), sim::Serdes30Firmware::Calib) << m;
        // Unlike the calibration image, this one gets no separate reset call, yet the model must
        // report it running: the load itself replaces the image and releases the MCU.
        EXPECT_EQ(tavsd_load_firmware_tq7(&c, TAVIX_FIRMWARE_RAM_CTLE_DFE, 0), 0u) << m;
        EXPECT_EQ(Macro(m).firmware(), sim::Serdes30Firmware::Adapt) << m;
        for (unsigned l = 0; l < lanes[m]; ++l) {
            TAVIX_ADAPT_PROCESS_S p{};
            p.process_type = TAVIX_ADAPT_PROCESS_RUN_FIRMWARE;
            EXPECT_EQ(tavsd_adapt_process_tq7(&c, l, &p), 0u) << m << " lane " << l;
        }
    }
    EXPECT_FALSE(LogHas("Serdes chk err")) << hk::log_text();
}

}  // namespace
}  // namespace serlane_tq7_test
