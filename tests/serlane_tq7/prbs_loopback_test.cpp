// PRBS generator and checker and the lane loopbacks of the 30G class over a brought-up macro 2: the
// checker's handshake with the lane firmware, the error-count decode and the loopback switches.
#include <string>
#include <vector>

#include "faulty_access.h"
#include "tq7_bringup_fixture.h"

namespace {

using namespace serlane_tq7_test;

constexpr std::uint32_t kTxCsr2 = 0x4004;
constexpr std::uint32_t kTxCsr4 = 0x4008;
constexpr std::uint32_t kRxCsr16 = 0x40A0;
constexpr std::uint32_t kRxCsr20 = 0x40A8;
constexpr std::uint32_t kRxCsr43 = 0x40D6;
constexpr std::uint32_t kRxCsr49 = 0x40E2;
constexpr std::uint32_t kTxCsr35 = 0x4046;

class Tq7PrbsTest : public Tq7Macro2LaneTest {
  protected:
    void SetApi0(std::uint16_t set, std::uint16_t clear) {
        const std::uint16_t v = Macro(2).peek(LaneApi0(kLane));
        CHIP_SERDES_INFO_ALL_S c = ctx;
        ASSERT_EQ(tavsd_write_reg(&c, kLane, DSAPI_CSR0r, TQ7_DSAPI_CSR0_ALLf,
                                  static_cast<std::uint16_t>((v | set) & ~clear)),
                  0u);
    }
    // Accesses to one register address, in order, as (write?, value).
    std::vector<std::pair<bool, std::uint16_t>> At(std::uint32_t addr) {
        std::vector<std::pair<bool, std::uint16_t>> out;
        for (const hwbus::Access &a : Macro(2).log()) {
            if (a.addr == addr) {
                out.emplace_back(a.is_write, static_cast<std::uint16_t>(a.value));
            }
        }
        return out;
    }
    SERDES_PRBS_STATUS_S Status() {
        SERDES_PRBS_STATUS_S st{9, 9, 9, 9, 9};
        EXPECT_EQ(tavsd_get_prbs_status_tq7(&ctx, kLane, &st), 0u);
        return st;
    }
};

TEST_F(Tq7PrbsTest, GeneratorStartsAndStopsAndRefusesTypesPastTheUserPattern) {
    Macro(2).poke(DsclkCsr0(kLane),
                  static_cast<std::uint16_t>(Macro(2).peek(DsclkCsr0(kLane)) | 0x2000));  // QOLXEN
    ASSERT_EQ(tavsd_set_tx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(8), 0, 0), 0u);
    EXPECT_EQ(Reg(kTxCsr4) & 0x1F, 0x17);                    // enabled, pattern 7
    EXPECT_EQ((Reg(kTxCsr2) >> 4) & 3, 2);                   // TX data from the generator
    EXPECT_EQ(Macro(2).peek(DsclkCsr0(kLane)) & 0x2000, 0);  // a start clears QOLXEN
    SERDES_PRBS_TYPE_E t = SERDES_PRBS_TYPE_E(0);
    ASSERT_EQ(tavsd_get_tx_prbs_tq7(&ctx, kLane, &t), 0u);
    EXPECT_EQ(static_cast<u32>(t), 8u);
    ASSERT_EQ(tavsd_set_tx_prbs_tq7(&ctx, kLane, SERDES_PRBS_DISABLE, 0, 0), 0u);
    EXPECT_EQ(Reg(kTxCsr4) & 0x10, 0);
    EXPECT_EQ((Reg(kTxCsr2) >> 4) & 3, 0);
    ASSERT_EQ(tavsd_get_tx_prbs_tq7(&ctx, kLane, &t), 0u);
    EXPECT_EQ(static_cast<u32>(t), 0u);
    // A pattern field past the user pattern is refused and reads as off.
    Macro(2).poke(LaneReg(kTxCsr4), 0x1C);
    t = SERDES_PRBS_TYPE_E(5);
    EXPECT_EQ(tavsd_get_tx_prbs_tq7(&ctx, kLane, &t), 3u);
    EXPECT_EQ(static_cast<u32>(t), 0u);
    EXPECT_TRUE(LogHas("value >= SERDES_PRBS_END - 1\r\n"));
    Macro(2).clear_log();
    for (auto fn :
         {+[](CTX_S *c, u32 ds) { return tavsd_set_tx_prbs_tq7(c, ds, SERDES_PRBS_TYPE_E(10), 0, 0); },
          +[](CTX_S *c, u32 ds) { return tavsd_set_rx_prbs_tq7(c, ds, SERDES_PRBS_TYPE_E(10)); }}) {
        hk::clear_log();
        EXPECT_EQ(fn(&ctx, kLane) & 0xF, 1u);
        EXPECT_TRUE(LogHas("prbs_type >= SERDES_PRBS_END\r\n"));
    }
    EXPECT_TRUE(Writes(2).empty());
}

// The checker start by the state of the lane firmware: what happens to the API words around it.
TEST_F(Tq7PrbsTest, CheckerStartCoordinatesWithTheLaneFirmware) {
    const std::uint16_t sr = 0x8000, ctle = 0x20, dfe = 0x10;
    struct Case {
        const char *name;
        bool mcu_held;
        std::uint16_t set, clear;                // DSAPI_CSR0 bits before the start
        std::vector<std::uint16_t> api0_writes;  // values written to DSAPI_CSR0, in order
    };
    const Case cases[] = {
        {"mcu held", true, 0, 0, {}},
        {"dfe running", false, dfe, static_cast<std::uint16_t>(sr | ctle), {0, dfe}},
        // CTLE just restarted: not done yet.
        {"ctle running",
         false,
         ctle,
         static_cast<std::uint16_t>(sr | dfe),
         {static_cast<std::uint16_t>(ctle | sr), ctle}},
        {"soft reset held", false, sr, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_DISABLE), 0u);
        const std::uint16_t cp = Macro(2).peek(kCpCsr8);
        if (c.mcu_held) {
            Macro(2).poke(kCpCsr8, 0);
        } else {
            SetApi0(c.set, c.clear);
        }
        vclock::Clock::instance().sleep_for(100 * vclock::kUs);
        const std::uint16_t keep = Macro(2).peek(LaneApi0(kLane)) & ~(sr | ctle | dfe);
        Macro(2).clear_log();
        ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(8)), 0u) << hk::log_text();
        EXPECT_EQ(Reg(kRxCsr16) & 0x3F, 0x27);  // enabled, mode 0, pattern 7
        std::vector<std::uint16_t> writes;
        for (const auto &[w, v] : At(LaneApi0(kLane))) {
            if (w) {
                writes.push_back(static_cast<std::uint16_t>(v & ~keep));
            }
        }
        EXPECT_EQ(writes, c.api0_writes);
        Macro(2).poke(kCpCsr8, cp);
    }
    // A start with the pattern already running reads the result word once and writes nothing.
    Macro(2).clear_log();
    ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(8)), 0u);
    EXPECT_TRUE(Writes(2).empty());
    EXPECT_EQ(At(LaneReg(kRxCsr20)).size(), 1u);
}

// A checker start under the firmware's soft reset names the failed wait or checker change, with the
// caller's name, by the path that took the reset: held already (steps 6, 7) or taken for the
// start while the CTLE runs (steps 8, 9).
TEST_F(Tq7PrbsTest, CheckerStartInSoftResetNamesItsFailedStep) {
    const std::uint16_t sr = 0x8000, ctle = 0x20, dfe = 0x10;
    struct Case {
        std::uint16_t set, clear;  // DSAPI_CSR0 bits before the start
        bool fail_wait;            // else the checker write fails
        u32 status;
        std::string log;
    };
    const std::string wait =
        "Serdes chk err tavsd_set_rx_prbs_fw_tq7 N: tavsd_wait_reg_value(chip_info, ds_id, "
        "DSAPI_CSR14r, TQ7_DS_SOFT_RESET_STATUS_APIf, 1, LOOP_CNT_1K, TIMEOUT_10US) ret 0x1\r\n";
    const std::string change =
        "Serdes chk err tavsd_set_rx_prbs_fw_tq7 N: tavsd_set_rx_prbs_process_tq7(chip_info, "
        "ds_id, prbs_type) ret 0x243\r\n";
    const Case cases[] = {
        {sr, 0, true, 0x16, wait},
        {sr, 0, false, 0x2437, change},
        {ctle, static_cast<std::uint16_t>(sr | dfe), true, 0x18, wait},
        {ctle, static_cast<std::uint16_t>(sr | dfe), false, 0x2439, change},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " " << c.fail_wait);
        ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_DISABLE), 0u);
        SetApi0(c.set, c.clear);
        vclock::Clock::instance().sleep_for(100 * vclock::kUs);
        serlane_test::FaultyAccess faulty;
        faulty.fail([&](bool is_write, u32 macro, u32 reg) {
            return macro == 2 && (c.fail_wait ? !is_write && reg == LaneApi14(kLane)
                                              : is_write && reg == LaneReg(kRxCsr16));
        });
        hk::clear_log();
        CHIP_SERDES_INFO_ALL_S fctx = faulty.Ctx(2, kLane);
        EXPECT_EQ(tavsd_set_rx_prbs_tq7(&fctx, kLane, SERDES_PRBS_TYPE_E(8)), c.status);
        EXPECT_EQ(LogLinesOf("Serdes chk err tavsd_set_rx_prbs_fw_tq7"), c.log);
    }
}

TEST_F(Tq7PrbsTest, CheckerRefusesALaneWithoutPower) {
    struct Case {
        std::uint32_t addr;
        std::uint16_t bit;
        u32 status;
        const char *line;
    };
    for (const Case &c : {Case{LaneReg(kRxCsr49), 0x4, 1,
                               "\nchip_id0 macro_id2 ds_id4, prbs refuse when RXCENPWRDB power down!"},
                          Case{DsclkCsr0(kLane), 0x8000, 2,
                               "\nchip_id0 macro_id2 ds_id4, prbs refuse when DSPWRDB power down!"}}) {
        const std::uint16_t v = Macro(2).peek(c.addr);
        Macro(2).poke(c.addr, static_cast<std::uint16_t>(v & ~c.bit));
        Macro(2).clear_log();
        hk::clear_log();
        EXPECT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(8)), c.status);
        EXPECT_EQ(hk::log_text(), std::string(c.line) + "\n");
        EXPECT_TRUE(Writes(2).empty());
        Macro(2).poke(c.addr, v);
    }
}

TEST_F(Tq7PrbsTest, ErrorCountDecodesMantissaAndExponentAndClearsOnRead) {
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_TX_TO_RX, 0), 0u);
    ASSERT_EQ(tavsd_set_tx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(8), 0, 0), 0u);
    ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(8)), 0u);
    struct Case {
        std::uint32_t injected;
        u32 state, cnt;
    };
    for (const Case &c : {Case{0, 0, 0}, Case{700, 1, 700}, Case{2047, 1, 2047}, Case{2048, 1, 2048},
                          Case{16376, 1, 16376}, Case{16383, 1, 16376}}) {
        SCOPED_TRACE(c.injected);
        Macro(2).inject_prbs_errors(kLane, c.injected);
        SERDES_PRBS_STATUS_S st = Status();
        EXPECT_EQ(st.check_en, 1u);
        EXPECT_EQ(st.check_type, 8u);
        EXPECT_EQ(st.error_status, c.state);
        EXPECT_EQ(st.error_cnt, c.cnt);
        EXPECT_EQ(st.alos_status, 0u);
        EXPECT_EQ(Status().error_cnt, 0u);
    }
    // A checker on another pattern than the one looped back finds nothing to lock to.
    ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(1)), 0u);
    EXPECT_EQ(Status().error_status, 1u);
    // Checker off: type 0, no errors.
    ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_DISABLE), 0u);
    SERDES_PRBS_STATUS_S st = Status();
    EXPECT_EQ(st.check_en, 0u);
    EXPECT_EQ(st.check_type, 0u);
    EXPECT_EQ(st.error_cnt, 0u);
}

TEST_F(Tq7PrbsTest, UserPatternLoadLeavesTheSoftResetRequestedForTheNextCheckerStart) {
    const TAVIX_PRBS_CUSTOM_DATA_S data{{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666}};
    ASSERT_EQ(tavsd_set_prbs_data_tq7(&ctx, kLane, &data), 0u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(Reg(0x400A + 2 * i), data.data[i]) << i;
    }
    EXPECT_EQ(Macro(2).peek(LaneApi0(kLane)) & 0x8000, 0x8000);
    Macro(2).clear_log();
    ASSERT_EQ(tavsd_set_rx_prbs_tq7(&ctx, kLane, SERDES_PRBS_TYPE_E(9)), 0u);
    for (const auto &[w, v] : At(LaneApi0(kLane))) {
        EXPECT_FALSE(w) << v;
    }
    EXPECT_EQ(Macro(2).peek(LaneApi0(kLane)) & 0x8000, 0x8000);
}

TEST_F(Tq7PrbsTest, LoopbackSwitchPassesThroughTheCurrentDisablePath) {
    SERDES_LOOPBACK_TYPE_E lb = SERDES_LOOPBACK_TYPE_E(0);
    // RX to TX remembers the adaptation enables and writes them back after its change.
    SetApi0(0x10, 0x8020);
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_RX_TO_TX, 0), 0u)
        << hk::log_text();
    ASSERT_EQ(tavsd_get_loopback_tq7(&ctx, kLane, &lb), 0u);
    EXPECT_EQ(static_cast<u32>(lb), 2u);
    EXPECT_EQ((Reg(kTxCsr2) >> 4) & 0xF, 0x5);  // TX data and clock from the receiver
    EXPECT_EQ(Macro(2).peek(LaneApi0(kLane)) & 0x8030, 0x10);
    // Then TX to RX: the RX-to-TX disable first, then the enable with the firmware held.
    Macro(2).clear_log();
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_TX_TO_RX, 0), 0u)
        << hk::log_text();
    ASSERT_EQ(tavsd_get_loopback_tq7(&ctx, kLane, &lb), 0u);
    EXPECT_EQ(static_cast<u32>(lb), 1u);
    std::vector<std::uint16_t> thrs;
    for (const auto &[w, v] : At(LaneReg(kRxCsr43))) {
        if (w) {
            thrs.push_back(v & 0x7FF);
        }
    }
    EXPECT_EQ(thrs, (std::vector<std::uint16_t>{0x20, 0}));
    EXPECT_EQ(Reg(kRxCsr43) & 0x7FF, 0);
    EXPECT_EQ(Reg(kRxCsr12) & 0x88, 0x88);  // parallel loopback and CDR freeze
    EXPECT_EQ((Reg(kTxCsr2) >> 4) & 0xF, 0);
    EXPECT_EQ(Macro(2).peek(LaneApi0(kLane)) & 0x8000, 0x8000);  // firmware held while it runs
    // The same type again writes nothing; type 0 releases the firmware.
    Macro(2).clear_log();
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_TX_TO_RX, 0), 0u);
    EXPECT_TRUE(Writes(2).empty());
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_TYPE_E(0), 0), 0u);
    EXPECT_EQ(Reg(kRxCsr12) & 0x88, 0);
    EXPECT_EQ(Macro(2).peek(LaneApi0(kLane)) & 0x8000, 0);
    EXPECT_EQ(Reg(kRxCsr43) & 0x7FF, 0x20);
}

TEST_F(Tq7PrbsTest, RefusedLoopbackTypesLeaveTheCurrentLoopbackRunning) {
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_TX_TO_RX, 0), 0u);
    for (u32 type : {3u, 4u, 6u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        Macro(2).clear_log();
        hk::clear_log();
        EXPECT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_TYPE_E(type), 0), 295u);
        EXPECT_TRUE(Writes(2).empty());
        EXPECT_TRUE(LogHas("tavsd_set_loopback_process_tq7(chip_info, ds_id, loopback_type) ret 0x12\r\n"));
        SERDES_LOOPBACK_TYPE_E lb = SERDES_LOOPBACK_TYPE_E(0);
        ASSERT_EQ(tavsd_get_loopback_tq7(&ctx, kLane, &lb), 0u);
        EXPECT_EQ(static_cast<u32>(lb), 1u);
    }
    // Disable with the lane reporting the serial type 3 only lowers the signal-detect threshold.
    Macro(2).poke(LaneReg(kRxCsr12), static_cast<std::uint16_t>(Reg(kRxCsr12) & ~0x80));
    Macro(2).poke(LaneReg(kTxCsr35), static_cast<std::uint16_t>(Reg(kTxCsr35) | 0x0A00));
    Macro(2).clear_log();
    ASSERT_EQ(tavsd_set_loopback_disable_tq7(&ctx, kLane, 0), 0u);
    const auto w = Writes(2);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].first, LaneReg(kRxCsr43));
    EXPECT_EQ(w[0].second & 0x7FF, 0x20);
}

TEST_F(Tq7PrbsTest, SerialLoopbackOverwritesFirAndCtleAndItsDisableRestoresTheSavedOnes) {
    TAVIX_TX_FIR_PARA_S fir_before{};
    TAVIX_SERDES_CTLE_FIELD_S ctle_before{};
    ASSERT_EQ(tavsd_get_tx_fir_tq7(&ctx, kLane, nullptr, &fir_before), 0u);
    ASSERT_EQ(tavsd_get_rx_para_tq7(&ctx, kLane, &ctle_before), 0u);
    Macro(2).poke(LaneReg(0x41DE), 0x3A5C);  // DSSPARE4: TX delays
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX, 0), 0u)
        << hk::log_text();
    SERDES_LOOPBACK_TYPE_E lb = SERDES_LOOPBACK_TYPE_E(0);
    ASSERT_EQ(tavsd_get_loopback_tq7(&ctx, kLane, &lb), 0u);
    EXPECT_EQ(static_cast<u32>(lb), 5u);
    EXPECT_EQ(Reg(0x4014) & 0xFF, 0x3A);                     // TXCPDDLCAL
    EXPECT_EQ(Macro(2).peek(LaneReg(0x411A)) & 0x3C, 0x10);  // delay controls I 5 and Q 12, cut to two bits
    EXPECT_EQ(Reg(0x4016) & 0xFF, 0x80);                     // TX tap powers
    TAVIX_SERDES_CTLE_FIELD_S ctle{};
    ASSERT_EQ(tavsd_get_rx_para_tq7(&ctx, kLane, &ctle), 0u);
    EXPECT_EQ(ctle.CTLEACTGN1, 7);
    EXPECT_EQ(ctle.CTLERMBAND1, 2);
    EXPECT_EQ(ctle.CTLESQH3, 0);
    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_TYPE_E(0), 0), 0u) << hk::log_text();
    TAVIX_TX_FIR_PARA_S fir_after{};
    ASSERT_EQ(tavsd_get_tx_fir_tq7(&ctx, kLane, nullptr, &fir_after), 0u);
    EXPECT_EQ(fir_after.fir_pre1, fir_before.fir_pre1);
    EXPECT_EQ(fir_after.fir_main, fir_before.fir_main);
    ASSERT_EQ(tavsd_get_rx_para_tq7(&ctx, kLane, &ctle), 0u);
    EXPECT_EQ(ctle.CTLEACTGN1, ctle_before.CTLEACTGN1);
    EXPECT_EQ(ctle.CTLERMBAND1, ctle_before.CTLERMBAND1);
    EXPECT_EQ(Reg(0x4014) & 0xFF, 0x3A);  // the TX delays are not restored
}

// A TX post-cursor above 15 lives in two fields (POST1 15, POST1X the rest) and is read back as one.
// It is carried through a reload (the sync saves post1 20, post2 0) and through the serial loopback,
// whose disable restores the saved record: a record saved split (post2 5) would be refused there.
TEST_F(Tq7PrbsTest, PostCursorAboveFifteenSurvivesAReloadAndTheSerialLoopback) {
    TAVIX_TX_FIR_PARA_S fir{0, -4, 40, 20, 0, 0, 0};
    ASSERT_EQ(tavsd_set_tx_fir_tq7(&ctx, kLane, TAVIX_SERDES_FIR_MODE_E(0), &fir), 0u) << hk::log_text();
    (void)chip0_serdes_software_uninit(0);
    ASSERT_EQ(chip0_serdes_software_init(0, 0, nullptr, 0), 0u);
    TAVIX_SAVE_DATA_U saved{};
    ASSERT_EQ(
        g_chip0_serdes_info.save_process_ptr(0, 2, TAVIX_READ, TAVIX_SAVE_TYPE_DS_TX_PARA, kLane, &saved),
        0u);
    EXPECT_EQ(saved.tx_fir.fir_pre1, -4);
    EXPECT_EQ(saved.tx_fir.fir_main, 40u);
    EXPECT_EQ(saved.tx_fir.fir_post1, 20);
    EXPECT_EQ(saved.tx_fir.fir_post2, 0);

    ASSERT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX, 0), 0u)
        << hk::log_text();
    EXPECT_EQ(Reg(0x4002), 0u);  // the loopback's own all-zero taps
    EXPECT_EQ(tavsd_set_loopback_tq7(&ctx, kLane, SERDES_LOOPBACK_TYPE_E(0), 0), 0u) << hk::log_text();
    EXPECT_EQ(Reg(0x4002), (40u << 10) | (15u << 5) | 5u);  // DS_TX_CSR1: MAIN, POST1, POST1X
    TAVIX_TX_FIR_PARA_S now{};
    ASSERT_EQ(tavsd_get_tx_fir_tq7(&ctx, kLane, nullptr, &now), 0u);
    EXPECT_EQ(now.fir_pre1, -4);
    EXPECT_EQ(now.fir_main, 40u);
    EXPECT_EQ(now.fir_post1, 20);
    EXPECT_EQ(now.fir_post2, 0);
}

}  // namespace
