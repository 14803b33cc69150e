// Register dumps of the 16G-class model: clock slice, lane, both, resumption and MCU RAM.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tq5_fixture.h"

namespace serlane_tq5_test {
namespace {

class Tq5Dump : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        PinsUp(5);
        ctx = Ctx(5);
    }
    TAVIX_SERDES_DUMP_S Sink(u32 size, TAVIX_DUMP_LOG_E type) {
        buf.assign(size, '\0');
        offset = 0;
        cur = 0;
        return TAVIX_SERDES_DUMP_S{size, buf.data(), &offset, &cur, type, 1};
    }
    std::string Text() const { return std::string(buf.data(), offset); }
    // A dump's lines, each with the line break it starts with.
    static std::vector<std::string> Lines(const std::string &text) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t next = text.find('\n', at + 1);
            out.push_back(text.substr(at, next - at));
            at = next == std::string::npos ? text.size() : next;
        }
        return out;
    }
    // Register addresses read, in order.
    std::vector<std::uint32_t> Reads() {
        std::vector<std::uint32_t> out;
        for (const hwbus::Access &a : Macro(5).log()) {
            if (!a.is_write) {
                out.push_back(static_cast<std::uint32_t>(a.addr));
            }
        }
        return out;
    }
    // "%04x " per value, a line break before every 16th.
    static std::string Values(const std::vector<std::uint16_t> &values) {
        std::string s;
        char piece[8];
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i % 16 == 0) {
                s += "\n";
            }
            std::snprintf(piece, sizeof(piece), "%04x ", values[i]);
            s += piece;
        }
        return s;
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
    std::vector<char> buf;
    u32 offset = 0;
    u32 cur = 0;
};

TEST_F(Tq5Dump, ClockSliceValuesOnlyDumpHasItsHeaderAndEveryClockSliceRegister) {
    Macro(5).poke(0x0002, 0x1234);  // CS_CSR1
    Macro(5).poke(0x01FE, 0xBEEF);  // CS_DEBUG_CSR63
    TAVIX_SERDES_DUMP_S sink = Sink(8192, TAVIX_DUMP_LOG_ONLY_VALUE);
    Macro(5).clear_log();
    tavsd_dump_cs_reg_tq5r2(&ctx, 1, &sink);
    std::vector<std::uint16_t> values(128, 0);
    values[1] = 0x1234;
    values[2] = 0x0002;  // PLL0OUTOFLOCK
    values[5] = 0x0002;  // PLL1OUTOFLOCK
    // CS_FSM_PWR_SEQ_DONE is still down: the PWRDB pin rose just now.
    values[127] = 0xBEEF;
    EXPECT_EQ(Text(), "\nChip0 Macro5 CS1 RegValue" + Values(values));
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(Reads().size(), 128u);
}

// The lane's registers, the MCU control registers (id 0), then the lane's API words.
TEST_F(Tq5Dump, LaneDumpReadsItsThreeRangesWithTheirIds) {
    TAVIX_SERDES_DUMP_S sink = Sink(16384, TAVIX_DUMP_LOG_ONLY_VALUE);
    Macro(5).clear_log();
    tavsd_dump_ds_reg_tq5r2(&ctx, 2, &sink);
    const auto reads = Reads();
    ASSERT_EQ(reads.size(), 64u + 16 + 63 + 33 + 16 + 1 + 12 + 18);
    EXPECT_EQ(reads.front(), LaneReg(0x4080, 2));
    EXPECT_EQ(reads[64 + 16 + 63 + 33], 0x3FFE0u);  // CP_CSR0, lane id 0
    EXPECT_EQ(reads[64 + 16 + 63 + 33 + 16], 0x1FFFEu);
    EXPECT_EQ(reads.back(), 0x1FFE4u - 2 * 36);
    EXPECT_EQ(Text().rfind("\nChip0 Macro5 DS2 RegValue", 0), 0u);
}

TEST_F(Tq5Dump, ClockSliceAndLaneDumpFollowsTheLanesSpine) {
    Macro(5).poke(LaneReg(0x4100, 3), 0x2000);  // CLKSPINESEL 1
    TAVIX_SERDES_DUMP_S sink = Sink(32768, TAVIX_DUMP_LOG_ONLY_VALUE);
    tavsd_dump_csds_reg_tq5r2(&ctx, 3, &sink);
    const std::string text = Text();
    EXPECT_EQ(text.rfind("\nChip0 Macro5 CS1 RegValue", 0), 0u);
    EXPECT_NE(text.find("\nChip0 Macro5 DS3 RegValue"), std::string::npos);
    EXPECT_EQ(cur, 0u);
}

// A sink that runs out of room keeps where it stopped and the next call carries on from there. In
// the normal layout the pieces hold every register and field line of one whole dump once and in
// order, save that a piece resuming inside a register prints that register's remaining fields
// from 0: no register has been read in that call yet.
TEST_F(Tq5Dump, DumpThatRunsOutOfRoomResumesWhereItStopped) {
    for (std::uint32_t a = 0; a < 0x100; a += 2) {
        Macro(5).poke(a, static_cast<std::uint16_t>(0xA5A5 ^ a));  // clock-slice fields mostly non-zero
    }
    TAVIX_SERDES_DUMP_S sink = Sink(1u << 20, TAVIX_DUMP_LOG_NORMAL);
    tavsd_dump_csds_reg_tq5r2(&ctx, 0, &sink);
    ASSERT_EQ(cur, 0u);
    const std::vector<std::string> whole = Lines(Text());

    sink = Sink(600, TAVIX_DUMP_LOG_NORMAL);
    std::vector<std::string> got;
    std::vector<bool> resumed;  // a field line ahead of the first register line of its piece
    std::vector<u32> stops;
    do {
        offset = 0;
        tavsd_dump_csds_reg_tq5r2(&ctx, 0, &sink);
        bool in_register = false;
        for (const std::string &line : Lines(Text())) {
            in_register = in_register || line.rfind("\n[", 0) == 0;
            got.push_back(line);
            resumed.push_back(!in_register);
        }
        stops.push_back(cur);
    } while (cur != 0 && stops.size() < 5000);
    EXPECT_EQ(cur, 0u);
    ASSERT_EQ(got.size(), whole.size());
    unsigned differs = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        if (!resumed[i]) {
            EXPECT_EQ(got[i], whole[i]);
            continue;
        }
        const std::string from_zero = whole[i].substr(0, whole[i].rfind(' ')) + " 0x0";
        EXPECT_EQ(got[i], from_zero);
        differs += whole[i] != from_zero ? 1 : 0;
    }
    EXPECT_GT(differs, 0u);
    // Stops fell in the lane part too.
    EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [](u32 id) { return id >= 674; }));
}

// Resumed piece by piece, a clock-slice-and-lane dump gives exactly the text of one dump into a
// sink large enough: no register is skipped or printed twice at a stop, within a range or where
// the lane dump moves from one of its three ranges to the next.
TEST_F(Tq5Dump, ResumedPiecesAddUpToTheWholeDump) {
    Macro(5).poke(LaneReg(0x4100, 1), 0x2000);  // CLKSPINESEL 1
    for (std::uint32_t a = 0; a < 0x100; a += 2) {
        Macro(5).poke(a, static_cast<std::uint16_t>(0x1000 + a));  // distinct clock-slice values
    }
    TAVIX_SERDES_DUMP_S sink = Sink(1u << 20, TAVIX_DUMP_LOG_REG_VALUE);
    tavsd_dump_csds_reg_tq5r2(&ctx, 1, &sink);
    ASSERT_EQ(cur, 0u);
    const std::string whole = Text();

    sink = Sink(600, TAVIX_DUMP_LOG_REG_VALUE);
    std::string pieces;
    std::vector<u32> stops;
    do {
        offset = 0;
        tavsd_dump_csds_reg_tq5r2(&ctx, 1, &sink);
        pieces += Text();
        stops.push_back(cur);
    } while (cur != 0 && stops.size() < 5000);
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(pieces, whole);
    // Stops fell in the clock slice's range and in each of the lane's three.
    for (const std::pair<u32, u32> &range :
         {std::pair<u32, u32>{1, 674}, {674, 1670}, {1670, 1713}, {1713, 1893}}) {
        EXPECT_TRUE(std::any_of(stops.begin(), stops.end(),
                                [&](u32 id) { return id >= range.first && id < range.second; }))
            << range.first << ".." << range.second;
    }
}

TEST_F(Tq5Dump, McuRamDumpIsEightWordsALineAndReadsEveryWord) {
    Macro(5).poke(0x18000, 0x1234);
    Macro(5).poke(0x1FFFE, 0xABCD);
    std::vector<char> text(2048 * 47 + 1);
    u32 off = 0;
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_dump_ram_reg_tq5r2(&ctx, text.data(), static_cast<u32>(text.size()), &off), 0u);
    EXPECT_EQ(off, 2048u * 47u);
    EXPECT_EQ(std::string(text.data(), 47), "\n18000:1234 0000 0000 0000 0000 0000 0000 0000 ");
    EXPECT_EQ(std::string(text.data() + off - 47, 47), "\n1fff0:0000 0000 0000 0000 0000 0000 0000 abcd ");
    EXPECT_EQ(Reads().size(), 16384u);
    // No room left: every word still read, nothing printed.
    char small[10] = {};
    off = sizeof(small);
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_dump_ram_reg_tq5r2(&ctx, small, sizeof(small), &off), 0u);
    EXPECT_EQ(off, static_cast<u32>(sizeof(small)));
    EXPECT_EQ(Reads().size(), 16384u);
    // A piece that does not fit is a failed print: the dump ends there.
    off = 0;
    Macro(5).clear_log();
    EXPECT_EQ(tavsd_dump_ram_reg_tq5r2(&ctx, small, sizeof(small), &off), 1u);
    EXPECT_EQ(std::string(small, off), "\n18000:");
    EXPECT_EQ(Reads().size(), 1u);
}

// The core's kernel-log dump runs through slots 25 and 27.
TEST_F(Tq5Dump, KernelLogDumpOfAClockSlice) {
    EXPECT_EQ(tavsd_dump_to_log(&ctx, 0, TAVIX_LOG_CS), 0u);
    EXPECT_TRUE(LogHas(
        " chip0 macro5 cs_ds_id0 dump log, log_type[0]: \nChip0 Macro5 CS0 RegValue\n0000 0000 0002 "));
}

}  // namespace
}  // namespace serlane_tq5_test
