// Four-step bring-up of the 16G-class macros over their models: the PLL words from the product
// records, the clock-slice and lane calibrations the firmware answers, the saved plans, the use-mode
// settings and the adaptation words the running firmware is left with.
#include <string>
#include <vector>

#include "chip0_lane_ops.h"
#include "chip_serdes_api.h"
#include "tq5_fixture.h"

namespace serlane_tq5_test::bringup {
namespace {

constexpr std::uint64_t kLrstbPins = 0x2A20;  // configuration window: bit n, lane n out of reset
constexpr std::uint32_t kCsCsr0 = 0x0000, kCsCsr1 = 0x0002, kCsCsr3 = 0x0006, kCsCsr4 = 0x0008,
                        kCsApiCsr1 = 0x1FFE8, kDsTxCsr48 = 0x4060;
constexpr u32 kFirst16GLane = 28;
constexpr u32 k16GLanes = 40;  // lanes 28 to 67: macros 4 to 10

class Tq5BringupTest : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        ASSERT_EQ(chip0_serdes_get_init_value(0, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[0]),
                  0u);
        hk::clear_log();
    }
    static u32 ParInit16G() {
        return chip_serdes_par_init(0, k16GLanes, &g_tavix_serdes_init_value[0][kFirst16GLane]);
    }
    static u32 Lanes(u32 m) { return g_chip0_serdes_info.chip_macro_info[m].ds_num; }
    // Positions of the lines that are exactly this text, in log order.
    static std::vector<std::size_t> LinesAt(const std::string &text) {
        std::vector<std::size_t> at;
        const std::vector<hk::LogLine> lines = hk::log_lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text == text) {
                at.push_back(i);
            }
        }
        return at;
    }
};

TEST_F(Tq5BringupTest, AllLanesOfChipZeroComeUpInFourSteps) {
    ASSERT_EQ(ParInit16G(), 0u) << hk::log_text();
    struct Expect {
        u32 macro;
        std::uint16_t csr0, csr1, csr3, csr4;
        u32 plan0, plan1, lane_plan;
        std::uint16_t cs_api;
        u32 pma_mode;
        std::uint16_t dsapi_csr4;
    };
    const Expect expects[] = {
        // clang-format off
        {.macro = 4, .csr0 = 0x8A98, .csr1 = 0x8430, .csr3 = 0x28FE, .csr4 = 0x8018, .plan0 = 13, .plan1 = 15,
         .lane_plan = 13, .cs_api = 0x0000, .pma_mode = 0, .dsapi_csr4 = 0xB706},
        {.macro = 5, .csr0 = 0x8A98, .csr1 = 0x8430, .csr3 = 0x28FE, .csr4 = 0x8018, .plan0 = 13, .plan1 = 15,
         .lane_plan = 13, .cs_api = 0x0003, .pma_mode = 0, .dsapi_csr4 = 0xB706},
        {.macro = 6, .csr0 = 0xC4BA, .csr1 = 0x8030, .csr3 = 0xA8BA, .csr4 = 0x8010, .plan0 = 17, .plan1 = 20,
         .lane_plan = 17, .cs_api = 0x0003, .pma_mode = 1, .dsapi_csr4 = 0xFF07},
        {.macro = 7, .csr0 = 0x8A98, .csr1 = 0x8430, .csr3 = 0x28FE, .csr4 = 0x8018, .plan0 = 13, .plan1 = 15,
         .lane_plan = 13, .cs_api = 0x0000, .pma_mode = 0, .dsapi_csr4 = 0xB706},
        {.macro = 8, .csr0 = 0x8A98, .csr1 = 0x8430, .csr3 = 0x28FE, .csr4 = 0x8018, .plan0 = 13, .plan1 = 15,
         .lane_plan = 13, .cs_api = 0x0003, .pma_mode = 0, .dsapi_csr4 = 0xB706},
        {.macro = 9, .csr0 = 0x8A98, .csr1 = 0x8430, .csr3 = 0x28FE, .csr4 = 0x8018, .plan0 = 13, .plan1 = 15,
         .lane_plan = 13, .cs_api = 0x0003, .pma_mode = 0, .dsapi_csr4 = 0xB706},
        {.macro = 10, .csr0 = 0x8A98, .csr1 = 0x8430, .csr3 = 0x28FE, .csr4 = 0x8018, .plan0 = 13, .plan1 = 15,
         .lane_plan = 13, .cs_api = 0x0003, .pma_mode = 0, .dsapi_csr4 = 0xB706},
        // clang-format on
    };
    u32 lanes = 0;
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.macro);
        sim::Serdes16Macro &m = Macro(e.macro);
        EXPECT_EQ(m.peek(kCsCsr0), e.csr0);
        EXPECT_EQ(m.peek(kCsCsr1), e.csr1);
        EXPECT_EQ(m.peek(kCsCsr3), e.csr3);
        EXPECT_EQ(m.peek(kCsCsr4), e.csr4);
        EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), e.plan0);
        EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), e.plan1);
        EXPECT_EQ(m.peek(kCsApiCsr1), e.cs_api);
        EXPECT_TRUE(m.firmware_running());
        for (u32 l = 0; l < Lanes(e.macro); ++l) {
            SCOPED_TRACE(l);
            EXPECT_EQ(Saved(e.macro, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, l), e.lane_plan);
            EXPECT_EQ((m.peek(LaneReg(kDsTxCsr48, l)) >> 12) & 3u, e.pma_mode);
            EXPECT_EQ(m.peek(LaneApi(4, l)), e.dsapi_csr4);
        }
        lanes += Lanes(e.macro);
    }
    EXPECT_EQ(lanes, k16GLanes);
    // Step-major: every macro ends a step before any starts the next.
    const std::vector<std::size_t> step0 = LinesAt("cfg_before_cs_calib_tq5");
    const std::vector<std::size_t> step1 = LinesAt("cs_calib_tq5");
    const std::vector<std::size_t> step3 = LinesAt("ds_calib_tq5");
    ASSERT_EQ(step0.size(), 7u);
    ASSERT_EQ(step1.size(), 7u);
    ASSERT_EQ(step3.size(), 7u);
    EXPECT_LT(step0.back(), step1.front());
    EXPECT_LT(step1.back(), step3.front());
}

// One macro brought up by the slot itself, step by step, from the records of its lanes.
// The product rows of the 16G lanes brought up on chips 0 and 1. Per macro, the clock slice's
// PLL1 charge-pump current (15 without spread spectrum), its loop-filter setting by use mode (13 for
// PCIe, 20 for SAS on macro 6) and the ADC clock predivider (100000 kHz x 10 / 64000 + 1 = 16);
// per lane, the RX termination and TX driver resistor selects: 1 on chip 0's macro 6, else 2.
TEST_F(Tq5BringupTest, ProductRowsOnTwoChipsSetTheClockSliceAndResistorSelects) {
    ASSERT_EQ(chip0_serdes_software_init(1, 0, nullptr, 0), 0u);
    ASSERT_EQ(chip0_serdes_get_init_value(1, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[1]), 0u);
    for (u32 chip = 0; chip < 2; ++chip) {
        ASSERT_EQ(chip_serdes_par_init(chip, k16GLanes, &g_tavix_serdes_init_value[chip][kFirst16GLane]), 0u)
            << chip << hk::log_text();
    }
    struct MacroCase {
        u32 macro;
        u32 dlfcintsel;
    };
    const MacroCase macros[] = {
        {.macro = 4, .dlfcintsel = 13},  {.macro = 5, .dlfcintsel = 13}, {.macro = 6, .dlfcintsel = 20},
        {.macro = 7, .dlfcintsel = 13},  {.macro = 8, .dlfcintsel = 13}, {.macro = 9, .dlfcintsel = 13},
        {.macro = 10, .dlfcintsel = 13},
    };
    for (u32 chip = 0; chip < 2; ++chip) {
        for (const MacroCase &c : macros) {
            SCOPED_TRACE(testing::Message() << "chip " << chip << " macro " << c.macro);
            sim::Serdes16Macro &m = bank.macro(chip, c.macro);
            EXPECT_EQ((m.peek(0x0026) >> 4) & 0xFu, 15u);             // CS_CSR19 PLL1CPPROPCRNTSEL [7:4]
            EXPECT_EQ((m.peek(0x0028) >> 11) & 0x1Fu, c.dlfcintsel);  // CS_CSR20 PLL1DLFCINTSEL [15:11]
            EXPECT_EQ((m.peek(0x0062) >> 8) & 0x7Fu, 16u);            // CS_CSR49 ADCCOMPCLKPREDIV [14:8]
            const u32 ressel = (chip == 0 && c.macro == 6) ? 1u : 2u;
            for (u32 l = 0; l < Lanes(c.macro); ++l) {
                EXPECT_EQ((m.peek(LaneReg(0x40BE, l)) >> 4) & 3u, ressel) << "RXTERM_RESSEL lane " << l;
                EXPECT_EQ(m.peek(LaneReg(0x4044, l)) & 3u, ressel) << "TXDRV_RESSEL lane " << l;
            }
        }
    }
    (void)chip0_serdes_software_uninit(1);
}

class Tq5MacroStepTest : public Tq5BringupTest {
  protected:
    static constexpr u32 kMacro = 5;
    static constexpr u32 kFirstLane = 36;

    void SetUp() override {
        Tq5BringupTest::SetUp();
        PinsUp(kMacro);
        ReleaseLaneResets(kMacro);
        ASSERT_EQ(soc.cfg(0, kMacro).peek(kLrstbPins), 0xFFu);
        ctx = Ctx(kMacro);
        all.assign(CHIP0_SERDES_ALL_MACRO_NUM, TAVIX_MACRO_INIT_S{});
        ASSERT_EQ(chip0_serdes_par_init_data(0, Lanes(kMacro), &g_tavix_serdes_init_value[0][kFirstLane],
                                             all.data()),
                  0u);
    }
    TAVIX_MACRO_INIT_S &Record() { return all[kMacro]; }
    // Runs steps first..last; gives the first failing status (and its step) or 0.
    u32 Steps(u32 first, u32 last, u32 *failed_step = nullptr) {
        for (u32 step = first; step <= last; ++step) {
            const u32 ret = tavsd_macro_step_init_tq5r2(&ctx, step, &Record());
            if (ret != 0) {
                if (failed_step != nullptr) {
                    *failed_step = step;
                }
                return ret;
            }
        }
        return 0;
    }
    std::vector<std::uint8_t> SavedBlock() {
        TAVIX_CHIP_DIFF_INFO_S **diff = nullptr;
        EXPECT_EQ(tavsd_chip_diff_info_get(0, &diff), 0u);
        const std::uint8_t *base = (*diff)->soft_rst_save_addr + kMacro * SOFT_RSVD_MACRO_SIZE;
        return std::vector<std::uint8_t>(base, base + SOFT_RSVD_MACRO_SIZE);
    }

    CHIP_SERDES_INFO_ALL_S ctx{};
    std::vector<TAVIX_MACRO_INIT_S> all;
};

// A withheld firmware answer fails the step that waits for it, with the saved plans of a failed
// clock slice cleared.
TEST_F(Tq5MacroStepTest, WithheldFirmwareAnswersFailTheirStep) {
    struct Case {
        const char *what;
        sim::Serdes16Answer withheld;
        unsigned index;
        u32 step, status;
        u32 plan0, plan1;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {.what = "PLL0 never locks",
         .withheld = sim::Serdes16Answer::kPllLock,
         .index = 0,
         .step = 1,
         .status = 0x13,
         .plan0 = 0,
         .plan1 = 15,
         .lines = {"\nchip_id0 macro5 pll0 is out of lock  ",
                   " chip0 macro5 cs_ds_id0 dump log, log_type[0]: "}},
        {.what = "TOP_FSM_DONE_API withheld",
         .withheld = sim::Serdes16Answer::kTopFsmDone,
         .index = 0,
         .step = 1,
         .status = 0x133,
         .plan0 = 0,
         .plan1 = 0,
         .lines = {"wait TOP_FSM_DONE_API turn to 0x1 fail"}},
        {.what = "lane 3 never calibrates",
         .withheld = sim::Serdes16Answer::kLaneCalib,
         .index = 3,
         .step = 3,
         .status = 0x21,
         .plan0 = 13,
         .plan1 = 15,
         .lines = {"\nchip_id0 macro_id5 ds3 fw calib timeout, return:0x1",
                   " chip0 macro5 cs_ds_id3 dump log, log_type[1]: "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Macro(kMacro).withhold(c.withheld, c.index, true);
        hk::clear_log();
        u32 step = 99;
        EXPECT_EQ(Steps(0, 3, &step), c.status);
        EXPECT_EQ(step, c.step);
        EXPECT_EQ(Saved(kMacro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0), c.plan0);
        EXPECT_EQ(Saved(kMacro, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1), c.plan1);
        for (const std::string &line : c.lines) {
            EXPECT_TRUE(LogHas(line)) << line << "\n" << hk::log_text();
        }
        Macro(kMacro).withhold(c.withheld, c.index, false);
    }
}

TEST_F(Tq5MacroStepTest, InitialisedMacroWithOnlyPllZeroCalibratesWithColumnD) {
    ASSERT_EQ(Steps(0, 3), 0u) << hk::log_text();
    const std::uint16_t csr3 = Macro(kMacro).peek(kCsCsr3);
    Record().macro_initialized_flag = 1;
    Record().cs_info[1].serdes_rate_type = 0;
    hk::clear_log();
    ASSERT_EQ(Steps(0, 1), 0u) << hk::log_text();
    EXPECT_EQ(Macro(kMacro).peek(kCsApiCsr1), 0x3FEB);
    EXPECT_EQ(Macro(kMacro).peek(kCsCsr3), csr3);  // PLL1 left alone
    EXPECT_FALSE(LogHas("loading fw"));            // no image load on a running macro
}

TEST_F(Tq5MacroStepTest, WithoutInitFlagsStepsTouchNothing) {
    Record().macro_cs_init_flag = 0;
    Record().macro_ds_init_flag = 0;
    Macro(kMacro).clear_log();
    EXPECT_EQ(Steps(0, 3), 0u);
    EXPECT_TRUE(Macro(kMacro).log().empty());
    EXPECT_EQ(tavsd_macro_step_init_tq5r2(&ctx, 4, &Record()), 0u);
    EXPECT_EQ(tavsd_macro_step_init_tq5r2(&ctx, 0, nullptr), 1u);
    EXPECT_TRUE(LogHas("macro_init_info == NULL"));
}

TEST_F(Tq5MacroStepTest, UseModeChoosesThePmaModeAndItsSettings) {
    constexpr std::uint32_t kDsRxCsr41 = 0x40D2;
    struct Case {
        u32 use_mode;
        u32 pma_mode;
        std::uint16_t ctle_gains;  // DS_RX_CSR41
        std::uint16_t pin_ready;   // DS_TX_CSR48 bits 14 and 3
    };
    const Case cases[] = {
        {.use_mode = TAVIX_USE_MODE_PCIE, .pma_mode = 0, .ctle_gains = 0x3777, .pin_ready = 0x4008},
        {.use_mode = TAVIX_USE_MODE_PCIE | TAVIX_USE_MODE_SSC,
         .pma_mode = 0,
         .ctle_gains = 0x3777,
         .pin_ready = 0x4008},
        {.use_mode = TAVIX_USE_MODE_SATA, .pma_mode = 1, .ctle_gains = 0, .pin_ready = 0x4008},
        {.use_mode = TAVIX_USE_MODE_SATA | TAVIX_USE_MODE_SSC,
         .pma_mode = 1,
         .ctle_gains = 0,
         .pin_ready = 0x4008},
        {.use_mode = TAVIX_USE_MODE_SAS | TAVIX_USE_MODE_SSC,
         .pma_mode = 1,
         .ctle_gains = 0,
         .pin_ready = 0x4008},
        {.use_mode = TAVIX_USE_MODE_NORMAL, .pma_mode = 2, .ctle_gains = 0, .pin_ready = 0},
        {.use_mode = TAVIX_USE_MODE_ETH, .pma_mode = 2, .ctle_gains = 0, .pin_ready = 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use_mode);
        Macro(kMacro).poke(LaneReg(kDsTxCsr48, 1), 0x2000);
        Macro(kMacro).poke(LaneReg(kDsRxCsr41, 1), 0);
        EXPECT_EQ(tavsd_macro_chk_after_ds_calib_tq5r2(&ctx, 1, 13, c.use_mode), 0u);
        const std::uint16_t csr48 = Macro(kMacro).peek(LaneReg(kDsTxCsr48, 1));
        EXPECT_EQ((csr48 >> 12) & 3u, c.pma_mode);
        EXPECT_EQ(csr48 & 0x4008u, c.pin_ready);
        EXPECT_EQ(Macro(kMacro).peek(LaneReg(kDsRxCsr41, 1)), c.ctle_gains);
    }
    // An unused lane gets nothing.
    Macro(kMacro).clear_log();
    EXPECT_EQ(tavsd_macro_chk_after_ds_calib_tq5r2(&ctx, 1, 0, TAVIX_USE_MODE_PCIE), 0u);
    EXPECT_TRUE(Macro(kMacro).log().empty());
}

TEST_F(Tq5MacroStepTest, TransmitFirStartsByTheReceiverRateMode) {
    constexpr std::uint32_t kDsTxCsr0 = 0x4000, kDsTxCsr1 = 0x4002;
    struct Case {
        u32 rate_mode;
        u32 pre2, pre1, main_tap;
    };
    const Case cases[] = {
        {.rate_mode = 0, .pre2 = 0, .pre1 = 26, .main_tap = 53},
        {.rate_mode = 1, .pre2 = 26, .pre1 = 0, .main_tap = 53},
        {.rate_mode = 2, .pre2 = 0, .pre1 = 0, .main_tap = 63},
        {.rate_mode = 3, .pre2 = 0, .pre1 = 0, .main_tap = 63},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate_mode);
        TAVIX_DS_USE_S ds = Record().ds_info[0];
        ds.rx_cfg_csr = (ds.rx_cfg_csr & ~0x0C00u) | (c.rate_mode << 10);
        ASSERT_EQ(tavsd_ds_cfg_before_calib_tq5r2(&ctx, 0, &ds), 0u);
        const std::uint16_t csr0 = Macro(kMacro).peek(kDsTxCsr0);
        const std::uint16_t csr1 = Macro(kMacro).peek(kDsTxCsr1);
        EXPECT_EQ((csr0 >> 5) & 0x1Fu, c.pre2);
        EXPECT_EQ(csr0 & 0x1Fu, c.pre1);
        EXPECT_EQ(csr1, c.main_tap << 10);  // both post taps 0
    }
}

constexpr std::uint32_t kDsApiCsr2 = 2, kDsApiCsr5 = 5;

TEST_F(Tq5MacroStepTest, GoodLaneResetRecalibratesAndLeavesTheSavedStateAsItWas) {
    ASSERT_EQ(Steps(0, 3), 0u) << hk::log_text();
    const std::vector<std::uint8_t> before = SavedBlock();
    Macro(kMacro).clear_log();
    EXPECT_EQ(tavsd_ds_reset_process_tq5r2(&ctx, 2, &Record()), 0u) << hk::log_text();
    EXPECT_EQ(SavedBlock(), before);
    EXPECT_TRUE(Macro(kMacro).firmware_running());
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(kDsApiCsr5, 2)) & 3u, 1u);  // out of soft reset, DFE on
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(4, 2)), 0xB706);
    // The MCU is never held: MCURSTB is only ever written 1.
    for (const auto &[addr, value] : WritesOf(kMacro)) {
        if (addr == kCpCsr8) {
            EXPECT_EQ(value & 1u, 1u);
        }
    }
}

// The lane's reset pin really falls (it starts released): the pulse puts the lane's registers back
// to reset but leaves its power on (DSPWRDNB, RXTXPWRDNB), so the lane calibrates and adapts again.
TEST_F(Tq5MacroStepTest, LaneResetWithARealPulseRunsTheLaneAgain) {
    constexpr unsigned kLane = 2;
    constexpr std::uint32_t kDsTxCsr4 = 0x4008, kDsclkCsr30 = 0x413C;
    ASSERT_EQ(Steps(0, 3), 0u) << hk::log_text();
    // Marks in a register the reset does not write again: the pulse clears the lane's, not lane 3's.
    Macro(kMacro).poke(LaneReg(kDsTxCsr4, kLane), 0x1234);
    Macro(kMacro).poke(LaneReg(kDsTxCsr4, kLane + 1), 0x1234);
    soc.cfg(0, kMacro).clear_log();
    hk::clear_log();
    EXPECT_EQ(tavsd_ds_reset_process_tq5r2(&ctx, kLane, &Record()), 0u);
    EXPECT_EQ(hk::log_text(), "");
    std::vector<std::uint64_t> pins;  // the lane's bit falls and rises again
    for (const hwbus::Access &a : soc.cfg(0, kMacro).log()) {
        if (a.is_write && a.addr == kLrstbPins) {
            pins.push_back(a.value);
        }
    }
    EXPECT_EQ(pins, (std::vector<std::uint64_t>{0xFB, 0xFF}));
    EXPECT_EQ(Macro(kMacro).peek(LaneReg(kDsTxCsr4, kLane)), 0x0000);
    EXPECT_EQ(Macro(kMacro).peek(LaneReg(kDsTxCsr4, kLane + 1)), 0x1234);
    // Powered (its clock and its receiver and transmitter), as every lane of the macro.
    EXPECT_EQ(Macro(kMacro).peek(LaneReg(kDsclkCsr30, kLane)), 0xC000);
    EXPECT_EQ(Macro(kMacro).powered_lanes(), 0xFFu);
    // Calibrated (DS_CALIB_STATUS_API), the request taken back, out of soft reset with DFE on, the
    // adaptation words and the PCIe use mode (PMA_MODE 0, pins ready) set again, the firmware running.
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(12, kLane)), 0x0040);
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(0, kLane)), 0x0000);
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(kDsApiCsr5, kLane)), 0x0001);
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(4, kLane)), 0xB706);
    EXPECT_EQ(Macro(kMacro).peek(LaneReg(kDsTxCsr48, kLane)), 0x4008);
    EXPECT_TRUE(Macro(kMacro).firmware_running());
}

TEST_F(Tq5MacroStepTest, LaneResetWhoseCalibrationNeverEndsLeavesTheLaneReleasedWithoutAdaptation) {
    ASSERT_EQ(Steps(0, 3), 0u) << hk::log_text();
    Macro(kMacro).withhold(sim::Serdes16Answer::kLaneCalib, 2, true);
    EXPECT_EQ(tavsd_ds_reset_process_tq5r2(&ctx, 2, &Record()), 0x26u);
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(kDsApiCsr5, 2)) & 3u, 0u);       // soft reset released, DFE off
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(kDsApiCsr2, 2)) & 0x8000u, 0u);  // CTLE off
    EXPECT_TRUE(LogHas("\nchip_id0 macro_id5 ds2 fw calib timeout, return:0x1"));
    // A soft reset the firmware never acknowledges: step 3, the lane powered but stopped.
    Macro(kMacro).withhold(sim::Serdes16Answer::kLaneCalib, 2, false);
    Macro(kMacro).withhold(sim::Serdes16Answer::kSoftResetAck, 2, true);
    EXPECT_EQ(tavsd_ds_reset_process_tq5r2(&ctx, 2, &Record()), 0x13u);
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(kDsApiCsr5, 2)) & 2u, 2u);
}

// The lane reset waits for the firmware's soft-reset acknowledgement at most 2000 polls 100 us apart.
// A firmware too slow to acknowledge fixes where the last poll falls after the call (the budget ends
// 100 us after it); an acknowledgement due one poll before it is seen, one due one poll after is not.
// (One poll, as the request that starts the firmware's delay may precede the call by a little.)
// Past the first acknowledgement the lane calibrates again, and the second soft reset (item 10) fails
// with that slow firmware: step 7. Its request is polled at once, where the first one's polls began
// only after the lane's power-down, reset pulse and power-up (more than one poll), so an
// acknowledgement as slow as the first falls past its budget.
TEST_F(Tq5MacroStepTest, LaneResetSoftResetAcknowledgementBudget) {
    ASSERT_EQ(Steps(0, 3), 0u) << hk::log_text();
    vclock::Clock &clock = vclock::Clock::instance();
    // Every run starts from the macro brought up again with the firmware's acknowledgement due
    // after `ack`; gives the reset's status and how long it took.
    auto run = [&](vclock::Nanos ack, vclock::Nanos *took) {
        Macro(kMacro).set_timing(sim::Serdes16Timing{});
        EXPECT_EQ(Steps(0, 3), 0u) << hk::log_text();
        sim::Serdes16Timing t;
        t.fw_ack = ack;
        Macro(kMacro).set_timing(t);
        hk::clear_log();
        const vclock::Nanos t0 = clock.now();
        const u32 status = tavsd_ds_reset_process_tq5r2(&ctx, 2, &Record());
        *took = clock.now() - t0;
        return status;
    };
    const std::string ack_failed =
        "\nchip0 macro_id5 cs/ds2 wait DS_SOFT_RESET_STATUS_API turn to 0x1 fail,real value 0x0! \n"
        "Serdes chk err ";
    const std::string waited = " \\d+: tavsd_wait_soft_reset_ack_tq5r2\\(chip_info, ds_id\\) ret 0x1\r\n";
    vclock::Nanos took = 0;
    ASSERT_EQ(run(1000 * vclock::kMs, &took), 0x13u);
    EXPECT_TRUE(LogMatches(ack_failed + "tavsd_ds_reset_power_tq5r2" + waited)) << hk::log_text();
    // 2000 polls and their delays after the lane's power-down, reset pulse and power-up, which take
    // more than one poll and well under 1 ms.
    EXPECT_GT(took, 2000 * 100 * vclock::kUs + 100 * vclock::kUs);
    EXPECT_LT(took, 2000 * 100 * vclock::kUs + vclock::kMs);
    const vclock::Nanos last_poll = took - 100 * vclock::kUs;
    EXPECT_EQ(run(last_poll - 100 * vclock::kUs, &took), 0x17u);
    EXPECT_TRUE(LogMatches(ack_failed + "tavsd_ds_reset_process_tq5r2" + waited)) << hk::log_text();
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(12, 2)) & 0x0040u, 0x0040u);  // calibrated again
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(kDsApiCsr5, 2)) & 2u, 2u);    // left in soft reset
    EXPECT_EQ(run(last_poll + 100 * vclock::kUs, &took), 0x13u);
    EXPECT_TRUE(LogMatches(ack_failed + "tavsd_ds_reset_power_tq5r2" + waited)) << hk::log_text();
}

// Set once the lane reset pulsed a lane's reset pin: the lane's power-up follows.
bool g_lane_pin_pulsed = false;

u32 NoteLanePin(u32 chip, u32 macro, TAVIX_WR_CTRL_E wr, TAVIX_TOP_SET_TYPE_E type, u32 offset, u32 *match,
                TAVIX_TOP_SET_U *data) {
    if (type == TAVIX_TOP_SET_MACRO_LRSTB_PIN && wr == TAVIX_WRITE) {
        g_lane_pin_pulsed = true;
    }
    return chip0_serdes_top_set_process(chip, macro, wr, type, offset, match, data);
}

// A lane whose power-up fails is not re-calibrated: the reset ends with step 2, the lane stays in
// firmware soft reset with no calibration asked, and no other lane is touched.
TEST_F(Tq5MacroStepTest, LaneResetWhosePowerUpFailsStopsThere) {
    ASSERT_EQ(Steps(0, 3), 0u) << hk::log_text();
    constexpr unsigned kLane = 2;
    FaultyAccess faulty;
    faulty.topology().top_setting_ptr = NoteLanePin;
    g_lane_pin_pulsed = false;
    // Every write to the lane's registers after its reset pin was pulsed fails.
    faulty.fail([](bool is_write, u32 macro, u32 reg) {
        return is_write && macro == kMacro && g_lane_pin_pulsed && reg >= LaneReg(0x4000, kLane) &&
               reg < LaneReg(0x4000, kLane + 1);
    });
    CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(kMacro);
    Macro(kMacro).clear_log();
    hk::clear_log();
    const u32 status = tavsd_ds_reset_process_tq5r2(&fctx, kLane, &Record());
    EXPECT_EQ(status & 0xFu, 2u) << hk::log_text();
    EXPECT_NE(status, 2u);
    EXPECT_TRUE(LogHas("tavsd_set_ds_power_tq5r2(chip_info, ds_id, SERDES_POWER_UP)")) << hk::log_text();
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(kDsApiCsr5, kLane)) & 2u, 2u);  // in firmware soft reset
    EXPECT_EQ(Macro(kMacro).peek(LaneApi(0, kLane)) & 0x8000u, 0u);      // no calibration asked
    for (const hwbus::Access &a : Macro(kMacro).log()) {
        if (!a.is_write) {
            continue;
        }
        for (unsigned other = 0; other < Lanes(kMacro); ++other) {
            if (other == kLane) {
                continue;
            }
            EXPECT_FALSE(a.addr >= LaneReg(0x4000, other) && a.addr < LaneReg(0x4000, other + 1)) << other;
            EXPECT_FALSE(a.addr > LaneApi(17, other) && a.addr <= LaneApi(0, other)) << other;
        }
    }
}

}  // namespace
}  // namespace serlane_tq5_test::bringup
