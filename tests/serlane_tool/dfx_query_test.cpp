// DFX query reports through the query dispatcher, over recording fakes of the chip's lane
// operations and of the macro classes' model slots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "fake_chip_ops.h"
#include "fake_macro_model.h"
#include "tavsd_save.h"
#include "tool_fixture.h"

namespace serlane_test {
namespace {

using Calls = std::vector<std::string>;

// Runs reports against fakes at two levels: ops_ replaces the chip's lane operations, while g16
// and g30 expose the model slots of the two macro classes. Lane 28 belongs to a 16G macro and
// lanes 0 to 3 to 30G ones, so the lane a test picks decides which model's slots are used.
class DfxQueryTest : public ToolTest {
  protected:
    // The base set-up has to run first, since the fake is laid over the chip table that it
    // registers.
    void SetUp() override {
        ToolTest::SetUp();
        ops_.emplace();
    }
    // Undoes SetUp in reverse, so the fake is gone before the base takes down what lies under it.
    void TearDown() override {
        ops_.reset();
        ToolTest::TearDown();
    }
    fake::ChipOps &ops() { return *ops_; }

    // Optional, so that the fake lives from SetUp to TearDown and not as long as the fixture
    // object, and so that a test can replace it halfway.
    std::optional<fake::ChipOps> ops_;
    // The models are plain members: they exist before SetUp runs and are destroyed after TearDown.
    fake::MacroModel g16{TAVIX_SERDES_MODEL_TQ5BP_V200};
    fake::MacroModel g30{TAVIX_SERDES_MODEL_TQ7BP_V200};
};

// Fails without touching the output, so the report has nothing but the status to show.
u32 CdrFails(const CHIP_SERDES_INFO_ALL_S *, u32, TAVIX_SERDES_CDR_S *) {
    return 5;
}
// The four values differ, so two fields swapped in the report would change the text.
u32 CdrReads(const CHIP_SERDES_INFO_ALL_S *, u32, TAVIX_SERDES_CDR_S *cdr) {
    *cdr = {1, 2, 3, 4};
    return 0;
}

// A failed read is told in the text alone: the model's 5 is printed and the query still answers 0.
// The slot is looked up on each query, so the second assignment takes effect without a new model.
TEST_F(DfxQueryTest, CdrReportShowsTheReadOrOnlyItsFailure) {
    g30.table().tavsd_get_cdr_cfg = CdrFails;
    Dfx fail(SERDES_GET_CDR_CFG, 1, 1);
    EXPECT_EQ(fail.Query(), 0u);
    EXPECT_EQ(fail.Text(), "get serdes cdr_cfg fail, ret= 0x5\n");

    g30.table().tavsd_get_cdr_cfg = CdrReads;
    Dfx ok(SERDES_GET_CDR_CFG, 1, 1);
    EXPECT_EQ(ok.Query(), 0u);
    EXPECT_EQ(ok.Text(), "[chip0 sds1] cdr cfg:\n cphsofst=1\n ephsofst=2\n phsgn   =3\n freqgn_cdrmode=4\n");
}

u32 RxImpedance(const CHIP_SERDES_INFO_ALL_S *, u32, TAVIX_SERDES_RX_IMPEDANCE_S *impd) {
    *impd = {1, 0x2c, 0};
    return 0;
}

// The receive side prints its two values, then the transmit side finds no slot, prints zeros and
// ends with 0xe, the status of a missing function. Query still answers 0.
TEST_F(DfxQueryTest, ImpedanceOfBothSidesThenTheFailureOfTheMissingSlot) {
    g30.table().tavsd_get_rx_impedance = RxImpedance;
    g30.table().tavsd_get_tx_impedance = nullptr;  // no TX slot, whatever the 30G model registered
    Dfx both(SERDES_GET_IMPEDANCE, 0, 1);
    both.key.cmd_para.direction = SERDES_DIRECTION_TX_RX;
    EXPECT_EQ(both.Query(), 0u);
    EXPECT_EQ(both.Text(),
              "[chip0 sds0] rxtermcal: 0x2c\n rxtermcaldir: 0x1\n[chip0 sds0] ncaldn: 0x0\n ncalup: 0x0\n "
              "txphsval: "
              "0x0\nget serdes impedance fail, ret= 0xe\n");

    Dfx none(SERDES_GET_IMPEDANCE, 0, 1);
    // Direction 3 names neither side, and the report then stays empty without failing.
    none.key.cmd_para.direction = 3;
    EXPECT_EQ(none.Query(), 0u);
    EXPECT_EQ(none.Text(), "");
}

TEST_F(DfxQueryTest, DfeLayoutFollowsTheMacroClass) {
    for (u32 lane : {0u, 28u}) {
        // Each tap holds its index plus one, so the printed numbers tell which array elements the
        // layout took.
        for (s32 i = 0; i < 20; ++i) {
            ops().lane(lane).taps.tap_value[i] = i + 1;
        }
    }
    // The 30G layout prints ten fixed values, 1 to 10, and then six floating ones, 11 to 16.
    Dfx tq7(SERDES_GET_RX_DFE, 0, 1);
    EXPECT_EQ(tq7.Query(), 0u);
    EXPECT_EQ(tq7.Text(),
              "\nDFE Fix   Tap1 cen edg Tape2~9: 1 2 3 4 5 6 7 8 9 10\nDFE Float Tape1~6:              11 "
              "12 13 14 15 16");
    // The 16G layout has five fixed taps, so its floating taps start at the sixth element and the
    // text runs from 6 to 11.
    Dfx tq5(SERDES_GET_RX_DFE, 28, 1);
    EXPECT_EQ(tq5.Query(), 0u);
    EXPECT_EQ(tq5.Text(), "\nDFE Fix   Tap1~5:   1 2 3 4 5\nDFE Float Tape1~6:  6 7 8 9 10 11");
}

TEST_F(DfxQueryTest, CtleAndFirReports) {
    std::memset(&ops().lane(3).ctle, 0, sizeof(TAVIX_SERDES_CTLE_FIELD_S));
    u8 *c = reinterpret_cast<u8 *>(&ops().lane(3).ctle);
    // Each byte holds its own offset, so a printed number names the field it came from. The report
    // shows offsets 0 to 20; the last four bytes filled here do not appear in it.
    for (u32 i = 0; i < 25; ++i) {
        c[i] = static_cast<u8>(i);
    }
    // The first five values appear in the report in this order, signs included; the two zeros at
    // the end are not printed.
    ops().lane(3).fir = {-1, -2, 40, 3, -4, 0, 0};
    Dfx ctle(SERDES_GET_RX_CTLE, 3, 1);
    EXPECT_EQ(ctle.Query(), 0u);
    EXPECT_EQ(ctle.Text(),
              "\nCTLE Gain1~4:        0   1   2   3  \nCTLE Boost1~3:       4   5   6  \nCTLE Zero1~3:       "
              " 7   8   9  "
              "\nCTLE Squelch1~3:    10  11  12  \nCTLE mid Cap1~3:    13  14  15  \nCTLE mid Res1~3:    16  "
              "17  18  "
              "\nRXCTLEREFSEL:        19\nCTLEPASSGN:          20");
    Dfx fir(SERDES_GET_TX_FFE, 3, 1);
    EXPECT_EQ(fir.Query(), 0u);
    EXPECT_EQ(fir.Text(),
              "\n TXFIRPRE2:   -1\n TXFIRPRE1:   -2\n TXFIRMAIN:   40\n TXFIRPOST1:   3\n TXFIRPOST2:  -4\n");
    // The failure is set for one operation and one lane, so the reports above it are not affected.
    ops().Fail("get_tx_swing", 3, 0x11);
    Dfx swing(SERDES_GET_TX_SWING, 3, 1);
    EXPECT_EQ(swing.Query(), 0u);
    EXPECT_EQ(swing.Text(), "get serdes tx_swing fail, ret= 0x11\n");
}

// A lane read that fails leaves only its own line, with the code it gave, and the report still
// answers 0.
TEST_F(DfxQueryTest, AFailedReadLeavesOnlyItsLine) {
    struct Row {
        u32 cmd;
        const char *op;
        const char *text;
    };
    const Row rows[] = {
        {SERDES_GET_TX_SWING, "get_tx_swing", "get serdes tx_swing fail, ret= 0x21\n"},
        {SERDES_GET_TX_FFE, "get_tx_fir", "get serdes tx_ffe fail, ret= 0x21\n"},
        {SERDES_GET_RX_CTLE, "get_rx_para", "get serdes rx_ctle fail, ret= 0x21\n"},
        {SERDES_GET_RX_DFE, "get_rx_tap", "get serdes rx_dfe fail, ret= 0x21\n"},
    };
    for (const Row &r : rows) {
        // Emplacing destroys the old fake before it builds the new one. The failure set for the
        // previous row goes with it, and two fakes never lie over the chip table at the same time.
        ops_.emplace();
        ops().Fail(r.op, 3, 0x21);
        Dfx d(r.cmd, 3, 1);
        EXPECT_EQ(d.Query(), 0u) << r.op;
        EXPECT_EQ(d.Text(), r.text) << r.op;
    }
}

// Unlike the lane reads, a missing slot here fails the query: 0xE6 is 0xE, the status of a missing
// function, shifted by four bits with the dispatcher's step 6 below it. Lane 29 is printed as
// macro 4, lane 1.
TEST_F(DfxQueryTest, GridScanWithoutAModelSlotFails) {
    Dfx d(SERDES_DRAVIK_INFO, 29, 0, 0x300);
    EXPECT_EQ(d.Query(), 0xE6u);
    EXPECT_EQ(d.Text(), "[c0m4d1]dravk scan failed\n");
    EXPECT_TRUE(LogHas("Serdes call null function tavix_cfg_func->tavsd_dravik_scan! \r\n"));
}

TEST_F(DfxQueryTest, VoltageNamesTheAdcOrRefusesItsType) {
    Dfx bad(SERDES_GET_VOLTAGE, 0, 1);
    bad.key.adc_param.adc_type = 6;
    // An illegal type is an error of the key and so reaches the caller: 0x16 is (1 << 4) | 6. A
    // failed measurement further down only shows in the text.
    EXPECT_EQ(bad.Query(), 0x16u);
    EXPECT_EQ(bad.Text(), "get serdes voltage fail, illegal adctype6\n");

    ops().lane(5).adc_mv = 812;
    Dfx hvcc(SERDES_GET_VOLTAGE, 5, 1);
    // The values stand in the order in which the report prints the parameters, from adc_type to
    // return_type. Type 3 is the one that the result line calls hvcc.
    hvcc.key.adc_param = {3, 1, 0, 2, 0x1234, 4, 1};
    EXPECT_EQ(hvcc.Query(), 0u);
    EXPECT_EQ(
        hvcc.Text(),
        " adc_type = 0x3\n adc_freq = 0x1\n use_vbg_as_ref = 0x0\n decm_factor = 0x2\n ref_vol = 0x1234\n "
        "avg_time = 0x4\n return_type = 0x1\n[chip0 sds5] hvcc voltage value: 812 mV\n");

    // A failed measurement ends the text with its own line, after the parameters.
    ops().Fail("get_adc", 5, 0x31);
    Dfx failed(SERDES_GET_VOLTAGE, 5, 1);
    failed.key.adc_param = {3, 1, 0, 2, 0x1234, 4, 1};
    EXPECT_EQ(failed.Query(), 0u);
    EXPECT_EQ(
        failed.Text(),
        " adc_type = 0x3\n adc_freq = 0x1\n use_vbg_as_ref = 0x0\n decm_factor = 0x2\n ref_vol = 0x1234\n "
        "avg_time = 0x4\n return_type = 0x1\nget serdes voltage fail, ret= 0x31\n");
}

TEST_F(DfxQueryTest, FrequencyPlansOfTheLaneOrAll) {
    CHIP_SERDES_INFO_ALL_S ctx{&g_chip0_serdes_info, 0, 2, 0};  // lane 5 is macro 2, lane 1 in it
    // Saves plan 3 for the lane that the first query asks about, since the report takes the plan
    // id from the saved values and not from the key.
    ASSERT_EQ(tavsd_set_save_uint32(&ctx, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 1, 3), 0u);

    const char *head =
        "\nplan id\tdata_rate\trefclk\tcsh_flg\ths_freq \tcs_div0\tcs_div1\ttx_cfg\trx_cfg\trxo_32b\n";
    // The plan id is also the index into the table, so the row for id 3 is built from element 3.
    // Taking the numbers from the table keeps the test valid when a plan's figures change.
    const TAVIX_SERDES_PLAN_S &p = g_chip0_serdes_plan[3];
    char row[200];
    std::snprintf(row, sizeof(row), "\n3\t%8u\t%u\t%u\t%8u\t0x%04x\t0x%04x\t0x%04x\t0x%04x\t%u\n",
                  p.info.data_rate_khz, p.info.refclk_khz, p.info.csh_flag, p.info.hs_freq_khz,
                  p.cs_cfg.cs_div_csr0, p.cs_cfg.cs_div_csr1, p.ds_cfg.tx_cfg_csr, p.ds_cfg.rx_cfg_csr,
                  p.ds_cfg.rxo_16b32b);
    // A count of 1 prints the heading and the lane's own plan.
    Dfx one(SERDES_GET_FREQ_PLAN, 5, 1);
    EXPECT_EQ(one.Query(), 0u);
    EXPECT_EQ(one.Text(), std::string(head) + row);

    // A count of 0 asks for the whole table, yet the start lane still matters, as the last query
    // of this test shows.
    Dfx all(SERDES_GET_FREQ_PLAN, 5, 0);
    EXPECT_EQ(all.Query(), 0u);
    std::string text = all.Text();
    // The heading holds two line feeds and each row two more, one before and one after it: 2 + 2 *
    // 20 is 42.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 2 * 20);  // plans 1 to 20
    EXPECT_EQ(text.find("\n0\t"), std::string::npos);
    EXPECT_NE(text.find(row), std::string::npos);

    // The plan is reported for one lane or for the whole table, so a count of 2 is refused with (1
    // << 4) | 6.
    Dfx many(SERDES_GET_FREQ_PLAN, 5, 2);
    EXPECT_EQ(many.Query(), 0x16u);
    EXPECT_EQ(many.Text(), "get serdes frequncy plan fail, get it lane by lane, -n=0/1\n");
    // Nothing in this test saves a plan id for lane 6, and the same count of 0 that lists the
    // table for lane 5 is refused here.
    Dfx unset(SERDES_GET_FREQ_PLAN, 6, 0);
    EXPECT_EQ(unset.Query(), 0x16u);
    EXPECT_EQ(unset.Text(), "get serdes frequncy plan fail, unkown error\n");
}

TEST_F(DfxQueryTest, RegisterReadByNameOrAddress) {
    // The key holds a pointer to this text, so the array must outlive the query.
    char name[] = "TQ7_SIGDETLOSf";
    Dfx by_name(SERDES_REG_READ, 13, 1);
    by_name.key.cmd_para.FieldName = name;
    EXPECT_EQ(by_name.Query(), 0u);
    // Lane 13 is lane 1 of macro 1. Text that does not parse as a number is taken as a register
    // name, and the value is printed in hex and in decimal: 0x5a is 90.
    EXPECT_EQ(by_name.Text(), "\nCHIP0 MACRO1 DS1 TQ7_SIGDETLOSf(addr:0x0) value is 0x5a(90)  ");

    char addr[] = "0x4002";
    ops().lane(13).reg_value = 0xbeef;
    Dfx by_addr(SERDES_REG_READ, 13, 1);
    by_addr.key.cmd_para.FieldName = addr;
    EXPECT_EQ(by_addr.Query(), 0u);
    EXPECT_EQ(by_addr.Text(), "\nchip0 macro1 reg_addr 0x4002 value: 0xbeef");

    ops().Fail("read_reg_by_addr", 13, 0x61);
    Dfx fail(SERDES_REG_READ, 13, 1);
    fail.key.cmd_para.FieldName = addr;
    // A register read returns its failure and prints it too: 0x61 becomes 0x616.
    EXPECT_EQ(fail.Query(), 0x616u);  // the raw status, wrapped by the dispatcher
    EXPECT_EQ(fail.Text(), "\nchip0 macro1 reg_addr 0x4002 read fail ret 0x61 ");
}

// Each register dump reaches its own lane function for the start lane, and a failure names that
// call for the report that made it.
TEST_F(DfxQueryTest, EachDumpReachesItsLaneFunction) {
    // The call text is part of a regular expression, which is why its parenthesis is escaped.
    const struct {
        u32 type;
        const char *call;
        const char *report;
        const char *call_text;
    } rows[] = {
        {SERDES_DUMP_DS, "dump_ds_reg(5)", "chip_serdes_query_dump_ds", "chip_serdes_dump_ds_reg\\(pst_key"},
        {SERDES_DUMP_CS, "dump_cs_reg(5,0)", "chip_serdes_query_dump_cs",
         "chip_serdes_dump_cs_reg\\(pst_key"},
        {SERDES_DUMP_CSDS, "dump_csds_reg(5)", "chip_serdes_query_dump_csds",
         "chip_serdes_dump_csds_reg\\(pst_key"},
        {SERDES_DUMP_RAM, "dump_ram_reg(5)", "chip_serdes_query_dump_ram",
         "chip_serdes_dump_ram_reg\\(pst_key"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.report);
        // The fake gathers calls over the whole test, so the list is emptied for each row to show
        // that a report makes its one call and no other.
        ops().ClearCalls();
        EXPECT_EQ(Dfx(r.type, 5, 1).Query(), 0u);
        EXPECT_EQ(ops().calls(), (Calls{r.call}));
    }
    // All four operations can fail at once, because the loop above has shown that each report
    // calls only its own.
    ops().Fail("dump_ds_reg", 5, 7);
    ops().Fail("dump_cs_reg", 5, 7);
    ops().Fail("dump_csds_reg", 5, 7);
    ops().Fail("dump_ram_reg", 5, 7);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.report);
        hk::clear_log();
        // 7 gains the report's step 1 and then the dispatcher's step 6: 0x7, 0x71, 0x716.
        EXPECT_EQ(Dfx(r.type, 5, 1).Query(), 0x716u);
        EXPECT_TRUE(LogMatches(std::string("Serdes chk err ") + r.report + " \\d+: " + r.call_text))
            << hk::log_text();
    }
}

TEST_F(DfxQueryTest, FullSinkTakesNoTextButTheReadsStillHappen) {
    Dfx d(SERDES_GET_TX_SWING, 3, 1);
    // A sink that is full from the start is not a print failure: the query answers 0 and leaves
    // the offset where it was. A sink that fills up during a report gives TAVIX_ERR_PRINT, as the
    // later tests show.
    d.sink.result_offset = d.sink.str_len;
    EXPECT_EQ(d.Query(), 0u);
    EXPECT_EQ(d.sink.result_offset, d.sink.str_len);
    EXPECT_EQ(ops().calls(), (Calls{"get_tx_swing(3)"}));
}

// Type 5 is printed as prbs15. Type 10 has no name, so lane 5 gets the read error line although
// its read returned 0, which explains the 0x0 in it. With a count of 0 the walk has no lane and
// the text stays empty.
TEST_F(DfxQueryTest, PrbsStatusOfARangeWithAnUnnamedType) {
    ops().lane(4).prbs = {1, 5, 0, 0x12, 1};
    ops().lane(5).prbs = {1, 10, 0, 0, 0};
    Dfx d(SERDES_PRBS_STATUS, 4, 2);
    EXPECT_EQ(d.Query(), 0u);
    EXPECT_EQ(d.Text(),
              "\n PhySds 04(02,00) prbs: en 1, type prbs15, state 0, cnt 0x12  ;  alos: 1"
              "\n PhySds 05(02,01) read err ret 0x0 ");
    Dfx none(SERDES_PRBS_STATUS, 4, 0);
    EXPECT_EQ(none.Query(), 0u);
    EXPECT_EQ(none.Text(), "");
}

// The four values are the low, top, left and right points. Lane 21 fails and gets its own line,
// lane 22 is still read, and the query answers 0, so a caller learns of the failure from the text
// alone.
TEST_F(DfxQueryTest, FourPointEyeGoesOnPastAFailingLane) {
    ops().lane(20).eye = {-50, 48, -20, 21};
    ops().lane(22).eye = {-1, 2, -3, 4};
    ops().Fail("eye_scan_four_point", 21, 0x35);
    Dfx d(SERDES_EYESCAN_FOUR_POINT, 20, 3);
    EXPECT_EQ(d.Query(), 0u);
    EXPECT_EQ(d.Text(),
              "\n PhySds 20(00,00) eye: low: -50,    top:  48,    left:-20,  right: 21  "
              "\n PhySds 21(00,01) eye read fail! ret 0x35 "
              "\n PhySds 22(00,02) eye: low:  -1,    top:   2,    left: -3,  right:  4  ");
}

// This walk ends at the failure. The heading of lane 9 is printed before its read, so it stays in
// the text, while lane 10 leaves no trace. 0x44 gains step 1 and then step 6, which gives 0x4416.
TEST_F(DfxQueryTest, LaneConfigurationStopsAtTheFirstFailingLane) {
    ops().Fail("show_ds_cfg", 9, 0x44);
    Dfx d(SERDES_DS_CFG, 8, 3);
    EXPECT_EQ(d.Query(), 0x4416u);
    EXPECT_EQ(d.Text(), "\nphy_sds_id 8--------<ds8>\nphy_sds_id 9--------");
}

// Prints what the report passed in the scan settings, appending at the offset as a real slot
// would, and fails one scan mode so that a test can see what the other one does.
u32 EyeFull(const CHIP_SERDES_INFO_ALL_S *, u32 ds, TAVIX_EYE_MODE_SEL_S *cfg, char *out, u32 len, u32 *off) {
    *off += static_cast<u32>(std::snprintf(out + *off, len - *off, "[ds%u mode%u rate%u chnl%u tap%u]", ds,
                                           (u32)cfg->scan_mode, cfg->data_rate_k, cfg->eye_mode.chnl_sel,
                                           cfg->eye_mode.tap1_type));
    return cfg->scan_mode == TAVIX_SERDES_AUTO_INNER_EYE_SCAN_VER ? 2 : 0;
}

// Both scans leave their text even though one of them fails. The lane's data rate and the key's
// channel and tap reach the slot through the settings. 0x246 is the slot's 2, then the report's
// step 4, then the dispatcher's step 6.
TEST_F(DfxQueryTest, FullEyeRunsBothScansAndThePrintTypeIsTheSame) {
    g30.table().tavsd_eye_scan_full = EyeFull;
    ops().lane(1).data_rate = 25781250;
    std::string texts[2];
    u32 statuses[2];
    u32 types[2] = {SERDES_EYESCAN_FULL, SERDES_EYESCAN_FULL_PRINT};
    for (int i = 0; i < 2; ++i) {
        Dfx d(types[i], 1, 1);
        d.key.eye_mode = {2, 1};
        statuses[i] = d.Query();
        texts[i] = d.Text();
    }
    EXPECT_EQ(texts[0], "[ds1 mode3 rate25781250 chnl2 tap1][ds1 mode1 rate25781250 chnl2 tap1]");
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(statuses[0], 0x246u);
    EXPECT_EQ(statuses[1], statuses[0]);

    g16.table().tavsd_eye_scan_full = nullptr;  // no slot, whatever the 16G model registered
    Dfx no_slot(SERDES_EYESCAN_FULL, 28, 1);
    // Without a slot this report answers 2, which becomes 0x26; it does not use the 0xE that the
    // impedance and grid scan reports give.
    EXPECT_EQ(no_slot.Query(), 0x26u);
}

// Names the macro it is called for and fails on macro 5, so the text shows both the order of the
// walk and what follows a failure.
u32 Dpm(const CHIP_SERDES_INFO_ALL_S *ctx, char *out, u32 len, u32 *off) {
    *off += static_cast<u32>(std::snprintf(out + *off, len - *off, "<m%u>", ctx->macro_id));
    return ctx->macro_id == 5 ? 9 : 0;
}

// Start lane 40 and count 3 play no part: macros 0 to 10 are walked in order. The slot is set in
// both models because the chip mixes the two classes. The failure on macro 5 gets a line, and the
// walk goes on.
TEST_F(DfxQueryTest, DpmInformationOfEveryMacro) {
    g16.table().tavsd_get_dpm_info = Dpm;
    g30.table().tavsd_get_dpm_info = Dpm;
    Dfx d(SERDES_GET_DPM_INFO, 40, 3);
    EXPECT_EQ(d.Query(), 0u);
    EXPECT_EQ(d.Text(),
              "<m0><m1><m2><m3><m4><m5>chip0 macro5 get dpm info fail ret 0x9\n<m6><m7><m8><m9><m10>");
}

// Three lanes are asked for. Lane 28 gets its full line from the saved plan, the saved use mode
// and the lane's data rate. Lane 29 has a mode without a name, so its line shows the 2 that the
// name lookup gives, the walk ends before lane 30, and the query answers (2 << 4) | 6.
TEST_F(DfxQueryTest, MainInformationStopsAtAnUnnamedUseMode) {
    CHIP_SERDES_INFO_ALL_S ctx{&g_chip0_serdes_info, 0, 4, 0};  // lanes 28 to 31 are macro 4
    ASSERT_EQ(tavsd_set_save_uint32(&ctx, TAVIX_SAVE_TYPE_DS_USE_MODE, 0, TAVIX_USE_MODE_PCIE), 0u);
    ASSERT_EQ(tavsd_set_save_uint32(&ctx, TAVIX_SAVE_TYPE_DS_USE_MODE, 1, TAVIX_USE_MODE_XPON), 0u);
    ASSERT_EQ(tavsd_set_save_uint32(&ctx, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 7), 0u);
    ops().lane(28).data_rate = 8000000;
    Dfx d(SERDES_GET_MAIN_INFO, 28, 3);
    EXPECT_EQ(d.Query(), 0x26u);
    EXPECT_EQ(d.Text(),
              "\n chip0 sds28(4,0) alos 0 pll0 pn(0,1) power(0,1) plan_id(cs:0,ds:7) (refclk0:0 khz) "
              "rate(8000000 khz) usemode(pcie)\n chip0 sds29 get main info fail ret 0x2 ");
}

// Adding 8 to pcie, sata or sas appends ssc, so 9 is 1 + 8, but 8 alone is no mode. An unnamed
// mode gives status 2.
TEST(DfxUseMode, NamedModes) {
    struct {
        u32 mode;
        u32 status;
        const char *name;
    } cases[] = {{0, 0, "default"},   {1, 0, "pcie"},     {2, 0, "sata"},  {4, 0, "sas"},  {9, 0, "pcie,ssc"},
                 {10, 0, "sata,ssc"}, {12, 0, "sas,ssc"}, {32, 0, "qolx"}, {48, 0, "eth"}, {8, 2, ""},
                 {16, 2, ""},         {64, 2, ""},        {254, 2, ""}};
    for (const auto &c : cases) {
        // Zeroed for each case, so a call that writes nothing leaves the empty name which the
        // refused modes expect.
        char out[32] = {};
        EXPECT_EQ(chip_serdes_usemode_string(c.mode, out, sizeof(out)), c.status) << c.mode;
        EXPECT_STREQ(out, c.name) << c.mode;
    }
    char out[32];
    // 255 is refused with 1, unlike 254 above, which counts as an unnamed mode and gives 2.
    EXPECT_EQ(chip_serdes_usemode_string(255, out, sizeof(out)), 1u);
    // One byte holds no more than the terminator, so even a valid mode is refused.
    EXPECT_EQ(chip_serdes_usemode_string(0, out, 1), 1u);
    // The std::string on one side makes this compare the characters and not two pointers.
    EXPECT_EQ(chip_serdes_prbs_name(9), std::string("userdefine"));
    EXPECT_EQ(chip_serdes_prbs_name(10), std::string("unknown"));
}

// Prints the word it was given in hex, which lets the tests check how the report packs it.
u32 KeyRegs(const CHIP_SERDES_INFO_ALL_S *ctx, u32 ds, u32 word, char *out, u32 len, u32 *off) {
    *off +=
        static_cast<u32>(std::snprintf(out + *off, len - *off, "{m%u d%u %08x}", ctx->macro_id, ds, word));
    return 0;
}

TEST_F(DfxQueryTest, BriefKeyRegisterTable) {
    g16.table().tavsd_get_key_register_info = KeyRegs;
    ops().lane(28).fir = {0, -2, 50, 4, 0, 0, 0};
    ops().lane(28).data_rate = 8000000;
    ops().lane(28).eye = {-30, 31, -15, 16};
    // Only the last query here reaches lane 3, so the 16G row is not touched by this failure.
    ops().Fail("eye_scan_four_point", 3, 0x71);

    Dfx d(SERDES_KEY_REGISTER_INFO, 28, 1, TYPE_BRIEF_INFO);
    EXPECT_EQ(d.Query(), 0u);
    std::string text = d.Text();
    std::string rule(151, '-');
    // The text up to the first lane row is the fixed heading, compared in full because its columns
    // have to line up with the rows.
    EXPECT_EQ(
        text.substr(0, text.find("\nchip0sds28")),
        "Brief Data format\nFFE: [pre2 pre1 main post1 post2]\nCTLE: [ALOS,LPBK,ACTGN,BST,ZA,SQH,RMBAND,"
        "CMBAND,HFZEN,REFSEL,BIASTUNE,PASSGN]\nTQ7 DFE:[Tap1 "
        "CEN,EDG,Tap2,Tap3,Tap4,Tap5,Tap6,Tap7,Tap8,Tap9]\n"
        "TQ5 "
        "DFE:[Tap1,Tap2,Tap3,Tap4,Tap5,NA,NA,NA,NA,NA]\nFourEye:[downPoint,upPoint,leftPoint,rightPoint]\n"
        "key reg(only for TQ5):[CS_CSR02 CS_CSR05 TX_CSR57 RXEXT_CSR15 DS_API11]\n" +
            rule +
            "\n                    [       FFE         ][                  CTLE                 ][     "
            "           DFE                   ][      FourEye      ][CS2,   CS5,  TX57, RXEXT15,DSAPI11]\n" +
            rule);
    // The row ends with the model's part. The word 407a1200 carries the data rate in its low
    // digits, as 8000000 is 0x7a1200, with a 4 on top for the brief type.
    EXPECT_EQ(text.substr(text.find("\nchip0sds28")),
              "\nchip0sds28(M4 ,ds0) [  0, -2, 50,  4,  0][0,0,0000,000,000,000,000,000,000,0,0,0][  0,  0,  "
              "0,  0,  "
              "0,  0,  0,  0,  0,  0][ -30,  31, -15,  16]{m4 d0 407a1200}");

    // A 30G lane's model adds no key registers for the brief type; the failed eye ends the row with
    // its status.
    Dfx tq7(SERDES_KEY_REGISTER_INFO, 3, 1, TYPE_BRIEF_INFO);
    EXPECT_EQ(tq7.Query(), 0u);
    std::string row = tq7.Text().substr(tq7.Text().find("\nchip0sds3"));
    // The last 29 characters are the 21 of the eye column and the 8 of the status. The failed eye
    // prints as zeros.
    EXPECT_EQ(row.substr(row.size() - 29), "[   0,   0,   0,   0]ret=0x71");
}

TEST_F(DfxQueryTest, KeyRegisterLaneReportsComeFromTheModel) {
    g16.table().tavsd_get_key_register_info = KeyRegs;
    ops().lane(29).data_rate = 5000000;
    Dfx pcie(SERDES_KEY_REGISTER_INFO, 28, 2, TYPE_PCIE_LOG_INFO);
    EXPECT_EQ(pcie.Query(), 0u);
    // The rate is packed as in the brief table, with c as the top digit: lane 28 has no rate set
    // and gives c0000000, and 5000000 on lane 29 is 0x4c4b40.
    EXPECT_EQ(pcie.Text(), "{m4 d0 c0000000}{m4 d1 c04c4b40}");
    Dfx tq7(SERDES_KEY_REGISTER_INFO, 0, 2, TYPE_PCIE_LOG_INFO);
    EXPECT_EQ(tq7.Query(), 0u);
    // The 30G model answers the PCIe log type with no text and no error.
    EXPECT_EQ(tq7.Text(), "");
    // Tells an empty answer of the model from a missing slot, which would also leave no text but
    // would be logged.
    EXPECT_FALSE(LogHas("Serdes call null function"));
}

// A report whose text outgrows the sink ends at the first piece that does not fit, even where a later,
// shorter piece would, and fails with the print status under the dispatcher's step.
TEST_F(DfxQueryTest, AReportStopsAtTheFirstPieceThatDoesNotFit) {
    // A first run with the normal sink supplies the text from which the cut is worked out, so the
    // test does not hard-code an offset.
    Dfx full(SERDES_GET_RX_CTLE, 3, 1);
    ASSERT_EQ(full.Query(), 0u);
    const std::string text = full.Text();
    const std::size_t cut = text.find("\nCTLE mid Res1~3");
    ASSERT_NE(cut, std::string::npos) << text;
    Dfx d(SERDES_GET_RX_CTLE, 3, 1);
    // "\nCTLE mid Res1~3: ..." does not fit in 30 bytes; "\nRXCTLEREFSEL: ..." would.
    d.sink.str_len = static_cast<u32>(cut + 30);
    EXPECT_EQ(d.Query(), (TAVIX_ERR_PRINT << 4) | 6);
    EXPECT_EQ(d.Text(), text.substr(0, cut));
}

// The model's impedance slots and the lane-to-macro lookup, recorded with the chip operations.
u32 RecordedRxImpedance(const CHIP_SERDES_INFO_ALL_S *, u32 ds, TAVIX_SERDES_RX_IMPEDANCE_S *impd) {
    *impd = {1, 0x2c, 0};
    return fake::ChipOps::Current().Record("tavsd_get_rx_impedance", ds, "");
}
u32 RecordedTxImpedance(const CHIP_SERDES_INFO_ALL_S *, u32 ds, TAVIX_SERDES_TX_IMPEDANCE_S *impd) {
    *impd = {2, 3, 4, 0};
    return fake::ChipOps::Current().Record("tavsd_get_tx_impedance", ds, "");
}
// Hands the lookup on to the chip's real one unless a failure was set for the lane, so the other
// lanes keep their macros.
u32 RecordedPhy2Macro(u32 chip, u32 lane, u32 *macro) {
    const u32 ret = fake::ChipOps::Current().Record("get_phy_2_macro", lane, "");
    return ret != 0 ? ret : chip0_serdes_get_phy_2_macro(chip, lane, macro);
}

// A report cut by its sink reads nothing for the lines it can no longer show: the lane walk stops
// before its next lane, the lane configuration before the lane under the heading that did not fit,
// the brief key-register row before the rate and the model's part, the impedance of both sides
// before the TX side, the DFE report after a failed lookup before the taps.
TEST_F(DfxQueryTest, ACutReportReadsNothingAfterTheCut) {
    g30.table().tavsd_get_rx_impedance = RecordedRxImpedance;
    g30.table().tavsd_get_tx_impedance = RecordedTxImpedance;
    ops().table().p_chip_serdes_get_phy_2_macro = RecordedPhy2Macro;
    // Needed by the DFE row alone, the one that starts at lane 6 and expects the lookup among its
    // calls.
    ops().Fail("get_phy_2_macro", 6, 0x3);
    // Each row holds a key, the start of the piece that must not fit, and the calls made up to
    // that point. Where the cut falls depends on when a report prints: a PRBS line needs its read
    // first, so lane 5 is read and lane 6 is not, while a lane configuration heading comes before
    // its read, so lane 9 is not read.
    struct {
        u32 type;
        u32 start;
        u32 num;
        u32 value;
        u32 direction;
        const char *cut_at;  // the piece that does not fit
        Calls calls;
    } cases[] = {
        {SERDES_PRBS_STATUS, 4, 3, 0, 0, "\n PhySds 05", {"get_prbs_status(4)", "get_prbs_status(5)"}},
        {SERDES_DS_CFG, 8, 3, 0, 0, "\nphy_sds_id 9", {"show_ds_cfg(8)"}},
        {SERDES_KEY_REGISTER_INFO,
         28,
         2,
         TYPE_BRIEF_INFO,
         0,
         "\nchip0sds28",
         {"get_tx_fir(28)", "get_rx_para(28)", "get_rx_tap(28)", "eye_scan_four_point(28)",
          "get_alos_status(28)", "get_loopback(28)"}},
        {SERDES_GET_IMPEDANCE,
         0,
         1,
         0,
         SERDES_DIRECTION_TX_RX,
         "[chip0 sds0] rxtermcal",
         {"tavsd_get_rx_impedance(0)"}},
        {SERDES_GET_RX_DFE,
         6,
         1,
         0,
         0,
         "get serdes rx_dfe fail, get_phy_2_macro_info fail",
         {"get_phy_2_macro(6)"}},
    };
    for (const auto &c : cases) {
        Dfx full(c.type, c.start, c.num, c.value);
        full.key.cmd_para.direction = c.direction;
        ASSERT_EQ(full.Query(), 0u) << c.cut_at;
        const std::string text = full.Text();
        const std::size_t cut = text.find(c.cut_at);
        ASSERT_NE(cut, std::string::npos) << text;

        // The full run has recorded its own calls, which must not count for the cut one.
        ops().ClearCalls();
        Dfx d(c.type, c.start, c.num, c.value);
        d.key.cmd_para.direction = c.direction;
        // Leaves room for the start of the piece but not for the rest of it, so the piece has to
        // be dropped whole and the text ends right before it.
        d.sink.str_len = static_cast<u32>(cut + std::strlen(c.cut_at));
        EXPECT_EQ(d.Query(), (TAVIX_ERR_PRINT << 4) | 6) << c.cut_at;
        EXPECT_EQ(d.Text(), text.substr(0, cut)) << c.cut_at;
        EXPECT_EQ(ops().calls(), c.calls) << c.cut_at;
    }
}

}  // namespace
}  // namespace serlane_test
