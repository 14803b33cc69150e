// The services of the SerDes driver core as the 16G-class model calls them: raw and field access
// over the 16G map and macro model, write with read-back, bounded waits, signed fields, saved
// state, SoC pins, the follow-SS macro, delays and the decimal printer.
#include <string>
#include <vector>

#include "tq5_fixture.h"

namespace serlane_tq5_test::core_services {
namespace {

constexpr std::uint64_t kPwrdbPin = 0x2A14;
constexpr std::uint64_t kGrstbPin = 0x2A18;
constexpr std::uint64_t kLrstbPins = 0x2A20;

class Tq5CoreServices : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(6);
        Macro(6).clear_log();
        ctx = Ctx(6);
    }
    vclock::Nanos Now() const { return vclock::Clock::instance().now(); }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

// Raw access: one 32-bit access at twice the address; the word read is stored whole.
TEST_F(Tq5CoreServices, RawAccessByAddress) {
    EXPECT_EQ(tavsd_write_reg_by_addr(&ctx, 0x1800C, 0x5154), 0u);
    u32 v = 0;
    EXPECT_EQ(tavsd_read_reg_by_addr(&ctx, 0x1800C, &v), 0u);
    EXPECT_EQ(v, 0x5154u);
    const auto log = Macro(6).log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].addr, 0x1800Cu);
    // Beyond the 512 KiB window: refused before any access.
    EXPECT_EQ(tavsd_read_reg_by_addr(&ctx, 0x40000, &v), 0x33u);
    EXPECT_EQ(Macro(6).log().size(), 2u);
}

// A field write reads the register, replaces the field and writes it back; a failed access is
// logged and its status returned.
TEST_F(Tq5CoreServices, FieldWriteIsReadModifyWriteAndReportsAFailedAccess) {
    Macro(6).poke(LaneReg(0x4060, 3), 0x2ABC);
    EXPECT_EQ(tavsd_write_reg(&ctx, 3, DS_TX_CSR48r, TQ5_PMA_MODEf, 1), 0u);
    EXPECT_EQ(Macro(6).peek(LaneReg(0x4060, 3)), 0x1ABC);
    FaultyAccess faulty;
    faulty.fail([](bool, u32, u32) { return true; });
    CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(6);
    EXPECT_EQ(tavsd_write_reg(&f, 3, DS_TX_CSR48r, TQ5_PMA_MODEf, 0), 0x243u);
    EXPECT_TRUE(LogHas("\nchip0, macro6 ds3 serdes write reg fail, reg_id: " + std::to_string(DS_TX_CSR48r) +
                       ", field_id: " + std::to_string(TQ5_PMA_MODEf) + ", addr:0x4660  name:PMA_MODE\n"));
}

// A failed field read leaves the caller's value as it was, so the model starts its values at 0.
TEST_F(Tq5CoreServices, FailedFieldReadLeavesTheValue) {
    FaultyAccess faulty;
    faulty.fail([](bool w, u32, u32) { return !w; });
    CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(6);
    u32 v = 0x77;
    EXPECT_EQ(tavsd_read_reg(&f, 0, CP_CSR8r, TQ5_MCURSTBf, &v), 0x2432u);
    EXPECT_EQ(v, 0x77u);
    SERDES_RESET_TYPE_E type = SERDES_UNDO_RESET;
    EXPECT_EQ(tavsd_get_mcu_reset_tq5r2(&f, &type), 0x2432u);
    EXPECT_EQ(type, SERDES_RESET);
}

// Write with read-back: the first matching round ends it; a failed round poisons the rest.
TEST_F(Tq5CoreServices, WriteWithReadBackRoundsAndTheirLog) {
    EXPECT_EQ(tavsd_reg_write_ensure(&ctx, 0, CP_CSR8r, TQ5_MCURSTBf, 1), 0u);
    EXPECT_EQ(Macro(6).log().size(), 3u);  // read, write, read back
    unsigned reads = 0;
    FaultyAccess faulty;
    faulty.fail([&reads](bool w, u32, u32 r) { return !w && r == kCpCsr8 && reads++ == 0; });
    CHIP_SERDES_INFO_ALL_S f = faulty.Ctx(6);
    vclock::Nanos t0 = Now();
    EXPECT_EQ(tavsd_reg_write_ensure(&f, 0, CP_CSR8r, TQ5_MCURSTBf, 0), 1u);
    EXPECT_GE(Now() - t0, 20 * 5 * vclock::kUs);
    EXPECT_TRUE(LogHas("\n chip0 macro6 ds0 " + std::to_string(CP_CSR8r) + " write fail 0x0 : 0x0 "));
}

// A field set is written in its order; only the read-back form reads each field again after writing it.
TEST_F(Tq5CoreServices, FieldSetWritesInOrderAndReadsBackOnlyWhenAskedTo) {
    static const TAVSD_FIELD_VALUE_S set[] = {
        {DS_TX_CSR48r, TQ5_PMA_MODEf, 1},
        {DS_TX_CSR48r, TQ5_PCIE_SAS_PIN_ENf, 1},
    };
    struct Row {
        u32 ensure;
        std::vector<bool> writes;  // the accesses in order: true for a write
    };
    const Row rows[] = {
        {0, {false, true, false, true}},
        {1, {false, true, false, false, true, false}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.ensure);
        Macro(6).poke(LaneReg(0x4060, 3), 0x2ABC);
        Macro(6).clear_log();
        EXPECT_EQ(tavsd_put_field_set(&ctx, 3, set, TAVSD_SET_NUM(set), row.ensure), 0u);
        std::vector<bool> writes;
        std::vector<std::uint64_t> written;
        for (const auto &a : Macro(6).log()) {
            writes.push_back(a.is_write);
            if (a.is_write) {
                written.push_back(a.value);
            }
        }
        EXPECT_EQ(writes, row.writes);
        EXPECT_EQ(written, (std::vector<std::uint64_t>{0x1ABC, 0x5ABC}));
        EXPECT_EQ(Macro(6).peek(LaneReg(0x4060, 3)), 0x5ABCu);
    }
}

TEST_F(Tq5CoreServices, BoundedWaitNamesTheFieldWhenItTimesOut) {
    Macro(6).set_cs_sequencer_silent(true);
    vclock::Nanos t0 = Now();
    EXPECT_EQ(
        tavsd_wait_reg_value(&ctx, 0, CS_DEBUG_CSR4r, TQ5_CS_FSM_PWR_SEQ_DONEf, 1, LOOP_CNT_50, TIMEOUT_10US),
        1u);
    EXPECT_GE(Now() - t0, 50 * 10 * vclock::kUs);
    EXPECT_TRUE(
        LogHas("\nchip0 macro_id6 cs/ds0 wait CS_FSM_PWR_SEQ_DONE turn to 0x1 fail,real value 0x0! "));
    Macro(6).set_cs_sequencer_silent(false);
    EXPECT_EQ(
        tavsd_wait_reg_value(&ctx, 0, CS_DEBUG_CSR4r, TQ5_CS_FSM_PWR_SEQ_DONEf, 1, LOOP_CNT_50, TIMEOUT_10US),
        0u);
}

// Sign-magnitude taps and two's-complement eye values of the 16G fields.
TEST_F(Tq5CoreServices, SignedFieldConversions) {
    EXPECT_EQ(tavsd_signed_abs_exchange(&ctx, TQ5_TXFIRPRE1f, -3), 0x13u);
    EXPECT_EQ(tavsd_signed_abs_exchange(&ctx, TQ5_DFEFXTAP1f, -63), 0x7Fu);
    EXPECT_EQ(tavsd_signed_abs_value(&ctx, 0x13, TQ5_TXFIRPRE1f), -3);
    EXPECT_EQ(tavsd_signed_abs_value(&ctx, 0x0F, TQ5_TXFIRPRE1f), 15);
    Macro(6).poke(LaneReg(0x4002, 1), 0x0240);  // TXFIRPOST1 = 0x12
    int32 s = 0;
    EXPECT_EQ(tavsd_read_reg_with_sign(&ctx, 1, DS_TX_CSR1r, TQ5_TXFIRPOST1f, &s), 0u);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(tavsd_comple_signed_to_unsigned(-20, 8), 236u);
    EXPECT_EQ(tavsd_comple_get_filed_signed(&ctx, 0xF6, TQ5_EYECOR0f), -10);
    u32 image = 0x2000;
    EXPECT_EQ(tavsd_set_field(&ctx, &image, TQ5_PMA_MODEf, 5), 0u);
    EXPECT_EQ(image, 0x1000u);
    EXPECT_EQ(tavsd_get_field(&ctx, 0x3000, TQ5_PMA_MODEf), 3u);
}

TEST_F(Tq5CoreServices, SavedItemsOfTheMacro) {
    EXPECT_EQ(tavsd_set_save_uint32(&ctx, TAVIX_SAVE_TYPE_FW_VERSION, 0, TAVIX_FIRMWARE_RAM_CTLE_DFE), 0u);
    EXPECT_EQ(Saved(6, TAVIX_SAVE_TYPE_FW_VERSION, 0), static_cast<u32>(TAVIX_FIRMWARE_RAM_CTLE_DFE));
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_FW_VERSION, 0), static_cast<u32>(TAVIX_FIRMWARE_NOT_LOADED));
    u32 v = 0x55;
    EXPECT_NE(tavsd_get_save_uint32(&ctx, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 99, &v), 0u);
    EXPECT_EQ(v, 0x55u);
}

// The 16G pins: PWRDB a word, GRSTB bit 0 read-modify-write, LRSTB the lane's bit.
TEST_F(Tq5CoreServices, SocPinsOfA16GMacro) {
    u32 match = 0;
    soc.cfg(0, 6).poke(kGrstbPin, 0xF0);
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match, 3), 0u);
    EXPECT_EQ(match, 1u);
    EXPECT_EQ(soc.cfg(0, 6).peek(kGrstbPin), 0xF1u);
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, &match, 0), 0u);
    EXPECT_EQ(soc.cfg(0, 6).peek(kPwrdbPin), 0u);
    soc.cfg(0, 6).poke(kLrstbPins, 0xFF);
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_LRSTB_PIN, 1, &match, 0), 0u);
    EXPECT_EQ(soc.cfg(0, 6).peek(kLrstbPins), 0xFDu);
    EXPECT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_LRSTB_PIN, 1, &match, 1), 0u);
    EXPECT_EQ(soc.cfg(0, 6).peek(kLrstbPins), 0xFFu);
}

TEST_F(Tq5CoreServices, FollowSsMacroAndTheModelTable) {
    u32 flag = 9;
    u32 follow = 9;
    EXPECT_EQ(tavsd_get_follow_ss_macro_id(&ctx, 0, &flag, &follow), 0u);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(follow, 4u);
    CHIP_SERDES_INFO_ALL_S m7 = Ctx(7);
    EXPECT_EQ(tavsd_get_follow_ss_macro_id(&m7, 0, &flag, &follow), 0u);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(follow, 7u);
    EXPECT_EQ(tavsd_get_follow_ss_macro_id(&ctx, 0, nullptr, &follow), 1u);
    EXPECT_EQ(tavsd_cfg_fun_ptr_get(TAVIX_SERDES_MODEL_TQ5BP_V200)->tavsd_load_fw, &tavsd_load_fw_tq5r2);
}

// Delays as the model uses them: the MCU's busy millisecond, microsecond sleeps, millisecond sleeps.
TEST_F(Tq5CoreServices, Delays) {
    struct Case {
        const char *what;
        void (*fn)();
        vclock::Nanos low, high;
    };
    const Case cases[] = {
        {"ms_delay 1", [] { osal_ms_delay(1); }, vclock::kMs, vclock::kMs},
        {"ms_delay 0", [] { osal_ms_delay(0); }, 0, 0},
        {"us_delay 10", [] { osal_us_delay(10); }, 10 * vclock::kUs, 20 * vclock::kUs},
        {"msleep 2", [] { osal_msleep(2); }, 2000 * vclock::kUs, 2400 * vclock::kUs},
    };
    for (const Case &c : cases) {
        vclock::Nanos t0 = Now();
        c.fn();
        EXPECT_GE(Now() - t0, c.low) << c.what;
        EXPECT_LE(Now() - t0, c.high) << c.what;
    }
}

TEST_F(Tq5CoreServices, DecimalPrinterKeepsLeadingFractionZeros) {
    char out[32] = {};
    u32 off = 0;
    EXPECT_EQ(tavsd_float_value_str(-1, 20, 3, out, sizeof(out), &off), 0u);
    EXPECT_EQ(std::string(out, off), "-0.050");
}

}  // namespace
}  // namespace serlane_tq5_test::core_services
