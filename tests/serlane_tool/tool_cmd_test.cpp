// Tool commands end to end through the device: the texts they reply with, over recording fakes of
// the lane operations and the macro models.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "fake_chip_ops.h"
#include "fake_macro_model.h"
#include "tool_fixture.h"

namespace serlane_test {
namespace {

using Calls = std::vector<std::string>;
using tool::Cmd;
using tool::Reply;

// The fakes go in after the base fixture's set-up and come out before its tear-down, so both of
// those run against the chip's own table. The optional makes that possible: a plain member would
// touch the table at construction, ahead of SetUp().
class ToolCmdTest : public ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        ops_.emplace();
    }
    void TearDown() override {
        ops_.reset();
        ToolTest::TearDown();
    }
    fake::ChipOps &ops() { return *ops_; }

    std::optional<fake::ChipOps> ops_;
};

// A built-in MCU image of the 30G class, as the model hands it out.
constexpr u32 kImageLen = 32768;
// File scope, because UpgradeFw is a plain function and has no fixture to take the buffer from.
u8 g_image[kImageLen];

// Hands out the buffer itself and not a copy, so bytes the command writes show up in g_image for
// ImageIs() to check.
u32 UpgradeFw(const CHIP_SERDES_INFO_ALL_S *, u32, u8 **buff, u32 *buff_len) {
    *buff = g_image;
    *buff_len = kImageLen;
    return 0;
}

// Marks the built-in image with 0xAA and the tool's new one with 0x55, so any byte of g_image
// tells which of the two it came from.
class FwUpgradeTest : public ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        model.table().tavsd_upgrade_fw = UpgradeFw;
        std::memset(g_image, 0xAA, sizeof(g_image));
        // Mapped 4096 bytes longer than the built-in image, so a request one byte too long is
        // still readable and its refusal must come from the length.
        image = proc.map(kImageLen + 4096);
        std::vector<u8> fresh(kImageLen + 4096, 0x55);
        proc.poke(image, fresh.data(), fresh.size());
    }

    Cmd Upgrade(u32 len) {
        Cmd c;
        c.rw = tool::kWrite;
        c.macro_id = 1;
        c.fw_len = len;
        c.fw_type = 2;
        c.fw_buff = image;
        return c;
    }

    // Checks the half-open range from..to, so adjoining checks can share a bound: 0 to 25000, then
    // 25000 to the end.
    bool ImageIs(u8 v, u32 from = 0, u32 to = kImageLen) {
        for (u32 i = from; i < to; ++i) {
            if (g_image[i] != v) {
                return false;
            }
        }
        return true;
    }

    fake::MacroModel model{TAVIX_SERDES_MODEL_TQ7BP_V200};
    std::uint64_t image = 0;
};

TEST_F(FwUpgradeTest, WholeImageIsTakenIn) {
    // 25000 bytes are two full blocks of 10240 and a last one of 4520, so a partial block is
    // covered. The 7768 bytes behind them must keep the old pattern.
    Reply r = client.call(tool::kFw, Upgrade(25000));
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "chip0,macro1 upgrade firmware successfully, please reinit the macro to take effect\n");
    EXPECT_TRUE(ImageIs(0x55, 0, 25000));
    EXPECT_TRUE(ImageIs(0xAA, 25000));
}

TEST_F(FwUpgradeTest, FailedCopyLeavesTheOldImage) {
    // The first block, bytes 0 to 10239, can be read before the fault is met. That g_image is
    // still all 0xAA afterwards shows that no block goes into the built-in image until the copy
    // has succeeded. The failure is told in the text, with the ioctl still returning 0.
    proc.fault_at(image + 20000);  // in the second 10240-byte block
    Reply r = client.call(tool::kFw, Upgrade(kImageLen));
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "chip0,macro1 upgrade firmware FAILED\n");
    EXPECT_TRUE(ImageIs(0xAA));
}

TEST_F(FwUpgradeTest, ImageLargerThanTheBuiltInOneIsRefused) {
    Reply r = client.call(tool::kFw, Upgrade(kImageLen + 1));
    EXPECT_EQ(r.text, "chip0,macro1 upgrade firmware FAILED\n");
    EXPECT_TRUE(ImageIs(0xAA));
}

// Texts started at the last offset the tool may give stay inside the reply buffer; the lines that
// do not fit are not written and the tool gets no text.
TEST_F(FwUpgradeTest, RepliesStartedAtTheLastOffsetStayInTheReplyBuffer) {
    Cmd fw = Upgrade(16);
    Cmd adapt;
    adapt.cmd_type = 9;
    Cmd maininfo;
    maininfo.val0 = 4;
    tool::Client big(proc, tool::kReplyBuffLen + 16);  // holds offset 163816 and 24 bytes more
    ASSERT_GE(big.open(), 0);
    for (auto [iotype, c] :
         {std::pair<unsigned, Cmd>{tool::kFw, fw}, {tool::kAdapt, adapt}, {tool::kMainInfo, maininfo}}) {
        c.cur_field_id = 163816;
        // The pattern below is anchored at both ends, so lines left from the previous round would
        // break the match.
        hk::clear_log();
        Reply r = big.call(iotype, c);
        EXPECT_EQ(r.ret, 1) << iotype;
        EXPECT_TRUE(LogMatches("^[0-9]+ copy_to_user fail\n$")) << hk::log_text();
    }
    // The firmware was taken in although its reply could not be delivered: a failed call does not
    // mean that nothing was done.
    EXPECT_TRUE(ImageIs(0x55, 0, 16));
}

TEST_F(ToolCmdTest, InvalidSubCommandsOfAdaptAndMainInfoAnswerInText) {
    Cmd adapt;
    adapt.cmd_type = 7;
    EXPECT_EQ(client.call(tool::kAdapt, adapt).text, "Invalid adapt subcmd\n");
    Cmd maininfo;
    maininfo.val0 = 4;
    EXPECT_EQ(client.call(tool::kMainInfo, maininfo).text, "Invalid maininfo subcmd\n");
    // An empty log shows that these refusals go to the tool as text and leave no kernel message.
    EXPECT_EQ(hk::log_text(), "");
}

// Macro 4 starts at lane 28, so lane 30 prints as (4,2). The pair in pn(0,1) is GetPn echoing the
// direction it was asked for, and power(0,1) comes from the fixed answers of the two power fakes.
TEST_F(ToolCmdTest, MainInfoAppendsAtTheToolsOffsetAndReportsItsStatus) {
    Cmd c;
    c.start_sds_id = 30;
    c.sds_num = 1;
    c.cur_field_id = 100;  // lane 30 is lane 2 of macro 4: the load-time sync saved it as PCIe
    Reply r = client.call(tool::kMainInfo, c);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(r.str_len, 10240u);
    EXPECT_EQ(r.text,
              "\n chip0 sds30(4,2) alos 0 pll0 pn(0,1) power(0,1) plan_id(cs:0,ds:0) (refclk0:0 khz) rate(0 "
              "khz) usemode(pcie)");
    EXPECT_EQ(r.result_offset, 100 + r.text.size());

    // The lane function's status 4 appears in the text, while the reply's value carries a
    // different code, 0x26.
    ops().Fail("get_alos_status", 30, 4);
    r = client.call(tool::kMainInfo, c);
    EXPECT_EQ(r.value, 0x26u);
    EXPECT_EQ(r.text, "\n chip0 sds30 get main info fail ret 0x4 ");
}

// The switch works on bit 8 of each use mode: 1, 4, 0 and 10 become 9, 12, 8 and 10, so a lane
// that already has the bit keeps it.
TEST_F(ToolCmdTest, SscSwitchSetsTheBitOfEveryLaneRecordAndReinits) {
    g_tavix_serdes_init_value[0][28].use_mode = TAVIX_USE_MODE_PCIE;
    g_tavix_serdes_init_value[0][29].use_mode = TAVIX_USE_MODE_SAS;
    g_tavix_serdes_init_value[0][30].use_mode = TAVIX_USE_MODE_NORMAL;
    g_tavix_serdes_init_value[0][31].use_mode = (TAVIX_USE_MODE_E)(TAVIX_USE_MODE_SATA | TAVIX_USE_MODE_SSC);
    Cmd c;
    c.macro_id = 4;
    c.init_param = 1;
    Reply r = client.call(tool::kSsc, c);
    EXPECT_EQ(r.text, "macro 4 enable ssc function ok\n");
    EXPECT_EQ(ops().reinit_use_modes, (std::vector<u32>{9, 12, 8, 10}));
    EXPECT_EQ(g_tavix_serdes_init_value[0][28].use_mode, TAVIX_USE_MODE_PCIE);  // the product values stay

    // Disabling starts again from the product values and clears the bit, so lane 31 goes from 10
    // to 2. The modes can be checked despite the scripted failure because the fake notes them
    // before it returns its status.
    c.init_param = 0;
    ops().Fail("macro_reinit", 4, 0x31);
    r = client.call(tool::kSsc, c);
    EXPECT_EQ(r.text, "macro 4 disable ssc function failed\n");
    EXPECT_EQ(ops().reinit_use_modes, (std::vector<u32>{1, 4, 0, 2}));
}

// The parameter text reaches the slot unparsed, comma included, and the macro number stands where
// lane functions log their lane.
TEST_F(ToolCmdTest, SscPpmTakesTheTextAndAnUnknownMacroFails) {
    Cmd c;
    c.macro_id = 6;
    c.init_param = 2;
    c.field_name = "3000,1";
    EXPECT_EQ(client.call(tool::kSsc, c).text, "macro 6 set ssc function ok\n");
    EXPECT_EQ(ops().calls().back(), "set_ssc_ppm(6,3000,1)");

    c.macro_id = 11;
    ops().Fail("set_ssc_ppm", 11, 2);
    EXPECT_EQ(client.call(tool::kSsc, c).text,
              "macro 11 set ssc function failedmacro 11 set ssc function failed\n");
}

// An unknown macro's failure line that does not fit ends the command before anything is switched.
TEST_F(ToolCmdTest, SscWhoseFailureLineDoesNotFitSwitchesNothing) {
    Cmd c;
    c.macro_id = 11;
    c.init_param = 2;
    c.field_name = "3000,1";
    // Leaves 10 bytes below the 2048 limit for a message of 32 characters.
    c.cur_field_id = 2048 - 10;
    Reply r = client.call(tool::kSsc, c);
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(r.status, static_cast<std::int32_t>(TAVIX_ERR_PRINT));
    EXPECT_EQ(r.text, "");
    // The empty call list is the point here: neither set_ssc_ppm nor a re-init was reached.
    EXPECT_EQ(ops().calls(), Calls{});
}

// A val0 of 3 arrives at the lane function as version 1, so the field is translated and not passed
// straight on. Comparing the whole call list also shows that nothing else was called.
TEST_F(ToolCmdTest, LaneReinitTakesTheCalibrationVersionFromVal0) {
    Cmd c;
    c.start_sds_id = 5;
    c.cmd_type = 1;
    c.val0 = 3;
    EXPECT_EQ(client.call(tool::kReset, c).text, "lane[5] undo_reset success\n");
    EXPECT_EQ(ops().calls(), (Calls{"lane_reinit(5,1)"}));
    c.cmd_type = 4;
    Reply r = client.call(tool::kReset, c);
    EXPECT_EQ(r.ret, 1);
    EXPECT_TRUE(LogMatches("[0-9]+ unknown command\\[4\\]\n")) << hk::log_text();
}

TEST_F(ToolCmdTest, LoopbackNamesAndRefusals) {
    Cmd c;
    c.start_sds_id = 2;
    c.val0 = 6;
    EXPECT_EQ(client.call(tool::kLoop, c).ret, 1);  // refused even for a read
    EXPECT_TRUE(LogMatches("^[0-9]+ copy_to_user fail\n$")) << hk::log_text();

    c.val0 = 2;
    c.rw = tool::kWrite;
    EXPECT_EQ(client.call(tool::kLoop, c).text, "lane[2] set loop par_rx2tx success\n");
    c.rw = 0;
    // The fake hands this word over as it is, and the command must answer with a name for it and
    // not index past its list.
    ops().lane(2).loopback = 7;  // beyond the named types
    EXPECT_EQ(client.call(tool::kLoop, c).text, "lane[2] loop status is: unknown  \n");
    // The name is still printed next to FAILED, because the fake writes the type before it returns
    // the scripted status.
    ops().Fail("get_loopback", 2, 1);
    ops().lane(2).loopback = 4;
    EXPECT_EQ(client.call(tool::kLoop, c).text, "lane[2] loop status is: ser_rx2tx FAILED\n");
}

// A handler's line that does not fit in its text limit fails the call with the print status and no
// text; what the command did stays done.
TEST_F(ToolCmdTest, ALineBeyondTheTextLimitFailsTheCall) {
    Cmd c;
    c.start_sds_id = 2;
    c.val0 = 2;
    c.rw = tool::kWrite;
    c.cur_field_id = 2048 - 35;  // one byte short of "lane[2] set loop par_rx2tx success\n"
    Reply r = client.call(tool::kLoop, c);
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(r.status, static_cast<std::int32_t>(TAVIX_ERR_PRINT));
    EXPECT_EQ(r.text, "");
    // The call is logged although the reply failed: the lane was switched before the line was
    // formatted.
    EXPECT_EQ(ops().calls(), (Calls{"set_loopback(2,2)"}));
    // One byte more is enough: the line has 35 characters and its terminating zero makes 36.
    c.cur_field_id = 2048 - 36;
    r = client.call(tool::kLoop, c);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "lane[2] set loop par_rx2tx success\n");
}

TEST_F(ToolCmdTest, PrbsStatusAndAlosLines) {
    Cmd c;
    c.start_sds_id = 7;
    ops().lane(7).rx_prbs = 1;
    // 12 has no name in the command's list, while the 1 above prints as prbs7, so one line covers
    // both cases.
    ops().lane(7).tx_prbs = 12;
    Reply r = client.call(tool::kPrbs, c);
    EXPECT_EQ(r.text, "lane[7] rx-prbs status prbs7, tx-prbs status unknown,  \n");
    EXPECT_EQ(r.str_len, 10240u);

    ops().lane(7).alos = 1;
    EXPECT_EQ(client.call(tool::kAlos, c).text, "lane[7] alos status[1] \n");
    // The fake still delivers the alos value of 1, but on failure the line leaves it out.
    ops().Fail("get_alos_status", 7, 3);
    EXPECT_EQ(client.call(tool::kAlos, c).text, "get lane[7] alos status failed\n");
}

TEST_F(ToolCmdTest, TxAndRxConfigSelectors) {
    Cmd c;
    c.start_sds_id = 1;
    c.sds_num = 1;
    c.rw = tool::kWrite;
    c.cmd_type = 1;
    c.val0 = 20;
    EXPECT_EQ(client.call(tool::kTxCfg, c).text, "\nlane   1 set tx-swing ok");
    c.cmd_type = 2;
    c.rw = 0;  // no termination read
    // Drops what the write above may have logged, since the pattern below must match the entire
    // log.
    hk::clear_log();
    Reply r = client.call(tool::kRxCfg, c);
    EXPECT_EQ(r.ret, 1);
    EXPECT_TRUE(LogMatches("^[0-9]+ unknown command\\[2\\]\n[0-9]+ copy_to_user fail\n$")) << hk::log_text();
}

// The fields are overlaid on two little-endian words. 0x04030201 gives the bytes 1, 2, 3, 4 for
// the first four parameters; 0x08071234 gives the 16-bit ref_vol 0x1234, then 7 and 8.
TEST_F(ToolCmdTest, VoltageTakesTheAdcParametersFromBytes92To99) {
    Cmd c;
    c.start_sds_id = 40;
    c.chnl_sel = 0x04030201;
    c.tap1_type = 0x08071234;
    ops().lane(40).adc_mv = 900;
    EXPECT_EQ(
        client.call(tool::kVoltage, c).text,
        " adc_type = 0x1\n adc_freq = 0x2\n use_vbg_as_ref = 0x3\n decm_factor = 0x4\n ref_vol = 0x1234\n "
        "avg_time = 0x7\n return_type = 0x8\n[chip0 sds40] cs_adc voltage value: 900 mV\n");
}

// Unlike main info, which appends at the tool's offset, this command builds its text from the
// start on each call. Both calls therefore end at the same offset, and the second delivers the
// text without its first 10 characters.
TEST_F(ToolCmdTest, QueryTextStartsAtZeroAndOnlyTheNewPartIsCopied) {
    Reply whole = client.call(tool::kFreqPlan, Cmd{});
    Cmd c;
    c.cur_field_id = 10;
    Reply part = client.call(tool::kFreqPlan, c);
    EXPECT_EQ(part.result_offset, whole.result_offset);
    EXPECT_EQ(part.text, whole.text.substr(10));
}

TEST_F(ToolCmdTest, LongDumpArrivesWholeInPiecesFromTheToolsOffset) {
    ops().lane(9).cfg_text_len = 30000;
    std::string expected = "\nphy_sds_id 9--------<ds9>";
    // The same running alphabet as the fake's, so a piece that is lost, repeated or shifted by
    // other than a multiple of 26 shows up in the comparison.
    for (u32 i = 0; i < 30000; ++i) {
        expected += static_cast<char>('a' + i % 26);
    }
    Cmd c;
    c.start_sds_id = 9;
    c.cmd_type = 5;  // lane configuration
    Reply whole = client.call(tool::kDump, c);
    EXPECT_EQ(whole.ret, 0);
    EXPECT_EQ(whole.str_len, 0x28000u);
    EXPECT_EQ(whole.result_offset, expected.size());
    EXPECT_EQ(whole.text, expected);

    // The whole text is 30026 characters: 21 of heading, 5 of tag and 30000 of filler. From offset
    // 10000 the tool gets the remaining 20026.
    c.cur_field_id = 10000;  // the rest crosses two piece boundaries of the copy
    Reply rest = client.call(tool::kDump, c);
    EXPECT_EQ(rest.text, expected.substr(10000));
}

// Uses the base fixture without ChipOps, so the command goes through the chip's own lane functions
// down to the simulated macro.
TEST_F(ToolTest, RegisterWriteByAddressReachesTheMacroRegister) {
    Cmd c;
    c.rw = tool::kWrite;
    c.start_sds_id = 4;  // macro 2
    c.sds_num = 1;
    c.val0 = 0x5a5a;
    c.field_name = "0x20 ";
    Reply r = client.call(tool::kReg, c);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "\nRegWriteOk! reg 0x20 value: 0x5a5a");
    // Looks at the simulated register directly, at 0x40 for address 0x20, so the write is proved
    // without relying on the tool's read path, which the second call then checks.
    EXPECT_EQ(soc.serdes(0, 2).peek(2 * 0x20), 0x5a5au);  // byte offset twice the address

    c.rw = 0;
    r = client.call(tool::kReg, c);
    EXPECT_EQ(r.text, "\nchip0 macro2 reg_addr 0x20 value: 0x5a5a");
}

}  // namespace
}  // namespace serlane_test
