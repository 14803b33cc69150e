// Register dumps into a text sink (layouts, the 532-byte rule and resuming), the diagnostic dump,
// the kernel-log dump through the model's dump slots, and the fixed-point printer.
#include <ostream>
#include <vector>

#include "fake_macro_model.h"
#include "serlane_fixture.h"

namespace serlane_test {
namespace {

class RegisterDump : public SerlaneCore {
  protected:
    void SetUp() override {
        SerlaneCore::SetUp();
        model.reinstall();                      // the chip's initialisation registered the real 16G model
        serdes.poke(0x0000, 0x00A5);            // CS_CSR0
        serdes.poke(0x0004, 0x1234);            // CS_CSR1
        // Register addresses are doubled to byte offsets, and lane 1's copy lies 0x200 above lane
        // 0's, so DS_TX_CSR0 at 0x4000 is poked at 2 * 0x4200. The API word steps down by 36 per
        // lane instead.
        serdes.poke(2 * 0x4200, 0x0B07);        // DS_TX_CSR0 of lane 1
        serdes.poke(2 * 0x4204, 0xDEADBEEF);    // DS_WIDE of lane 1
        serdes.poke(2 * (0x1FFC2 - 36), 0x77);  // DSAPI_CSR0 of lane 1
    }

    // Dumps [start, end) of lane `ds` into a sink of `size` bytes.
    u32 Dump(u32 ds, u32 start, u32 end, TAVIX_DUMP_LOG_E layout, u32 size) {
        // offset and cur keep their values from an earlier call; the final 1 in the sink is
        // first_print_flag, which says that the header is still owed.
        buf.assign(size, '\0');
        sink = TAVIX_SERDES_DUMP_S{size, buf.data(), &offset, &cur, layout, 1};
        return tavsd_dump_reg(&ctx, ds, start, end, &sink);
    }
    std::string Text() const { return std::string(buf.data(), offset); }

    fake::MacroModel model{TAVIX_SERDES_MODEL_TQ5BP_V200};
    sim::RegisterFile &serdes = soc.serdes(0, 4);
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(4);
    std::vector<char> buf;
    u32 offset = 0;
    // Not 0, because a dump that runs to its end stores 0; a 99 afterwards shows that the call
    // left it alone.
    u32 cur = 99;
    TAVIX_SERDES_DUMP_S sink{};
};

TEST_F(RegisterDump, NormalLayoutShowsRegistersAndTheirFields) {
    // Fields are cut from the word printed above them: 0xa5 has bit 0 set and 0xa in bits 7:4,
    // while 0xb07 gives 0xb in bits 12:8 and 7 in bits 5:0. FAR_REG's address is refused by the
    // window, so its line repeats the 0x77 read before it.
    EXPECT_EQ(Dump(1, 0, fake::kMapEnd, TAVIX_DUMP_LOG_NORMAL, 4096), 0u);
    EXPECT_EQ(Text(),
              "\n[Macro4CS1]CS_CSR0:0xa5"
              "\n\tCSPWRDB[0:0] 0x1"
              "\n\tCSDIV[7:4] 0xa"
              "\n[Macro4CS1]CS_CSR1:0x1234"
              "\n[Macro4DS1]DS_TX_CSR0:0xb07"
              "\n\tTXAMP[12:8] 0xb"
              "\n\tTXOFST[5:0] 0x7"
              "\n[Macro4DS1]DS_WIDE:0xdeadbeef"
              "\n[Macro4DS1]DSAPI_CSR0:0x77"
              "\n[Macro4FA1]FAR_REG:0x77"
              "\n[Macro4OT1]OTHER_CSR:0x0");
    EXPECT_EQ(cur, 0u);
}

TEST_F(RegisterDump, RegValueLayoutPrintsItsHeaderOnce) {
    EXPECT_EQ(Dump(0, 0, fake::kCsEnd, TAVIX_DUMP_LOG_REG_VALUE, 4096), 0u);
    // With the flag cleared, the second call adds its rows behind the first call's without a new
    // header.
    EXPECT_EQ(sink.first_print_flag, 0u);
    EXPECT_EQ(tavsd_dump_reg(&ctx, 0, fake::kCsEnd, fake::kDsWide, &sink), 0u);
    EXPECT_EQ(Text(),
              "\n[-------Macro4CS/DS0-------]\nAddr   Value   DefVal   RegName"
              "\n0x0000  0x00a5  CS_CSR0"
              "\n0x0002  0x1234  CS_CSR1"
              "\n0x4000  0x0000  DS_TX_CSR0");
}

// A header that does not fit ends the dump with 1 before any register is read; the header stays
// owed to the next call.
TEST_F(RegisterDump, RegValueHeaderThatDoesNotFitReadsNothing) {
    // The header takes 61 characters, more than the 40 bytes on offer.
    EXPECT_EQ(Dump(0, 0, fake::kCsEnd, TAVIX_DUMP_LOG_REG_VALUE, 40), 1u);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(sink.first_print_flag, 1u);
    EXPECT_EQ(cur, 99u);
    EXPECT_TRUE(serdes.log().empty());
}

TEST_F(RegisterDump, StopsWhenAtMost532BytesAreLeftAndResumesFromTheStoredIndex) {
    // 563 bytes: after the first line (24 bytes) 539 are left, after the second (18) 521.
    ASSERT_EQ(Dump(1, 0, fake::kMapEnd, TAVIX_DUMP_LOG_NORMAL, 563), 0u);
    EXPECT_EQ(Text(), "\n[Macro4CS1]CS_CSR0:0xa5\n\tCSPWRDB[0:0] 0x1");
    // The early stop still returns 0; the nonzero index in cur is what tells the caller that more
    // is to come.
    EXPECT_EQ(cur, static_cast<u32>(fake::kCsDiv));
    // The caller empties its buffer and passes the stored index back.
    std::string first = Text();
    offset = 0;
    EXPECT_EQ(tavsd_dump_reg(&ctx, 1, cur, fake::kMapEnd, &sink), 0u);
    // CSDIV belongs to CS_CSR0, whose word this call has not read, so it prints as 0x0 although
    // the register holds 0xa there. The two lines take 16 and 26 characters and leave 521 of the
    // 563 bytes, which stops the dump again.
    EXPECT_EQ(Text(), "\n\tCSDIV[7:4] 0x0\n[Macro4CS1]CS_CSR1:0x1234");
    EXPECT_EQ(cur, static_cast<u32>(fake::kDsTxCsr0));
}

TEST_F(RegisterDump, OnlyValueLayoutStartsALineEverySixteenRegistersOfACall) {
    std::vector<SERDES_REG_S> regs(20);
    for (u32 i = 0; i < regs.size(); ++i) {
        regs[i] = SERDES_REG_S{i, i, 0x10 + 2 * i, 1, 0, 2, 0, 0, 16, 0, 0, 0, 1, "RR"};
        serdes.poke(2 * (0x10 + 2 * i), i);
    }
    model.table().module_reg_ptr = regs.data();
    // Eighteen registers fill one line of sixteen and start a second. The next call opens its own
    // line although that one has room, because the count starts anew with a call.
    EXPECT_EQ(Dump(0, 0, 18, TAVIX_DUMP_LOG_ONLY_VALUE, 4096), 0u);
    EXPECT_EQ(tavsd_dump_reg(&ctx, 0, 18, 20, &sink), 0u);
    EXPECT_EQ(Text(),
              "\n0000 0001 0002 0003 0004 0005 0006 0007 0008 0009 000a 000b 000c 000d 000e 000f "
              "\n0010 0011 "
              "\n0012 0013 ");
    // regs ends with this test, so the model's table must not go on pointing at it.
    model.table().module_reg_ptr = fake::kFakeMap;
}

TEST_F(RegisterDump, WithoutASinkTheRegistersAreReadAndOneIsReturned) {
    sink = TAVIX_SERDES_DUMP_S{100, nullptr, nullptr, &cur, TAVIX_DUMP_LOG_NORMAL, 0};
    // Both registers of the range are read although there is nowhere to print them, hence two
    // accesses beside the result of 1.
    EXPECT_EQ(tavsd_dump_reg(&ctx, 0, 0, fake::kCsEnd, &sink), 1u);
    EXPECT_EQ(serdes.log().size(), 2u);
    EXPECT_EQ(cur, 0u);
    EXPECT_TRUE(
        LogMatches("Serdes para err tavsd_dump_reg \\d+: \\(\\(out_str == NULL\\) \\|\\| \\(str_offset == "
                   "NULL\\)\\)\r\n"))
        << hk::log_text();
}

TEST_F(RegisterDump, UnknownLayoutIsRefused) {
    EXPECT_EQ(Dump(0, 0, fake::kCsEnd, static_cast<TAVIX_DUMP_LOG_E>(3), 4096), 1u);
    EXPECT_TRUE(LogHas(" chip0 macro4 cs_ds_id0 error dump log type[3]!! "));
}

TEST_F(RegisterDump, DiagnosticDumpPrintsTheModelsWholeRegisters) {
    EXPECT_EQ(tavsd_dump_reg_diag_log(&ctx, 1, 0, fake::kFarReg), 0u);
    EXPECT_EQ(tavsd_dump_reg_diag_log(&ctx, 1, fake::kOther, fake::kMapEnd), 0u);
    osal_printf("\n");
    std::vector<std::string> lines;
    for (const hk::LogLine &l : hk::log_lines()) {
        if (!l.text.empty()) {
            lines.push_back(l.text);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"CS_CSR0:0xa5", "CS_CSR1:0x1234", "DS_TX_CSR0:0xb07",
                                               "DS_WIDE:0xdeadbeef", "DSAPI_CSR0:0x77"}));
}

TEST_F(RegisterDump, KernelLogDumpGoesThroughTheModelsDumpSlots) {
    // The slots are filled one at a time to reach the checks in turn: 2 without the CS dump, 3
    // without the combined one, then 1 for a type that names no dump.
    EXPECT_EQ(tavsd_dump_to_log(&ctx, 0, TAVIX_LOG_CS), 2u);
    EXPECT_TRUE(
        LogMatches("Serdes para err tavsd_dump_to_log \\d+: tavix_cfg_func->tavsd_dump_cs_reg == NULL\r\n"));
    model.fill("tavsd_dump_cs_reg");
    EXPECT_EQ(tavsd_dump_to_log(&ctx, 0, TAVIX_LOG_CS), 3u);
    model.fill("tavsd_dump_csds_reg");
    EXPECT_EQ(tavsd_dump_to_log(&ctx, 0, TAVIX_LOG_END), 1u);
    hk::clear_log();
    EXPECT_EQ(tavsd_dump_to_log(&ctx, 1, TAVIX_LOG_DS), 0u);
    EXPECT_EQ(model.calls(), (std::vector<fake::Call>{{"tavsd_dump_csds_reg", 0, 4, 1, 0}}));
    EXPECT_TRUE(LogHas(
        " chip0 macro4 cs_ds_id1 dump log, log_type[1]: \n00a5 1234 \n0b07 deadbeef 0077 0077 0000 \r"))
        << hk::log_text();
    // Memory that the dump allocated and kept would raise this count.
    EXPECT_EQ(kernel.live_allocations(), 1u);  // only chip 0's saved state
}

struct FloatCase {
    int32 dividend;
    int32 divider;
    int32 precision;
    const char *text;
    u32 status;
};
// Test names carry the case's values, not its bytes (a pointer and padding change from run to run).
void PrintTo(const FloatCase &c, std::ostream *os) {
    *os << c.dividend << " / " << c.divider << ", precision " << c.precision;
}

class FixedPoint : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FixedPoint, PrintsTruncatedTowardZero) {
    const FloatCase c = GetParam();
    char out[32] = "";
    u32 off = 0;
    EXPECT_EQ(tavsd_float_value_str(c.dividend, c.divider, c.precision, out, sizeof(out), &off), c.status);
    // Rows that expect an error also need off to stay 0, as the text is taken up to off.
    EXPECT_EQ(std::string(out, off), c.text);
}

// Digits past the precision are dropped, so 12.345 gives 12.34, and -5 / 1000 loses its sign along
// with its digits. Precision 4 is accepted, 5 and -1 are not, nor is a zero divider. 300000 with
// four digits would scale to 3000000000, past the int32 range, and is refused. The lowest int32
// divided by -1 prints 2147483648, which itself does not fit an int32.
INSTANTIATE_TEST_SUITE_P(Table, FixedPoint,
                         ::testing::Values(FloatCase{12345, 1000, 2, "12.34", 0},
                                           FloatCase{-12345, 1000, 2, "-12.34", 0},
                                           FloatCase{-5, 1000, 2, "0.00", 0}, FloatCase{7, 2, 1, "3.5", 0},
                                           FloatCase{7, 2, 0, "3.", 0}, FloatCase{1, 3, 4, "0.3333", 0},
                                           FloatCase{7, 2, 5, "", 1}, FloatCase{7, 0, 2, "", 1},
                                           FloatCase{7, 2, -1, "", 1}, FloatCase{300000, 1, 4, "", 1},
                                           FloatCase{-2147483647 - 1, -1, 0, "2147483648.", 0}));

TEST(FixedPointSink, StopsAtTheEndOfTheSink) {
    char out[3] = "";
    u32 off = 0;
    // "12.34" needs more than three bytes, so the call fails and leaves the offset where it was.
    EXPECT_EQ(tavsd_float_value_str(12345, 1000, 2, out, sizeof(out), &off), 1u);
    EXPECT_EQ(off, 0u);
    // A missing sink, and below it an offset already at the sink's end, are both answered with 0.
    EXPECT_EQ(tavsd_float_value_str(12345, 1000, 2, nullptr, 0, nullptr), 0u);
    off = 3;
    EXPECT_EQ(tavsd_float_value_str(12345, 1000, 2, out, sizeof(out), &off), 0u);
}

}  // namespace
}  // namespace serlane_test
