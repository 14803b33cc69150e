// Field access by descriptor over the macro's SerDes window: address rule, read-modify-write,
// write with read-back, bounded wait, raw access limits, signed fields and name access.
#include <vclock/clock.h>

#include "fake_macro_model.h"
#include "serlane_fixture.h"

namespace serlane_test {
namespace {

using fake::MacroModel;

class RegisterField : public SerlaneCore {
  protected:
    void SetUp() override {
        SerlaneCore::SetUp();
        model.reinstall();  // the chip's initialisation registered the real 16G model
        // The tests count accesses exactly, so those of the initialisation must be gone from the
        // log.
        serdes.clear_log();
    }

    MacroModel model{TAVIX_SERDES_MODEL_TQ5BP_V200};
    sim::RegisterFile &serdes = soc.serdes(0, 5);
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
};

TEST_F(RegisterField, LaneFieldWriteKeepsEveryOtherBitOfTheWord) {
    // Lane 2's copy of 0x4000 is 0x4400, one 32-bit word at byte offset 0x8800.
    serdes.poke(0x8800, 0xABCD0042);
    EXPECT_EQ(tavsd_write_reg(&ctx, 2, 2, fake::kTxAmp, 0x35), 0u);
    EXPECT_EQ(serdes.peek(0x8800), 0xABCD1542u);  // 0x35 & 0x1F = 0x15 at bits 12:8
    ASSERT_EQ(serdes.log().size(), 2u);
    EXPECT_FALSE(serdes.log()[0].is_write);
    EXPECT_EQ(serdes.log()[0].addr, 0x8800u);
    EXPECT_TRUE(serdes.log()[1].is_write);
    u32 value = 0;
    EXPECT_EQ(tavsd_read_reg(&ctx, 2, 2, fake::kTxAmp, &value), 0u);
    EXPECT_EQ(value, 0x15u);
}

TEST_F(RegisterField, ThirtyTwoBitFieldIsOneWriteWithoutARead) {
    serdes.poke(0x8408, 0x11111111);
    // The field fills the whole word, so there are no neighbouring bits to preserve.
    EXPECT_EQ(tavsd_write_reg(&ctx, 1, 3, fake::kDsWide, 0xCAFEF00D), 0u);
    ASSERT_EQ(serdes.log().size(), 1u);
    EXPECT_TRUE(serdes.log()[0].is_write);
    EXPECT_EQ(serdes.log()[0].addr, 0x8408u);  // (0x4004 + 0x200) * 2
    EXPECT_EQ(serdes.peek(0x8408), 0xCAFEF00Du);
}

TEST_F(RegisterField, ApiWordsStepDownwardPerLane) {
    // Lane 3's word is at 0x1FFC2 - 108 = 0x1FF56, byte offset 0x3FEAC.
    serdes.poke(2 * (0x1FFC2 - 3 * 36), 0x1234);
    u32 value = 0;
    EXPECT_EQ(tavsd_read_reg(&ctx, 3, 4, fake::kDsApi0, &value), 0u);
    EXPECT_EQ(value, 0x1234u);
}

TEST_F(RegisterField, ReadWithoutAnOutputPrintsTheValueAndReturnsThree) {
    serdes.poke(0x8000, 0x0A00);
    EXPECT_EQ(tavsd_read_reg(&ctx, 0, 2, fake::kTxAmp, nullptr), 3u);
    // The brackets hold the field's position and width; 0x0A00 shifted down by 8 gives the 0xa.
    EXPECT_TRUE(LogHas("VX GET 0x4000[ 8, 5] = 0xa     (core5 ds 0 TXAMP) ")) << hk::log_text();
}

TEST_F(RegisterField, AddressBeyondTheWindowIsRefusedBeforeAnyAccess) {
    u32 value = 0;
    // A failing layer appends its own hex digit to the status from below: 0x33 from the raw read
    // becomes 0x332 in tavsd_read_reg. Read from left to right, a status follows the failure
    // outward.
    EXPECT_EQ(tavsd_read_reg_by_addr(&ctx, 0x40000, &value), 0x33u);
    EXPECT_EQ(tavsd_read_reg(&ctx, 0, 5, fake::kFarReg, &value), 0x332u);
    EXPECT_TRUE(LogMatches("Serdes para err chip0_reg_rw_process \\d+: reg >= max_reg\\[reg_type\\]\r\n"));
    EXPECT_TRUE(
        LogMatches("Serdes chk err tavsd_read_reg \\d+: tavsd_read_reg_by_addr\\(chip_info, addr, "
                   "&reg_value\\) ret 0x33\r\n"));
    EXPECT_TRUE(serdes.log().empty());
}

TEST_F(RegisterField, AllLanesAddressWouldAliasAnotherRegisterAndIsRefused) {
    u32 value = 0;
    // SERDES_ID_ALL is 0xFFFFFFFF, and that many strides of 0x200 added to 0x4000 wrap round to
    // 0x3E00, an address inside the window. The top bit set in the logged 0x80003e00 puts it past
    // the limit, so the access is refused.
    EXPECT_EQ(tavsd_write_reg(&ctx, SERDES_ID_ALL, 2, fake::kTxAmp, 1), 0x33u);
    EXPECT_EQ(tavsd_read_reg(&ctx, SERDES_ID_ALL, 2, fake::kTxAmp, &value), 0x332u);
    EXPECT_TRUE(
        LogHas("chip0, macro5 ds4294967295 serdes write reg fail, reg_id: 2, field_id: 5, "
               "addr:0x80003e00  name:TXAMP"))
        << hk::log_text();
    // Neither the copy at 0x3E00 (byte offset 0x7C00) nor anything else was touched.
    EXPECT_TRUE(serdes.log().empty());
}

// A window whose reads fail: the narrow write must not write a word it could not read.
u32 g_writes;
u32 FailingRead(u32, u32, u32, u32 *) {
    return 7;
}
u32 CountingWrite(u32, u32, u32, u32) {
    ++g_writes;
    return 0;
}

TEST_F(RegisterField, NarrowWriteWhoseReadFailedWritesNothing) {
    // Only macro 5 of a private copy gets the failing accessors; the global table stays as it is
    // for the other tests.
    CHIP_MACRO_INFO_S macros[CHIP0_SERDES_ALL_MACRO_NUM];
    std::copy(std::begin(g_chip0_macro_info), std::end(g_chip0_macro_info), macros);
    macros[5].read_reg_ptr = FailingRead;
    macros[5].write_reg_ptr = CountingWrite;
    CHIP_SERDES_INFO_S topo = g_chip0_serdes_info;
    topo.chip_macro_info = macros;
    const CHIP_SERDES_INFO_ALL_S failing{&topo, 0, 5, 0};
    g_writes = 0;
    // 7 from the callback with the digit 3 appended.
    EXPECT_EQ(tavsd_write_reg(&failing, 0, 2, fake::kTxAmp, 3), 0x73u);
    EXPECT_EQ(g_writes, 0u);
    // The 32-bit field needs no prior read, so its write goes through on the same window.
    EXPECT_EQ(tavsd_write_reg(&failing, 0, 3, fake::kDsWide, 3), 0u);
    EXPECT_EQ(g_writes, 1u);
    const CHIP_SERDES_INFO_ALL_S no_topology{nullptr, 0, 5, 0};
    EXPECT_EQ(tavsd_write_reg(&no_topology, 0, 2, fake::kTxAmp, 3), 1u);
}

TEST_F(RegisterField, WriteWithReadBackSucceedsAtTheFirstTryWithoutSleeping) {
    vclock::Nanos t0 = vclock::Clock::instance().now();
    EXPECT_EQ(tavsd_reg_write_ensure(&ctx, 0, 0, fake::kCsDiv, 0x9), 0u);
    // A sleep would move the clock, so an equal time shows that there was none.
    EXPECT_EQ(vclock::Clock::instance().now(), t0);
    EXPECT_EQ(serdes.peek(0x0000), 0x90u);
    EXPECT_EQ(serdes.log().size(), 3u);  // read, write, read back
}

TEST_F(RegisterField, WriteWithReadBackGivesUpAfterTwentyTries) {
    // The bits of CSDIV ignore writes, so the read-back keeps differing. Twenty tries of read,
    // write and read back make 60 accesses, with at least 5 us spent per try.
    serdes.set_read_only(0x0000, 0xF0);
    vclock::Nanos t0 = vclock::Clock::instance().now();
    EXPECT_EQ(tavsd_reg_write_ensure(&ctx, 0, 0, fake::kCsDiv, 0x9), 1u);
    EXPECT_EQ(serdes.log().size(), 60u);
    EXPECT_GE(vclock::Clock::instance().now() - t0, 20 * 5 * vclock::kUs);
    EXPECT_TRUE(LogHas(" chip0 macro5 ds0 0 write fail 0x9 : 0x0 ")) << hk::log_text();
}

TEST_F(RegisterField, WriteWithReadBackNeverCountsATryAfterAnAccessError) {
    // The wanted value is 0 and the value reported back is also 0, so a comparison alone would
    // pass; the failed access must keep the try from counting.
    EXPECT_EQ(tavsd_reg_write_ensure(&ctx, 0, 5, fake::kFarReg, 0), 1u);
    EXPECT_TRUE(LogHas(" chip0 macro5 ds0 5 write fail 0x0 : 0x0 "));
}

TEST_F(RegisterField, BoundedWaitSeesAValueThatArrivesLate) {
    // The bit turns to 1 after three reads: the fourth poll sees it, after three waits of 100 us
    // and within the ten polls allowed.
    serdes.fail_after_reads(0x0000, 3, 0x1);
    vclock::Nanos t0 = vclock::Clock::instance().now();
    EXPECT_EQ(tavsd_wait_reg_value(&ctx, 0, 0, fake::kCsPwrdb, 1, 10, 100), 0u);
    EXPECT_EQ(serdes.log().size(), 4u);
    EXPECT_GE(vclock::Clock::instance().now() - t0, 3 * 100 * vclock::kUs);
}

TEST_F(RegisterField, BoundedWaitTimesOutWithTheLastValue) {
    serdes.poke(0x0000, 0x30);
    EXPECT_EQ(tavsd_wait_reg_value(&ctx, 0, 0, fake::kCsDiv, 5, 4, 10), 1u);
    EXPECT_EQ(serdes.log().size(), 4u);
    EXPECT_TRUE(LogHas("chip0 macro_id5 cs/ds0 wait CSDIV turn to 0x5 fail,real value 0x3! "));
}

TEST_F(RegisterField, BoundedWaitOfZeroPollsReadsNothing) {
    // With no poll made, the message reports 0x0 although the field holds 3.
    serdes.poke(0x0000, 0x30);
    EXPECT_EQ(tavsd_wait_reg_value(&ctx, 0, 0, fake::kCsDiv, 5, 0, 10), 1u);
    EXPECT_TRUE(serdes.log().empty());
    EXPECT_TRUE(LogHas("chip0 macro_id5 cs/ds0 wait CSDIV turn to 0x5 fail,real value 0x0! "));
}

TEST_F(RegisterField, SignedFieldsDecodeBothEncodings) {
    // TXOFST is 6 bits wide: sign-magnitude 0x25 is -5 ((1 << 5) - 0x25 = -5).
    serdes.poke(0x8000, 0x25);
    int32 v = 0;
    EXPECT_EQ(tavsd_read_reg_with_sign(&ctx, 0, 2, fake::kTxOfst, &v), 0u);
    EXPECT_EQ(v, -5);
    // In sign-magnitude form the field's top bit is the sign: -7 is 0x20 | 7 = 0x27.
    EXPECT_EQ(tavsd_write_reg_with_sign(&ctx, 0, 2, fake::kTxOfst, -7), 0u);
    EXPECT_EQ(serdes.peek(0x8000) & 0x3F, 0x27u);
    EXPECT_EQ(tavsd_signed_abs_value(&ctx, 0x27, fake::kTxOfst), -7);
    EXPECT_EQ(tavsd_signed_abs_value(&ctx, 0x07, fake::kTxOfst), 7);
    EXPECT_EQ(tavsd_signed_abs_exchange(&ctx, fake::kTxOfst, -7), 0x27u);
    // This decoder takes the field as two's complement: 0x3B has bit 5 set, so it is 59 - 64 = -5,
    // while 0x1B has it clear and stays 27.
    EXPECT_EQ(tavsd_comple_get_filed_signed(&ctx, 0x3B, fake::kTxOfst), -5);
    EXPECT_EQ(tavsd_comple_get_filed_signed(&ctx, 0x1B, fake::kTxOfst), 27);
    // These take a width in bits instead of a field: 0x85 is sign bit 7 with magnitude 5, and -5
    // becomes 256 - 5 = 0xFB.
    EXPECT_EQ(tavsd_abs_unsigned_to_signed(0x85, 8), -5);
    EXPECT_EQ(tavsd_comple_signed_to_unsigned(-5, 8), 0xFBu);
    EXPECT_EQ(tavsd_comple_signed_to_unsigned(5, 8), 5u);
    EXPECT_EQ(tavsd_read_reg_with_sign(&ctx, 0, 5, fake::kFarReg, &v), 0x3321u);
    u32 word = 0xFFFF;
    // This changes a word in memory: bits 7:4 of 0xFFFF become 3 and the rest stay set.
    EXPECT_EQ(tavsd_set_field(&ctx, &word, fake::kCsDiv, 0x3), 0u);
    EXPECT_EQ(word, 0xFF3Fu);
    EXPECT_EQ(tavsd_get_field(&ctx, 0xABCD, fake::kTxAmp), 0xBu);
}

TEST_F(RegisterField, NameAccessIsCaseInsensitiveAndRefusesAllLanes) {
    SERDES_REG_S found{};
    EXPECT_EQ(tavsd_name_search(&ctx, "txamp", &found), 0u);
    EXPECT_EQ(found.field_id, static_cast<u32>(fake::kTxAmp));
    EXPECT_EQ(tavsd_name_search(&ctx, "NOPE", &found), 1u);
    EXPECT_EQ(tavsd_name_search(&ctx, nullptr, &found), 1u);
    // Lane 1's register is at byte offset 2 * 0x4200 = 0x8400, and 0x1F goes to bits 12:8.
    EXPECT_EQ(tavsd_name_write(&ctx, 1, "TxAmp", 0x1F), 0u);
    EXPECT_EQ(serdes.peek(0x8400), 0x1F00u);
    u32 value = 0;
    EXPECT_EQ(tavsd_name_read(&ctx, 1, "DS_TX_CSR0", &value), 0u);
    EXPECT_EQ(value, 0x1F00u);
    EXPECT_EQ(tavsd_name_read(&ctx, SERDES_ID_ALL, "TXAMP", &value), 1u);
    // The search's 1 and the field read's 0x332 reach the caller with one more digit: 2 for the
    // unknown name, 3 for the failed read.
    EXPECT_EQ(tavsd_name_write(&ctx, 0, "NOPE", 1), 0x12u);
    EXPECT_EQ(tavsd_name_read(&ctx, 0, "FAR_REG", &value), 0x3323u);
}

}  // namespace
}  // namespace serlane_test
