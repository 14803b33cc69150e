// The DFX query and set dispatchers: which keys they refuse, with which status and line, and how a
// failed function's status comes back.
#include <gtest/gtest.h>

#include <ostream>

#include "tool_fixture.h"

namespace serlane_test {
namespace {

// Holds one key that a dispatcher must refuse, together with the expected answer. The set flag
// picks Set or Query; type, start and num go through the Dfx constructor, and chip is written into
// the key afterwards.
struct DispatchCase {
    const char *name;
    bool set;
    u32 type;
    u32 chip;
    u32 start;
    u32 num;
    u32 status;
    const char *log;  // pattern of the whole log
};
// Test names carry the case's name, not its bytes (pointers and padding change from run to run).
void PrintTo(const DispatchCase &c, std::ostream *os) {
    *os << c.name;
}

class DfxDispatchTest : public ToolTest, public ::testing::WithParamInterface<DispatchCase> {};

// A refused key must give its status, leave the text empty and log exactly what the pattern says.
// regex_match has to cover the whole log, and a dot in this regex dialect matches neither a
// carriage return nor a line feed, so even a pattern that opens with .* admits a single line.
TEST_P(DfxDispatchTest, RefusesTheKeyWithItsStatusAndLine) {
    const DispatchCase &p = GetParam();
    Dfx d(p.type, p.start, p.num);
    d.key.cmd_para.chip_id = p.chip;

    EXPECT_EQ(p.set ? d.Set() : d.Query(), p.status);
    EXPECT_EQ(d.Text(), "");
    EXPECT_TRUE(std::regex_match(hk::log_text(), std::regex(p.log))) << hk::log_text();
}

// The number after the function name is matched as any digits, so the cases do not depend on its
// value.
#define QUERY_ERR "Serdes para err chip_serdes_info_query_cmd [0-9]+: "
#define SET_ERR "Serdes para err chip_serdes_info_set_cmd [0-9]+: "
// Each case spoils one thing in an otherwise usable key, so the status can be traced to one check.
// Types 28 and 14 are the first indexes past the two tables. Lanes 60 + 9 give 69, while 68 + 0
// passes in a later test, which puts the limit of chip 0 at 68. An empty entry answers 19, which
// is (1 << 4) | 3, the logged 0x1 with a step below it. The case names become test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, DfxDispatchTest,
    ::testing::Values(
        DispatchCase{
            "QueryMarginEnEmpty", false, 11, 0, 0, 1, 19,
            "Serdes chk err chip_serdes_info_query_cmd [0-9]+: chip_serdes_info_query_operation\\[pst_key->"
            "cmd_type\\] == NULL ret 0x1\r\n"},
        DispatchCase{"QueryMarginResultEmpty", false, 12, 0, 0, 1, 19, ".*== NULL ret 0x1\r\n"},
        DispatchCase{"QueryType28", false, 28, 0, 0, 1, 2,
                     QUERY_ERR
                     "pst_key->cmd_type >= TAVIX_ARRAY_CNT\\(chip_serdes_info_query_operation\\)\r\n"},
        DispatchCase{"QueryTypeAllOnes", false, 0xFFFFFFFF, 0, 0, 1, 2,
                     QUERY_ERR "pst_key->cmd_type >= .*\r\n"},
        DispatchCase{
            "SetLoopTypeEmpty", true, 1, 0, 0, 1, 19,
            "Serdes chk err chip_serdes_info_set_cmd [0-9]+: chip_serdes_info_set_operation\\[pst_key->"
            "cmd_type\\] == NULL ret 0x1\r\n"},
        DispatchCase{"SetCoarseTuneEmpty", true, 10, 0, 0, 1, 19, ".*== NULL ret 0x1\r\n"},
        DispatchCase{"SetFineTuneEmpty", true, 11, 0, 0, 1, 19, ".*== NULL ret 0x1\r\n"},
        DispatchCase{"SetType14", true, 14, 0, 0, 1, 2,
                     SET_ERR "pst_key->cmd_type >= TAVIX_ARRAY_CNT\\(chip_serdes_info_set_operation\\)\r\n"},
        DispatchCase{"QueryUnregisteredChip", false, 19, 1, 0, 1, 4, QUERY_ERR "\\(chip_info == NULL\\)\r\n"},
        DispatchCase{"SetUnregisteredChip", true, 13, 7, 0, 1, 4, SET_ERR "\\(chip_info == NULL\\)\r\n"},
        DispatchCase{"QueryLanesBeyondTheChip", false, 19, 0, 60, 9, 5,
                     QUERY_ERR "sds_num > chip_info->chip_phy_serdes_num\r\n"},
        DispatchCase{"SetLanesBeyondTheChip", true, 13, 0, 60, 9, 5,
                     SET_ERR "sds_num > chip_info->chip_phy_serdes_num\r\n"},
        // 1 + 0xFFFFFFFF is 0 in 32 bits.
        DispatchCase{"QueryLaneCountThatWraps", false, 0, 0, 1, 0xFFFFFFFF, 5, QUERY_ERR "sds_num > .*\r\n"},
        DispatchCase{"SetLaneCountThatWraps", true, 13, 0, 1, 0xFFFFFFFF, 5, SET_ERR "sds_num > .*\r\n"}),
    [](const ::testing::TestParamInfo<DispatchCase> &i) { return std::string(i.param.name); });

TEST_F(ToolTest, DispatchersRefuseAMissingKeySinkOrText) {
    Dfx d(SERDES_GET_TX_SWING, 0, 1);
    EXPECT_EQ(chip_serdes_info_query_cmd(nullptr, &d.sink), 1u);
    EXPECT_EQ(chip_serdes_info_set_cmd(&d.key, nullptr), 1u);
    // The text pointer is cleared last, because the first call needs a whole sink to show that the
    // missing key alone is refused.
    d.sink.out_str = nullptr;
    EXPECT_EQ(d.Query(), 1u);
    // The count of three between the anchors asks for one such line per call and nothing else in
    // the log.
    EXPECT_TRUE(
        LogMatches("^(Serdes para err chip_serdes_info_(query|set)_cmd [0-9]+: \\(pst_key == NULL\\) \\|\\| "
                   "\\(pst_data == NULL\\) \\|\\| \\(pst_data->out_str == NULL\\)\r\n){3}$"))
        << hk::log_text();
}

// A start lane of 68 with no lanes passes the dispatcher; the report then finds no lane.
TEST_F(ToolTest, ReportFailureIsWrappedOnce) {
    // Despite its name this type is a usable index: it reaches chip_serdes_query_dump_adapt_log,
    // as the log below shows.
    Dfx adapt_log(SERDES_CMD_INFO_TYPE_END, 0, 1);
    EXPECT_EQ(adapt_log.Query(), 0x400016u);  // ((0x4000 << 4) | 1) << 4 | 6
    // The inner failure is logged first. Each level logs the status it was handed before adding
    // its own step, so the report shows 0x4000 and the dispatcher 0x40001.
    EXPECT_TRUE(
        LogMatches("Serdes chk err chip_serdes_query_dump_adapt_log [0-9]+: chip_serdes_dump_adapt_log\\(pst_"
                   "key->cmd_para.chip_id, pst_key->cmd_para.start_sds_id, pst_data->out_str, pst_data->str_"
                   "len, &pst_data->result_offset\\) ret 0x4000\r\nSerdes chk err chip_serdes_info_query_cmd "
                   "[0-9]+: chip_serdes_info_query_operation\\[pst_key->cmd_type\\]\\(pst_key, pst_data\\) "
                   "ret 0x40001\r\n"))
        << hk::log_text();

    Dfx cdr(SERDES_GET_CDR_CFG, 68, 0);
    // The lowest hex digit is the dispatcher's step and the next one the report's; the digits
    // above them are not checked here.
    EXPECT_EQ(cdr.Query() & 0xF, 6u);
    EXPECT_EQ((cdr.Query() >> 4) & 0xF, 2u);  // the lane lookup step
    Dfx map(SERDES_GET_MACRO_LANE_MAP, 68, 0);
    EXPECT_EQ(map.Query(), 0u);  // the map ignores the lanes
    EXPECT_NE(map.Text(), "");
}

TEST(DfxTables, QueryAndSetTablesHaveTheirEntries) {
    EXPECT_EQ(ARRAY_SIZE(chip_serdes_info_query_operation), 28u);
    EXPECT_EQ(ARRAY_SIZE(chip_serdes_info_set_operation), 14u);
    for (u32 t = 0; t < 28; ++t) {
        // Comparing two conditions makes the loop fail both when a listed entry gets a function
        // and when another entry loses its own.
        EXPECT_EQ(chip_serdes_info_query_operation[t] == nullptr, t == 11 || t == 12) << t;
    }
    for (u32 t = 0; t < 14; ++t) {
        EXPECT_EQ(chip_serdes_info_set_operation[t] == nullptr, t == 1 || t == 10 || t == 11) << t;
    }
    EXPECT_EQ(chip_serdes_info_query_operation[SERDES_EYESCAN_FULL_PRINT], chip_serdes_query_eye_full_print);
    EXPECT_EQ(chip_serdes_info_query_operation[27], chip_serdes_query_dump_adapt_log);
    EXPECT_EQ(chip_serdes_info_set_operation[SERDES_TX_PRESET], chip_serdes_cmd_tx_preset);
    EXPECT_EQ(chip_serdes_info_set_operation[SERDES_ADAPT_SET], chip_serdes_cmd_set_adapt);
}

}  // namespace
}  // namespace serlane_test
