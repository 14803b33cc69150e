// Pattern generator and checker, and the lane loopbacks, over the 16G macro model: the checker sees
// its own generator only in a TX-to-RX loopback; the RX-to-TX loopback follows the receiver's phase.
#include "tq5_fixture.h"

namespace serlane_tq5_test::prbs_loopback {
namespace {

// Addresses are those of lane 0. Reg() adds 512 per lane through LaneReg, so on lane 2 0x4004
// becomes 0x4404.
constexpr std::uint32_t kDsTxCsr2 = 0x4004, kDsTxCsr4 = 0x4008, kDsTxCsr5 = 0x400A, kDsTxCsr24 = 0x4030,
                        kDsRxCsr10 = 0x4094, kDsRxCsr51 = 0x40E6;
constexpr u32 kLane = 2;

// Drives the driver calls on lane 2 of macro 5 and checks them twice: through the driver's getters
// and by peeking the model's registers, so a setter and getter that agree on a wrong field still
// fail.
class Tq5PrbsLoopback : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        ctx = Ctx(5);
    }
    std::uint16_t Reg(std::uint32_t lane0) { return Macro(5).peek(LaneReg(lane0, kLane)); }
    // Reading has a side effect: the count restarts, so each call ends one counting window and
    // opens the next. EXPECT is used because a fatal ASSERT cannot stand in a function that
    // returns a value.
    SERDES_PRBS_STATUS_S Status() {
        SERDES_PRBS_STATUS_S s{};
        EXPECT_EQ(tavsd_get_prbs_status_tq5r2(&ctx, kLane, &s), 0u);
        return s;
    }
    SERDES_LOOPBACK_TYPE_E Loopback() {
        // Starts at a value no test compares with, so a getter that writes nothing fails the
        // comparison.
        SERDES_LOOPBACK_TYPE_E t = SERDES_LOOPBACK_END;
        EXPECT_EQ(tavsd_get_loopback_tq5r2(&ctx, kLane, &t), 0u);
        return t;
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq5PrbsLoopback, GeneratorStartsWithItsPatternAndStopsClean) {
    Macro(5).clear_log();
    // Type 10 is the first one refused; type 9 below is still accepted.
    EXPECT_EQ(tavsd_set_tx_prbs_tq5r2(&ctx, kLane, static_cast<SERDES_PRBS_TYPE_E>(10), 0, 0), 1u);
    EXPECT_TRUE(Macro(5).log().empty());
    EXPECT_TRUE(LogHas("prbs_type >= SERDES_PRBS_END"));

    TAVIX_PRBS_CUSTOM_DATA_S user = {{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666}};
    ASSERT_EQ(tavsd_set_prbs_data_tq5r2(&ctx, kLane, &user), 0u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(Reg(kDsTxCsr5 + 2 * i), user.data[i]) << i;
    }
    ASSERT_EQ(tavsd_set_tx_prbs_tq5r2(&ctx, kLane, static_cast<SERDES_PRBS_TYPE_E>(9), 0, 0), 0u);
    // Type 9 is stored as pattern 8, one less, and the getter adds the one back: 0x18 is the
    // enable in bit 4 plus 8 in bits 3:0.
    EXPECT_EQ(Reg(kDsTxCsr4) & 0x1Fu, 0x18u);  // PRBSGENEN, pattern 8
    EXPECT_EQ(Reg(kDsTxCsr2) & 0xF7u, 0x23u);  // TXDATASEL 2, TXALIGNMODE 3
    SERDES_PRBS_TYPE_E type = SERDES_PRBS_DISABLE;
    ASSERT_EQ(tavsd_get_tx_prbs_tq5r2(&ctx, kLane, &type), 0u);
    EXPECT_EQ(type, 9u);

    // Sets bits 7:6 and 2:0 beforehand, so the zero read after the disable shows that the call
    // cleared them.
    Macro(5).poke(LaneReg(kDsTxCsr2, kLane),
                  static_cast<std::uint16_t>(Reg(kDsTxCsr2) | 0xC7u));  // clock select 3
    ASSERT_EQ(tavsd_set_tx_prbs_tq5r2(&ctx, kLane, SERDES_PRBS_DISABLE, 0, 0), 0u);
    EXPECT_EQ(Reg(kDsTxCsr2) & 0xF7u, 0u);
    ASSERT_EQ(tavsd_get_tx_prbs_tq5r2(&ctx, kLane, &type), 0u);
    EXPECT_EQ(type, SERDES_PRBS_DISABLE);
}

TEST_F(Tq5PrbsLoopback, CheckerCountsMismatchesAndClearsOnRead) {
    const SERDES_PRBS_TYPE_E prbs31 = static_cast<SERDES_PRBS_TYPE_E>(8);
    // Generator and checker get the same pattern, which leaves the path between them to decide
    // whether they match.
    ASSERT_EQ(tavsd_set_tx_prbs_tq5r2(&ctx, kLane, prbs31, 0, 0), 0u);
    ASSERT_EQ(tavsd_set_rx_prbs_tq5r2(&ctx, kLane, prbs31), 0u);
    SERDES_PRBS_TYPE_E type = SERDES_PRBS_DISABLE;
    ASSERT_EQ(tavsd_get_rx_prbs_tq5r2(&ctx, kLane, &type), 0u);
    EXPECT_EQ(type, prbs31);
    // Without a loopback the checker sees the line: a signal, no pattern.
    SERDES_PRBS_STATUS_S s = Status();
    EXPECT_EQ(s.check_en, 1u);
    EXPECT_EQ(s.check_type, 8u);
    EXPECT_EQ(s.error_status, 1u);
    // The largest mantissa with exponent 15: 2047 * 32768 = 67076096.
    EXPECT_EQ(s.error_cnt, 0x7FFu << 15);

    // The status read after this call discards the mismatches counted so far; without it the first
    // row could not expect 0.
    ASSERT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_TX_TO_RX, 0), 0u);
    (void)Status();  // counting starts at a read
    // The rows run in order, and the closing zero row passes only if reading the 10240 cleared it.
    // 10240 exceeds the mantissa's 2047, and 3 is the smallest shift that makes it fit.
    struct Case {
        std::uint32_t injected;
        u32 error_status, error_cnt;
    };
    // 10240 = 1280 << 3: mantissa and exponent.
    for (const Case &c : {Case{0, 0, 0}, Case{40, 1, 40}, Case{10240, 1, 10240}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.injected);
        Macro(5).inject_prbs_errors(kLane, c.injected);
        s = Status();
        EXPECT_EQ(s.error_status, c.error_status);
        EXPECT_EQ(s.error_cnt, c.error_cnt);
    }
    // Another pattern on the checker is a mismatch even in the loopback.
    ASSERT_EQ(tavsd_set_rx_prbs_tq5r2(&ctx, kLane, static_cast<SERDES_PRBS_TYPE_E>(1)), 0u);
    EXPECT_EQ(Status().error_status, 1u);
    ASSERT_EQ(tavsd_set_rx_prbs_tq5r2(&ctx, kLane, SERDES_PRBS_DISABLE), 0u);
    s = Status();
    EXPECT_EQ(s.check_en, 0u);
    EXPECT_EQ(s.check_type, 0u);
    EXPECT_EQ(s.error_cnt, 0u);
}

TEST_F(Tq5PrbsLoopback, EachLoopbackReadsBackAsSetAndTheOffTypeRestoresTheSavedAlignMode) {
    // The saved values are what the disable call has to use: align mode 5 must come back, and
    // freeze 1 must be written before it is released.
    Save(5, TAVIX_SAVE_TYPE_DS_ALIGNMODE, kLane, 5);
    Save(5, TAVIX_SAVE_TYPE_DS_CDR_FREEZE, kLane, 1);
    Macro(5).poke(LaneReg(kDsRxCsr10, kLane),
                  0x0040);  // CDR_MODE 1: the RX-to-TX loopback needs no alignment
    for (SERDES_LOOPBACK_TYPE_E t :
         {SERDES_LOOPBACK_PARALLEL_TX_TO_RX, SERDES_LOOPBACK_SERIAL_TX_TO_RX,
          SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX, SERDES_LOOPBACK_PARALLEL_RX_TO_TX}) {
        SCOPED_TRACE(t);
        // Switching everything off between types keeps bits of the previous loopback from passing
        // for the new one.
        ASSERT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, SERDES_LOOPBACL_ALL_DISABLE, 0), 0u);
        ASSERT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, t, 0), 0u);
        EXPECT_EQ(Loopback(), t);
    }
    Macro(5).clear_log();
    ASSERT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, SERDES_LOOPBACL_ALL_DISABLE, 0), 0u);
    EXPECT_EQ(Loopback(), SERDES_LOOPBACL_ALL_DISABLE);
    EXPECT_EQ(Reg(kDsTxCsr2) & 0x7u, 5u);   // saved TXALIGNMODE
    EXPECT_EQ(Reg(kDsRxCsr10) & 0x8u, 0u);  // CDRFREEZE ends 0...
    // The register ends with bit 3 clear, so only the write log can show the freeze. The log was
    // cleared just before the disable call and holds no earlier writes.
    bool froze = false;
    for (const auto &[addr, value] : WritesOf(5)) {
        froze = froze || (addr == LaneReg(kDsRxCsr10, kLane) && (value & 0x8u) != 0);
    }
    EXPECT_TRUE(froze);  // ...after the saved freeze was written first
    // The serial RX-to-TX loopback is not this macro's: refused untouched, without a line.
    Macro(5).clear_log();
    hk::clear_log();
    EXPECT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, SERDES_LOOPBACK_SERIAL_RX_TO_TX, 0), 6u);
    EXPECT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, static_cast<SERDES_LOOPBACK_TYPE_E>(6), 0), 6u);
    EXPECT_TRUE(WritesOf(5).empty());
    EXPECT_EQ(hk::log_text(), "");
}

TEST_F(Tq5PrbsLoopback, RxToTxAlignsTheTransmitterToTheReceiverPhase) {
    Macro(5).poke(LaneReg(kDsRxCsr51, kLane), 50);  // EPHASE_SSC 50: (50 + 16) mod 64 = 2
    ASSERT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_RX_TO_TX, 0), 0u)
        << hk::log_text();
    // Phase 2 from the sum above shows up as 4 in the seven-bit field at bits 14:8.
    EXPECT_EQ((Reg(kDsTxCsr24) >> 8) & 0x7Fu, 4u);
    EXPECT_EQ(Reg(kDsTxCsr2) & 0x30u, 0x10u);  // TXDATASEL 1: the receiver's data goes out
    EXPECT_EQ(Loopback(), SERDES_LOOPBACK_PARALLEL_RX_TO_TX);

    // The same call now waits for an alignment that never comes. It must give up with 0x17, and no
    // sooner than 50 ms on the virtual clock.
    Macro(5).set_rx2tx_never_aligns(kLane, true);
    const vclock::Nanos t0 = vclock::Clock::instance().now();
    EXPECT_EQ(tavsd_set_loopback_tq5r2(&ctx, kLane, SERDES_LOOPBACK_PARALLEL_RX_TO_TX, 0), 0x17u);
    EXPECT_GE(vclock::Clock::instance().now() - t0, 50 * vclock::kMs);
    EXPECT_TRUE(LogHas("\nchip_id0 macro5 ds2 sscdr loopback will be timeout!\n"));
}

}  // namespace
}  // namespace serlane_tq5_test::prbs_loopback
