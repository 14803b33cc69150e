// Reports of the lane map, plans and configuration, the plan-derived clocks and data rate, register
// access by address and by name, key status, ADC reads, the firmware buffer and the PCIe link log.
#include <cstring>
#include <functional>

#include "ops_fixture.h"

namespace serlane_ops_test {
namespace {

using opsfake::Call;
using ReportTest = OpsTest;

// Lane numbers run on from macro to macro in the map's order, not by macro number: macro 3 holds
// lanes 0 to 3 and macro 2 starts at lane 4. The tests below rely on this numbering when they turn
// a lane into a macro and its local lane, for example 36 to 43 into macro 5 and 56 to 63 into
// macro 8.
TEST_F(ReportTest, LaneMapIsOneLinePerMacroInLaneOrder) {
    char text[2048] = {};
    u32 offset = 0;
    ASSERT_EQ(chip0_serdes_show_id_map(0, text, sizeof(text), &offset), 0u);
    std::string s(text, offset);
    // The 57 characters are a newline, four entries of 11 characters, the next newline and the
    // first entry of the second line: 1 + 44 + 1 + 11.
    EXPECT_EQ(s.substr(0, 57), "\n[00:03,00] [01:03,01] [02:03,02] [03:03,03] \n[04:02,00] ");
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 11);
    EXPECT_NE(s.find("\n[56:08,00] [57:08,01] [58:08,02] [59:08,03] [60:08,04] [61:08,05] [62:08,06] "
                     "[63:08,07] \n[64:10,00] "),
              std::string::npos);
    // Each of the 68 lanes takes 11 characters, trailing space included, and each of the 11 macro
    // lines opens with one newline, which gives 759.
    EXPECT_EQ(s.size(), 68u * 11 + 11);

    offset = 0;
    // A length of zero is accepted and writes nothing, whereas a buffer that has room for only
    // part of the map makes the report return 1.
    EXPECT_EQ(chip0_serdes_show_id_map(0, text, 0, &offset), 0u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(chip0_serdes_show_id_map(0, nullptr, 0, nullptr), 1u);
}

TEST_F(ReportTest, PlanTableShowsOnePlanOrAllPlansAfterTheEmptyOne) {
    const std::string header =
        "\nplan id\tdata_rate\trefclk\tcsh_flg\ths_freq \tcs_div0\tcs_div1\ttx_cfg\trx_cfg\trxo_32b\t\n";
    char text[4096] = {};
    u32 offset = 0;
    ASSERT_EQ(chip0_serdes_show_fre_plan(0, 0, text, sizeof(text), &offset), 0u);
    EXPECT_EQ(std::string(text, offset),
              header + "\n0\t       0\t0\t0\t       0\t0x0000\t0x0000\t0x0000\t0x0000\t0\n");
    offset = 0;
    // Id 21 is one past the last plan and selects the whole table. Plan 0 is left out there, so it
    // can only be seen by asking for it by id, as above.
    ASSERT_EQ(chip0_serdes_show_fre_plan(0, 21, text, sizeof(text), &offset), 0u);
    std::string all(text, offset);
    EXPECT_EQ(all.find("\n0\t"), std::string::npos);
    EXPECT_NE(all.find("\n15\t 8000000\t100000\t0\t16000000\t0x88fe\t0x8038\t0xa400\t0xa402\t0\n"),
              std::string::npos);
    EXPECT_NE(all.find("\n20\t12000000\t100000\t0\t12000000\t0x88ba\t0x8030\t0x9000\t0x9002\t0\n"),
              std::string::npos);
    // The header brings two newlines, and each of the 20 plans brings two more, one before and one
    // after its row, so 42 in all.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2 + 20 * 2);
}

TEST_F(ReportTest, ClocksAndDataRateComeFromTheSavedPlans) {
    // The outputs start at 7 so that a written zero can be told from an untouched variable. With
    // no plan saved the call succeeds and writes zeros.
    u32 mclk = 7, mclk32 = 7;
    EXPECT_EQ(chip0_serdes_get_mclk(0, 5, 0, nullptr, &mclk32), 2u);
    EXPECT_EQ(chip0_serdes_get_mclk(0, 5, 0, &mclk, nullptr), 3u);
    EXPECT_EQ(chip0_serdes_get_mclk(0, 5, 0, &mclk, &mclk32), 0u);
    EXPECT_EQ(mclk, 0u);
    EXPECT_EQ(mclk32, 0u);
    // The plan is saved for clock slice 1 and read back through slice 1. Plan 17 gives 300000, and
    // the second clock is half of that.
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 17);
    EXPECT_EQ(chip0_serdes_get_mclk(0, 5, 1, &mclk, &mclk32), 0u);
    EXPECT_EQ(mclk, 300000u);
    EXPECT_EQ(mclk32, 150000u);

    u32 rate = 7;
    EXPECT_EQ(chip0_serdes_get_data_rate(0, 36, nullptr), 1u);
    EXPECT_EQ(chip0_serdes_get_data_rate(0, 36, &rate), 0u);
    EXPECT_EQ(rate, 0u);
    // Without a saved lane plan the rate is reported as 0 and the class is not asked at all, even
    // though its slot is filled.
    EXPECT_TRUE(model->calls().empty());
    // Lane 36 is lane 0 of macro 5, hence index 0. Plan 15 stands for 8000000, so the scripted
    // 7999000 below shows which of the two sources was used.
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 15);
    // A class that measures the rate overrides the plan's; its failure writes nothing.
    model->out("tavsd_get_ds_data_rate", [](const Call &) { return 7999000u; });
    EXPECT_EQ(chip0_serdes_get_data_rate(0, 36, &rate), 0u);
    EXPECT_EQ(rate, 7999000u);
    model->script("tavsd_get_ds_data_rate", 2);
    rate = 7;
    // A failing step appends its number to the status as a low hex digit: status 2 failing at step
    // 3 gives 0x23. The codes built with SERDES_STEP and the longer literals in these tests read
    // the same way, the innermost status first.
    EXPECT_EQ(chip0_serdes_get_data_rate(0, 36, &rate), 0x23u);
    EXPECT_EQ(rate, 7u);
    // With the slot emptied the plan's own rate is the answer. The failure scripted above no
    // longer matters, because nothing is left to call.
    model->empty("tavsd_get_ds_data_rate", TAVIX_SERDES_MODEL_TQ5BP_V200);
    EXPECT_EQ(chip0_serdes_get_data_rate(0, 36, &rate), 0u);
    EXPECT_EQ(rate, 8000000u);
}

// An eye scan whose lane rate cannot be read stops at its step 3, before the busy words and the scan.
TEST_F(ReportTest, EyeScanStopsAtAFailedDataRateRead) {
    // These are static because the lambdas in the table become plain function pointers, which
    // rules out captures. A lambda may use a static local without capturing it.
    static TAVIX_EYE_RESULT_S rslt;
    static char text[64];
    static u32 offset;
    const struct {
        // This is the function name expected in the check line, not always the one called: the
        // full scan is entered through chip0_serdes_eye_scan_full but reports as
        // chip0_serdes_eye_scan_full_process.
        const char *scan;
        u32 (*run)();
    } rows[] = {
        {"chip0_serdes_eye_scan_four_point", [] { return chip0_serdes_eye_scan_four_point(0, 36, &rslt); }},
        {"chip0_serdes_eye_scan_full_process",
         [] { return chip0_serdes_eye_scan_full(0, 36, text, sizeof(text), &offset); }},
    };
    // A saved plan is needed to reach the failure. Without one the rate read returns 0 before it
    // calls the class, and the scan would not stop here.
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 15);
    model->script("tavsd_get_ds_data_rate", 2);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.scan);
        model->clear_calls();
        hk::clear_log();
        // Two layers add their step: status 2 becomes 0x23 in the rate read and 0x233 in the scan,
        // both failing at their step 3.
        EXPECT_EQ(r.run(), 0x233u);
        // The match covers the whole log, so a further line from either layer fails the test as
        // well. The inner function's line comes first.
        EXPECT_TRUE(std::regex_match(
            hk::log_text(),
            std::regex(
                "Serdes chk err chip0_serdes_get_data_rate \\d+: ret ret 0x2\r\n" +
                ChkErr(r.scan, "chip_serdes_get_data_rate\\(chip_id, phy_sds_id, &data_rate_k\\)", 0x23) +
                "\r\n")))
            << hk::log_text();
        ASSERT_EQ(model->calls().size(), 1u);
        EXPECT_EQ(model->calls()[0].slot, "tavsd_get_ds_data_rate");
        // The call recorded no held busy words, and they are free after the return too, so the
        // early exit has nothing to release.
        EXPECT_EQ(model->calls()[0].held, 0u);
        EXPECT_TRUE(BusyFree(0, 5));
    }
}

TEST_F(ReportTest, ClockSliceTxAndLaneReportsJoinTheSavedPlansAndTheClassText) {
    // Lane 39 is lane 3 of macro 5, so the clock slice plans go in under indexes 0 and 1 and the
    // lane plan under index 3. The two slices get different plans and reference clocks so that a
    // mix-up shows in the text.
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 1, 15);
    Save(5, TAVIX_SAVE_TYPE_CS_REFCLK_SEL, 1, 1);
    Save(5, TAVIX_SAVE_TYPE_REFCLK_KHZ, 0, 100000);
    Save(5, TAVIX_SAVE_TYPE_REFCLK_KHZ, 1, 156250);
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 3, 15);
    char text[512] = {};
    u32 offset = 0;
    // Slice argument 2 asks for both slices in one report. Slice 1 selects reference clock 1 and
    // therefore shows 156250, while slice 0 shows 100000.
    ASSERT_EQ(chip0_serdes_show_cs_cfg(0, 39, 2, text, sizeof(text), &offset), 0u);
    EXPECT_EQ(std::string(text, offset),
              "[fw]\nCS or PLL0 PLAN_ID = 13 [cs0 ref100000]\nCS or PLL1 PLAN_ID = 15 [cs1 ref156250]");
    offset = 0;
    // The lane report prints just the slice that feeds the lane. Answering 1 here makes it show
    // PLL1 and leave PLL0 out.
    model->out("tavsd_get_spine_sel", [](const Call &) { return 1u; });
    ASSERT_EQ(chip0_serdes_show_ds_cfg(0, 39, text, sizeof(text), &offset), 0u);
    EXPECT_EQ(std::string(text, offset),
              "[fw]\nCS or PLL1 PLAN_ID = 15 [cs1 ref156250]\n DS PLAN_ID = 15[tx3][rx3]");

    model->script("tavsd_show_cs_cfg", 6);
    offset = 0;
    EXPECT_EQ(chip0_serdes_show_cs_cfg(0, 39, 0, text, sizeof(text), &offset), 0x64u);
    model->empty("tavsd_get_fw_version", TAVIX_SERDES_MODEL_TQ5BP_V200);
    // An emptied slot yields 14, which is 0xe, and step 3 makes it 0xe3. The failure scripted for
    // tavsd_show_cs_cfg does not appear, because the report ends at the version, before it reaches
    // that slot.
    EXPECT_EQ(chip0_serdes_show_cs_cfg(0, 39, 0, text, sizeof(text), &offset), 0xe3u);
    // The lane report ORs what its three parts returned.
    EXPECT_EQ(chip0_serdes_show_ds_cfg(0, 39, text, sizeof(text), &offset), SERDES_STEP(0xe3, 4));
}

// A report whose next piece does not fit ends with 1 and the text before it; a heading that does not
// fit leaves its clock slice or lane unread by the class.
TEST_F(ReportTest, AReportThatDoesNotFitEndsWithOneAtTheFirstPieceLeftOut) {
    Save(5, TAVIX_SAVE_TYPE_CS_RATE_PLAN_ID, 0, 13);
    Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 3, 15);
    const std::string plan_header =
        "\nplan id\tdata_rate\trefclk\tcsh_flg\ths_freq \tcs_div0\tcs_div1\ttx_cfg\trx_cfg\trxo_32b\t\n";
    struct {
        const char *what;
        std::function<u32(char *, u32, u32 *)> call;
        // Each room ends inside a piece. In the lane map the newline and first entry take 12
        // characters and the second entry would need 23, so a room of 20 must leave that entry out
        // whole and not cut it.
        u32 room;
        std::string text;
        const char *unread_slot;
    } cases[] = {
        {"lane map", [](char *t, u32 len, u32 *off) { return chip0_serdes_show_id_map(0, t, len, off); }, 20,
         "\n[00:03,00] ", nullptr},
        {"plans", [](char *t, u32 len, u32 *off) { return chip0_serdes_show_fre_plan(0, 0, t, len, off); },
         static_cast<u32>(plan_header.size() + 5), plan_header, nullptr},
        {"clock slice",
         [](char *t, u32 len, u32 *off) { return chip0_serdes_show_cs_cfg(0, 39, 0, t, len, off); }, 14,
         "[fw]", "tavsd_show_cs_cfg"},
        {"tx", [](char *t, u32 len, u32 *off) { return chip0_serdes_show_tx_cfg(0, 39, t, len, off); }, 10,
         "", "tavsd_show_tx_cfg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        char text[512] = {};
        u32 offset = 0;
        EXPECT_EQ(c.call(text, c.room, &offset), 1u);
        // The offset counts whole pieces only, so the string built from it must not contain the
        // start of the piece that was left out.
        EXPECT_EQ(std::string(text, offset), c.text);
        if (c.unread_slot != nullptr) {
            EXPECT_TRUE(model->calls(c.unread_slot).empty());
        }
    }
}

TEST_F(ReportTest, RegisterAccessByAddressReachesTheLanesMacroWindow) {
    u32 value = 0;
    // Odd addresses are refused with 1 for reads and writes alike, and so is a null output at an
    // even address. The two checks after these calls prove that none of them touched the window.
    EXPECT_EQ(chip0_serdes_read_reg_by_addr(0, 44, 0x1001, &value), 1u);
    EXPECT_EQ(chip0_serdes_write_reg_by_addr(0, 44, 0x1001, 5), 1u);
    EXPECT_EQ(chip0_serdes_read_reg_by_addr(0, 44, 0x1000, nullptr), 1u);
    EXPECT_EQ(AllWrites(), 0u);
    EXPECT_TRUE(soc.serdes(0, 6).log().empty());

    // The byte offset in the window is twice the register address: 0x4000 lands at 0x8000, and
    // 0x4002 at 0x8004. Lanes 44 and 47 both belong to macro 6 and so reach the same window.
    soc.serdes(0, 6).poke(0x8000, 0xBEEF);
    EXPECT_EQ(chip0_serdes_read_reg_by_addr(0, 44, 0x4000, &value), 0u);
    EXPECT_EQ(value, 0xBEEFu);
    EXPECT_EQ(chip0_serdes_write_reg_by_addr(0, 47, 0x4002, 0x1234), 0u);
    EXPECT_EQ(soc.serdes(0, 6).peek(0x8004), 0x1234u);
    // Lanes end at 67, so the lookup for 68 fails with 18, which is 0x12, and step 2 turns it into
    // 0x122.
    EXPECT_EQ(chip0_serdes_read_reg_by_addr(0, 68, 0x4000, &value), 0x122u);
    EXPECT_TRUE(LogMatches(
        ChkErr("chip0_serdes_read_reg_by_addr",
               "chip_get_serdes_info_all\\(chip_id, phy_sds_id, \\(void \\*\\)&chip_info, NULL\\)", 18)));
    // Past the window: the register layer refuses it.
    EXPECT_EQ(chip0_serdes_read_reg_by_addr(0, 44, 0x40000, &value), SERDES_STEP(0x33, 3));
}

TEST_F(ReportTest, FieldByNameChecksItsArgumentsBeforeTheMap) {
    u32 value = 0;
    // Macro ids run from 0 to 10, so 11 is the first one refused. Argument errors return a bare 1
    // or 2 with no step digit, unlike the failed search at the end of this test.
    EXPECT_EQ(chip0_serdes_name_read(0, 11, 0, "CS_CSR0", &value), 2u);
    EXPECT_TRUE(
        LogMatches("Serdes para err chip0_serdes_name_read \\d+: macro_id >= chip_info->chip_macro_num\r\n"));
    EXPECT_EQ(chip0_serdes_name_read(0, 5, 0, nullptr, &value), 1u);
    EXPECT_EQ(chip0_serdes_name_write(0, 5, 0, nullptr, 1), 1u);
    // The fake map is empty: the search fails inside the field layer.
    EXPECT_EQ(chip0_serdes_name_write(0, 5, 0, "CS_CSR0", 1), SERDES_STEP(SERDES_STEP(1, 2), 3));
}

TEST_F(ReportTest, StatusByTypeReadsTheLockOrTheReferenceClockLoss) {
    TAVIX_KEY_STATUS_S key = {0, 6, 1, 1, 0};
    TAVIX_DATA_STATUS_S data = {9};
    // The slot answers 1 only if its first argument is 1, so a status of 1 shows that the key's
    // value was passed through. The starting 9 is a value that neither status type produces here.
    model->out("tavsd_status_get", [](const Call &c) { return c.args[0] == 1 ? 1u : 0u; });
    EXPECT_EQ(chip0_serdes_status_get(&key, &data), 0u);
    EXPECT_EQ(data.status, 1u);
    auto call = model->calls("tavsd_status_get").at(0);
    EXPECT_EQ(call.macro, 6u);
    EXPECT_EQ(call.ds, 1u);

    // Type 1 depends on the macro's configuration window: with 0x8 at offset 0x6400 of macro 6 the
    // status is 2.
    soc.cfg(0, 6).set_reset(0x6400, 0x8);
    key.status_type = 1;
    EXPECT_EQ(chip0_serdes_status_get(&key, &data), 0u);
    EXPECT_EQ(data.status, 2u);

    key.status_type = 2;
    data.status = 9;
    EXPECT_EQ(chip0_serdes_status_get(&key, &data), 7u);
    EXPECT_EQ(data.status, 9u);
    // The type is still the refused 2, yet the result is 1 and not 7, so the macro id is checked
    // before the type.
    key.macro_id = 11;
    EXPECT_EQ(chip0_serdes_status_get(&key, &data), 1u);
    EXPECT_EQ(chip0_serdes_status_get(nullptr, &data), 1u);
    EXPECT_EQ(chip0_serdes_status_get(&key, nullptr), 1u);
}

TEST_F(ReportTest, AdcReadsDispatchByTypeAndRefuseTheRest) {
    TAVIX_ADC_PARA_S para = {};
    u16 code = 0;
    struct {
        u8 type;
        const char *slot;
        std::vector<std::uint64_t> args;
    } const cases[] = {
        {0, "tavsd_ss_get_adc", {0}},          {1, "tavsd_cs_get_adc", {1}},
        {2, "tavsd_ds_get_adc", {3, 2}},       {3, "tavsd_get_hvcc_lvcc", {3, 1, 0}},
        {4, "tavsd_get_hvcc_lvcc", {3, 0, 1}},
    };
    for (const auto &c : cases) {
        model->clear_calls();
        para.adc_type = c.type;
        EXPECT_EQ(chip0_serdes_get_adc(0, 59, &para, &code), 0u) << c.slot;
        ASSERT_EQ(model->calls().size(), 1u) << c.slot;
        EXPECT_EQ(model->calls()[0].slot, c.slot);
        EXPECT_EQ(model->calls()[0].args, c.args) << c.slot;
    }
    para.adc_type = 5;
    EXPECT_EQ(chip0_serdes_get_adc(0, 59, &para, &code), 4u);
    EXPECT_TRUE(LogHas("macro_id[8] phy_sds_id[59] adctype illegal[5]\n"));
    EXPECT_EQ(chip0_serdes_get_adc(0, 59, nullptr, &code), 1u);
    EXPECT_EQ(chip0_serdes_get_adc(0, 59, &para, nullptr), 2u);
    para.adc_type = 2;
    model->script("tavsd_ds_get_adc", 3);
    EXPECT_EQ(chip0_serdes_get_adc(0, 59, &para, &code), 0x35u);
}

TEST_F(ReportTest, FirmwareUpgradeReturnsTheClassStatusUnchanged) {
    u8 *buff = nullptr;
    u32 len = 0;
    // The status comes back as 0x51 with no step digit added and no check line logged, unlike the
    // other calls here that pass on a class failure.
    model->script("tavsd_upgrade_fw", 0x51);
    EXPECT_EQ(chip0_serdes_upgrade_fw(0, 2, 1, &buff, &len), 0x51u);
    EXPECT_FALSE(LogHas("Serdes chk err"));
    EXPECT_EQ(model->calls("tavsd_upgrade_fw")[0].macro, 2u);
    EXPECT_EQ(chip0_serdes_upgrade_fw(0, 11, 1, &buff, &len), 1u);
    model->empty("tavsd_upgrade_fw", TAVIX_SERDES_MODEL_TQ7BP_V200);
    hk::clear_log();
    EXPECT_EQ(chip0_serdes_upgrade_fw(0, 2, 1, &buff, &len), 14u);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Serdes call null function tavix_cfg_func->tavsd_upgrade_fw! \r"}));
}

TEST_F(ReportTest, PcieLinkLogWalksTheRangeAndStopsAtTheFirstFailure) {
    char text[256] = {};
    u32 offset = 0;
    EXPECT_EQ(chip0_serdes_pcie_link_log(0, 60, 0, text, sizeof(text), &offset), 0u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(chip0_serdes_pcie_link_log(0, 60, 1, nullptr, sizeof(text), &offset), 1u);
    // The range covers lanes 66, 67 and 68. The first two are lanes 2 and 3 of macro 10 and their
    // text stays in the buffer, although lane 68 does not exist and the call fails.
    EXPECT_EQ(chip0_serdes_pcie_link_log(0, 66, 3, text, sizeof(text), &offset), 0x122u);
    EXPECT_EQ(std::string(text, offset), "[key m10 d2][key m10 d3]");
    for (const Call &c : model->calls("tavsd_get_key_register_info")) {
        EXPECT_EQ(c.args[1], 0xC0000000u);
    }
    model->script("tavsd_get_key_register_info", 4);
    EXPECT_EQ(chip0_serdes_pcie_link_log(0, 60, 4, text, sizeof(text), &offset), 0x43u);
    // The calls were not cleared: two come from the range above and one from this walk of four
    // lanes, which therefore stopped at its first failure.
    EXPECT_EQ(model->calls("tavsd_get_key_register_info").size(), 3u);
}

TEST_F(ReportTest, FullEyePrintIsAStubAndTheVersionIsPrinted) {
    char text[16];
    u32 offset = 0;
    EXPECT_EQ(chip0_serdes_eye_scan_full_print(0, 36, text, sizeof(text), &offset), 1u);
    EXPECT_EQ(chip0_serdes_show_version(), 0u);
    // The comparison is with the whole log, so the stub above must not have logged anything
    // either.
    EXPECT_EQ(hk::log_text(), "Serdes Version: v1.1.06.01\n");
}

}  // namespace
}  // namespace serlane_ops_test
