// DFX set functions through the set dispatcher, over recording fakes of the chip's lane operations
// or of a macro class's model slots.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "fake_chip_ops.h"
#include "fake_macro_model.h"
#include "tool_fixture.h"

namespace serlane_test {
namespace {

using Calls = std::vector<std::string>;

// Gives the set tests the fake lane operations and a helper that builds a key. No macro model is
// installed here; the tests that need a model slot create their own.
class DfxSetTest : public ToolTest {
  protected:
    // Copies the text into the fixture, so the key's pointer stays valid after the Dfx is
    // returned. There is a single buffer: a second call with text changes what an earlier Dfx
    // points at, so each set must run before the next one is built. strncpy fills the rest of the
    // buffer with zeros, so nothing of a longer earlier text remains.
    Dfx Set(u32 type, u32 start, u32 num, u32 value, const char *text = nullptr) {
        Dfx d(type, start, num, value);
        if (text != nullptr) {
            std::strncpy(field, text, sizeof(field) - 1);
            d.key.cmd_para.FieldName = field;
        }
        return d;
    }

    void SetUp() override {
        ToolTest::SetUp();
        ops_.emplace();  // after the chip's table is registered
    }
    // Removes the fake before the base takes down the chip table under it.
    void TearDown() override {
        ops_.reset();
        ToolTest::TearDown();
    }
    fake::ChipOps &ops() { return *ops_; }

    std::optional<fake::ChipOps> ops_;
    char field[64] = {};
};

// Only lane 1 is told to fail, yet lanes 2 and 3 report the same 0x33, because the status is kept
// from lane to lane. The call list shows that all four lanes were still written. The result is
// 0x33 with the dispatcher's step 6 below it.
TEST_F(DfxSetTest, TxSwingCarriesAFailureIntoEveryLaterLane) {
    ops().Fail("set_tx_swing", 1, 0x33);
    Dfx d = Set(SERDES_TX_SWING_SET, 0, 4, 15);

    EXPECT_EQ(d.Set(), 0x336u);
    EXPECT_EQ(
        d.Text(),
        "\nlane   0 set tx-swing ok\nlane   1 set tx-swing fail ret 0x33\nlane   2 set tx-swing fail ret 0x33"
        "\nlane   3 set tx-swing fail ret 0x33");
    EXPECT_EQ(ops().calls(), (Calls{"set_tx_swing(0,15)", "set_tx_swing(1,15)", "set_tx_swing(2,15)",
                                    "set_tx_swing(3,15)"}));
}

// Here the status starts afresh on each lane, so lanes 2 and 3 report ok. The set returns the
// status of the last lane, and the failure of lane 1 is left to the text.
TEST_F(DfxSetTest, TxFfeReportsEachLaneByItselfAndReturnsTheLastLanes) {
    ops().Fail("set_tx_fir", 1, 0x33);
    Dfx d = Set(SERDES_TX_FFE_SET, 0, 4, 0, "1,-2,40,3,-4");

    EXPECT_EQ(d.Set(), 0u);
    EXPECT_EQ(d.Text(),
              "\nlane 0 set tx-ffe ok\nlane 1 set tx-ffe fail ret 0x33\nlane 2 set tx-ffe ok\nlane 3 set "
              "tx-ffe ok");
    EXPECT_EQ(ops().calls()[3], "set_tx_fir(3,1,-2,40,3,-4)");
}

// Compares the built-in rows byte for byte. The tables are globals that the next test writes to,
// so this one relies on that test putting its row back.
TEST_F(DfxSetTest, PresetTablesHoldTheirRows) {
    const TAVIX_TX_FIR_PARA_S rows[8] = {
        {0, 0, 63, 0, 0, 0, 0},   {0, -2, 53, 8, 0, 0, 0}, {0, 0, 55, -8, 0, 0, 0}, {0, 0, 55, -8, 0, 0, 0},
        {0, -10, 53, 0, 0, 0, 0}, {0, 0, 63, 0, 0, 0, 0},  {0, 0, 63, 0, 0, 0, 0},  {0, 0, 63, 0, 0, 0, 0}};
    ASSERT_EQ(ARRAY_SIZE(default_tx_ffe), 8u);
    ASSERT_EQ(ARRAY_SIZE(amp_ctl), 8u);
    for (u32 i = 0; i < 8; ++i) {
        EXPECT_EQ(std::memcmp(&default_tx_ffe[i], &rows[i], sizeof(rows[i])), 0) << "row " << i;
        EXPECT_EQ(amp_ctl[i], 15u) << "row " << i;
    }
}

TEST_F(DfxSetTest, PresetAboveSevenRewritesItsRowForLaterPresets) {
    // Saved because the rewrite below changes globals that outlive the test.
    const TAVIX_TX_FIR_PARA_S saved_row = default_tx_ffe[2];
    const u32 saved_amp = amp_ctl[2];

    // Preset 10 rewrites row 2, eight below it, and is applied to lane 5 at once. The first five
    // numbers are the filter values and the sixth, 12, is the amplitude that goes to amp_ctl.
    Dfx rewrite = Set(SERDES_TX_PRESET, 5, 1, 10, "0,-4,50,6,0,12");
    EXPECT_EQ(rewrite.Set(), 0u);
    EXPECT_EQ(rewrite.Text(), "\nlane   5 set preset ok");
    // No text this time: preset 2 on another lane has to pick up the values written by preset 10.
    Dfx again = Set(SERDES_TX_PRESET, 6, 1, 2);
    EXPECT_EQ(again.Set(), 0u);

    EXPECT_EQ(ops().calls(), (Calls{"set_tx_fir(5,0,-4,50,6,0)", "set_tx_swing(5,12)",
                                    "set_tx_fir(6,0,-4,50,6,0)", "set_tx_swing(6,12)"}));
    EXPECT_EQ(default_tx_ffe[2].reg_ref_lvl, 0u);
    default_tx_ffe[2] = saved_row;
    amp_ctl[2] = saved_amp;
}

// The numbers follow C notation, so 0x10 is 16 and 010 is 8. The first entry that is not a number
// ends the reading, and the 9 after the x is not picked up.
TEST(DfxNumberList, ReadsNumbersUntilTheFirstThatIsNot) {
    struct {
        const char *text;
        std::vector<s32> nums;
    } cases[] = {
        {"1,2,3", {1, 2, 3, 0}},
        {"1, 2", {1, 0, 0, 0}},  // a blank is not a number: everything from
                                 // it reads 0
        {"0x10,-3,010", {16, -3, 8, 0}},
        {"", {0, 0, 0, 0}},
        {"7,x,9", {7, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        // Filled with -1, so the zeros expected after the last number show that the function
        // writes the whole array.
        s32 nums[4] = {-1, -1, -1, -1};
        chip_serdes_dfx_str_to_nums(c.text, nums, 4);
        EXPECT_EQ(std::vector<s32>(nums, nums + 4), c.nums) << c.text;
    }
}

// Each group names the first byte and the number of bytes that its letter may fill; type 0 stands
// for all 25. The numbers are counted from the start of the list, so for B bytes 4, 5 and 6 become
// 1, 2 and 3. The list holds 26 numbers, one more than the largest group takes.
TEST(DfxCtle, EachGroupLetterFillsOnlyItsFields) {
    struct {
        u32 type;
        u32 first;
        u32 count;
    } groups[] = {{0, 0, 25},   {'G', 0, 4},  {'B', 4, 3}, {'Z', 7, 3},
                  {'S', 10, 3}, {'C', 13, 3}, {'R', 16, 3}};
    const char *text = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26";
    for (const auto &g : groups) {
        TAVIX_SERDES_CTLE_FIELD_S ctle;
        std::memset(&ctle, 0xEE, sizeof(ctle));
        chip_serdes_dfx_modify_ctle(text, g.type, &ctle);
        const u8 *b = reinterpret_cast<const u8 *>(&ctle);
        // Runs over the whole struct, so a write outside the group, past the 25 fields included,
        // would show as a lost 0xEE.
        for (u32 i = 0; i < sizeof(ctle); ++i) {
            bool in = i >= g.first && i < g.first + g.count;
            EXPECT_EQ(b[i], in ? i - g.first + 1 : 0xEE) << "group " << g.type << " field " << i;
        }
    }
}

// The set reads a lane, changes the group and writes everything back before it moves to the next
// lane. With B and 1,2,3 only the fifth to seventh values change; the other 5s are what the lane
// held.
TEST_F(DfxSetTest, CtleGroupChangesOnlyItsFieldsOfTheLanesCurrentValues) {
    for (u32 lane : {2u, 3u}) {
        std::memset(&ops().lane(lane).ctle, 5, sizeof(TAVIX_SERDES_CTLE_FIELD_S));
    }
    Dfx d = Set(SERDES_RX_CTLE_SET, 2, 2, 'B', "1,2,3");

    EXPECT_EQ(d.Set(), 0u);
    EXPECT_EQ(d.Text(), "\nlane        2 set rx-ctle ok\nlane        3 set rx-ctle ok");
    const std::string lane2 = "set_rx_para(2,5,5,5,5,1,2,3,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5)";
    EXPECT_EQ(ops().calls(), (Calls{"get_rx_para(2)", lane2, "get_rx_para(3)",
                                    "set_rx_para(3,5,5,5,5,1,2,3,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5)"}));
}

// The letter X, 88 in the log, matches no group. The set neither stops nor fails: the lane is
// written with the values just read from it.
TEST_F(DfxSetTest, UnknownCtleGroupWritesTheCurrentValuesBack) {
    std::memset(&ops().lane(2).ctle, 5, sizeof(TAVIX_SERDES_CTLE_FIELD_S));
    Dfx d = Set(SERDES_RX_CTLE_SET, 2, 1, 'X', "1,2,3");

    EXPECT_EQ(d.Set(), 0u);
    EXPECT_EQ(hk::log_text(), "illegal ctle para type(88) \n");
    EXPECT_EQ(ops().calls()[1], "set_rx_para(2,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5)");
}

// Taps that the list does not reach are written as 0, not left as the lane had them.
TEST_F(DfxSetTest, DfeTapsComeFromTheList) {
    Dfx d = Set(SERDES_RX_DFE_SET, 0, 1, 0, "-1,2");
    EXPECT_EQ(d.Set(), 0u);
    EXPECT_EQ(ops().calls(), (Calls{"set_rx_tap(0,-1,2,..,0)"}));
    EXPECT_EQ(d.Text(), "\nlane   0 set rx-dfe ok");
}

// For both sides each lane gets two calls, side 0 and then side 1, and a single line of text.
TEST_F(DfxSetTest, PolarityOfBothSidesAndOfAnUnnamedDirection) {
    Dfx both = Set(SERDES_PN_SET, 8, 2, 1);
    both.key.cmd_para.direction = SERDES_DIRECTION_TX_RX;
    EXPECT_EQ(both.Set(), 0u);
    EXPECT_EQ(both.Text(), "\nserdes 8 dir[TXRX] pn set 1 ok\nserdes 9 dir[TXRX] pn set 1 ok");
    EXPECT_EQ(ops().calls(), (Calls{"set_pn_change(8,0,1)", "set_pn_change(8,1,1)", "set_pn_change(9,0,1)",
                                    "set_pn_change(9,1,1)"}));

    ops().Fail("set_pn_change", 8, 3);
    Dfx odd = Set(SERDES_PN_SET, 8, 1, 0);
    odd.key.cmd_para.direction = 7;
    // Direction 7 is not refused beforehand: the 3 set on the fake comes back, so the lane
    // operation was called, and only the text calls the direction unknown.
    EXPECT_EQ(odd.Set(), 0x36u);
    EXPECT_EQ(odd.Text(), "\nlane 8 dir[unknown] pn set 0 fail ret 0x3");
}

// Type 9 is the user-defined pattern. On the receive side the list is ignored; on the transmit
// side the type is set first and the pattern is loaded after it.
TEST_F(DfxSetTest, UserDefinedPrbsLoadsItsPatternOnTheTransmitSideOnly) {
    Dfx rx = Set(SERDES_PRBS_SET, 4, 1, 9, "1,2,3,4,5,6");
    rx.key.cmd_para.direction = SERDES_DIRECTION_RX;
    EXPECT_EQ(rx.Set(), 0u);
    EXPECT_EQ(ops().calls(), (Calls{"set_rx_prbs(4,9)"}));

    ops().ClearCalls();
    // The direction is left as the constructor set it, which the calls below show to be the
    // transmit side.
    Dfx tx = Set(SERDES_PRBS_SET, 4, 1, 9, "1,2,3,4,5,6");
    EXPECT_EQ(tx.Set(), 0u);
    EXPECT_EQ(tx.Text(), "\nserdes 4 prbs_set ok");
    EXPECT_EQ(ops().calls(), (Calls{"set_tx_prbs(4,9)", "set_prbs_data(4,1,2,3,4,5,0)"}));
}

// Text is an address when it is a number followed by at most one blank; two blanks, a comma or no
// digits make it a name. A minus sign is accepted and wraps, so -1 gives 0xFFFFFFFF.
TEST(DfxRegText, AddressOrName) {
    struct {
        const char *text;
        TAVIX_STR2NUM_TYPE_E type;
        u32 addr;
    } cases[] = {
        {"0x1f", TAVIX_STR2NUM_TYPE_REG_ADDR, 0x1f},     {"0x1f ", TAVIX_STR2NUM_TYPE_REG_ADDR, 0x1f},
        {"0x1f  ", TAVIX_STR2NUM_TYPE_REG_NAME, 7},      {"31", TAVIX_STR2NUM_TYPE_REG_ADDR, 31},
        {"-1", TAVIX_STR2NUM_TYPE_REG_ADDR, 0xFFFFFFFF}, {"", TAVIX_STR2NUM_TYPE_REG_NAME, 7},
        {" ", TAVIX_STR2NUM_TYPE_REG_NAME, 7},           {"TQ7_SIGDETLOSf", TAVIX_STR2NUM_TYPE_REG_NAME, 7},
        {"0x1f,2", TAVIX_STR2NUM_TYPE_REG_NAME, 7},
    };
    for (const auto &c : cases) {
        // The 7 must survive when the text is a name, and the type starts as an address, so a name
        // has to be written into it.
        u32 addr = 7;
        TAVIX_STR2NUM_TYPE_E type = TAVIX_STR2NUM_TYPE_REG_ADDR;
        EXPECT_EQ(tavsd_regaddr_str_to_num(c.text, &addr, &type), 0u);
        EXPECT_EQ(type, c.type) << '"' << c.text << '"';
        EXPECT_EQ(addr, c.addr) << '"' << c.text << '"';
    }
    u32 addr = 0;
    TAVIX_STR2NUM_TYPE_E type;
    EXPECT_EQ(tavsd_regaddr_str_to_num("1", nullptr, &type), 1u);
    EXPECT_EQ(tavsd_regaddr_str_to_num("1", &addr, nullptr), 1u);
}

TEST_F(DfxSetTest, RegisterWriteByAddressOrByName) {
    ops().lane(20).reg_value = 0;
    Dfx addr = Set(SERDES_REG_WRITE, 20, 1, 0xAB, "0x1f ");
    EXPECT_EQ(addr.Set(), 0u);
    EXPECT_EQ(addr.Text(), "\nRegWriteOk! reg 0x1f value: 0xab");

    // The second blank turns the address into a name, which reaches the write by name with its
    // blanks intact.
    Dfx name = Set(SERDES_REG_WRITE, 20, 1, 0xAB, "0x1f  ");
    EXPECT_EQ(name.Set(), 0u);
    EXPECT_EQ(name.Text(), "\nCHIP0 MACRO0 DS0 0x1f   set to 0xab(171)  ");
    EXPECT_EQ(ops().calls(), (Calls{"write_reg_by_addr(20,0x1f,0xab)", "name_write(0,0,0,0x1f  ,171)"}));

    ops().Fail("write_reg_by_addr", 20, 0x52);
    Dfx fail = Set(SERDES_REG_WRITE, 20, 1, 1, "31");
    // The write's own status is wrapped once, by the dispatcher: 0x52 becomes 0x526.
    EXPECT_EQ(fail.Set(), 0x526u);
    EXPECT_EQ(fail.Text(), "\n write fail ret 0x52");
}

// A global, because a model slot is a plain function pointer and its fake cannot carry state of
// its own.
u32 g_cdr_word;
u32 FakeSetCdr(const CHIP_SERDES_INFO_ALL_S *, u32 ds_id, const TAVIX_SERDES_CDR_S cdr) {
    std::memcpy(&g_cdr_word, &cdr, sizeof(g_cdr_word));
    return ds_id == 1 ? 5 : 0;
}

TEST_F(DfxSetTest, CdrGoesToTheModelSlotAsOneWord) {
    // A local model, so it has to stay in scope until the set has run.
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.table().tavsd_set_cdr_cfg = FakeSetCdr;
    // The fourth number does not fit in 8 bits: 0x104 keeps 0x04 and ends up as the top byte of
    // the word.
    Dfx d = Set(SERDES_CDR_CFG_SET, 0, 2, 0, "1,2,3,0x104");

    EXPECT_EQ(d.Set(), 0x56u);
    EXPECT_EQ(g_cdr_word, 0x04030201u);  // cphsofst in the low byte, each cut to 8 bits
    EXPECT_EQ(d.Text(), "\nlane        0 set cdr-cfg ok\nlane        1 set cdr-cfg fail ret 0x5");
}

// Being unsupported is told per lane in the text and does not count as a failure, so both lanes
// are visited and the set answers 0.
TEST_F(DfxSetTest, TerminationOnA16GLaneIsNotSupported) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ5BP_V200);
    Dfx d = Set(SERDES_RXTERMFLOATING_SET, 28, 2, 1);
    EXPECT_EQ(d.Set(), 0u);
    EXPECT_EQ(d.Text(),
              "\nserdes 28 not support set rxterm floating \nserdes 29 not support set rxterm floating ");
}

TEST_F(DfxSetTest, CoarseTuneOnA30GLaneHasNoSlot) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    // The low byte, 4, picks the coarse tune and the 100 sits above it, which makes the value
    // 0x6404.
    Dfx d = Set(SERDES_ADAPT_SET, 0, 1, 4 | (100 << 8));

    // The model has no function in this slot, so 0xE comes back and is wrapped to 0xE6. The text
    // names macro 3, to which lane 0 belongs.
    EXPECT_EQ(d.Set(), 0xE6u);
    EXPECT_EQ(d.Text(), "\nmacro3 ds0 adapt coarse tune fail");
    EXPECT_TRUE(LogHas("Serdes call null function tavix_cfg_func->tavsd_ctle_coarse_tune! \r\n"))
        << hk::log_text();

    // An unnamed subcommand gives 2, wrapped to 0x26, and thus differs from a known one without a
    // slot.
    Dfx unknown = Set(SERDES_ADAPT_SET, 0, 1, 7);
    EXPECT_EQ(unknown.Set(), 0x26u);
    EXPECT_EQ(unknown.Text(), "\nmacro3 ds0 unknow adapt subcmd fail");
}

// A set whose reply outgrows the sink stops at the lane whose line does not fit: that lane is set, no
// later lane is, and the set fails with the print status under the dispatcher's step.
TEST_F(DfxSetTest, ASetStopsAtTheFirstLaneLineThatDoesNotFit) {
    Dfx d = Set(SERDES_TX_SWING_SET, 0, 4, 15);
    d.sink.str_len = 25 + 10;  // one "\nlane   0 set tx-swing ok" and ten bytes

    EXPECT_EQ(d.Set(), (TAVIX_ERR_PRINT << 4) | 6);
    EXPECT_EQ(d.Text(), "\nlane   0 set tx-swing ok");
    // Lane 1 appears here but not in the text, since a lane is set before its line is printed; a
    // caller cannot tell from the text alone which lanes were changed.
    EXPECT_EQ(ops().calls(), (Calls{"set_tx_swing(0,15)", "set_tx_swing(1,15)"}));
}

}  // namespace
}  // namespace serlane_test
