// The tool device end to end: a tool process opens /dev/serdestool_dev and issues ioctls; the
// commands run through the lane API and the lane layer down to a recording macro model.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "fake_chip_ops.h"
#include "fake_macro_model.h"
#include "tool_fixture.h"

namespace serlane_test {
namespace {

using tool::Cmd;
using tool::Reply;

Cmd PowerWrite(u32 start, u32 num, u32 cmd_type, u32 init_param) {
    Cmd c;
    c.rw = tool::kWrite;
    c.start_sds_id = start;
    c.sds_num = num;
    c.cmd_type = cmd_type;
    c.init_param = init_param;
    return c;
}

TEST_F(ToolTest, PowerUpOfLanes4To7ReachesTheModelOfEachLane) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.fill("tavsd_set_ds_power");

    Reply r = client.call(tool::kPower, PowerWrite(4, 4, 1, SERDES_POWER_UP));

    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "lane[4] lane[5] lane[6] lane[7] power up success\n");
    EXPECT_EQ(r.str_len, 2048u);
    EXPECT_EQ(r.result_offset, r.text.size());
    EXPECT_EQ(r.value, 0u);
    // Lanes 4 to 11 are macro 2's lanes 0 to 7.
    EXPECT_EQ(model.calls(), (std::vector<fake::Call>{{"tavsd_set_ds_power", 0, 2, 0, 1},
                                                      {"tavsd_set_ds_power", 0, 2, 1, 1},
                                                      {"tavsd_set_ds_power", 0, 2, 2, 1},
                                                      {"tavsd_set_ds_power", 0, 2, 3, 1}}));
}

// A lane whose name does not fit in the text limit fails the command with the print status, and the
// tool gets the names that fit: that lane is powered, no later lane is.
TEST_F(ToolTest, PowerStopsAtTheLaneWhoseNameDoesNotFit) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.fill("tavsd_set_ds_power");
    Cmd c = PowerWrite(4, 4, 1, SERDES_POWER_UP);
    c.cur_field_id = 2048 - 12;  // room for "lane[4] " but not for "lane[5] " after it

    Reply r = client.call(tool::kPower, c);

    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.status, static_cast<std::int32_t>(TAVIX_ERR_PRINT));
    EXPECT_EQ(r.text, "lane[4] ");
    EXPECT_EQ(model.calls(), (std::vector<fake::Call>{{"tavsd_set_ds_power", 0, 2, 0, 1},
                                                      {"tavsd_set_ds_power", 0, 2, 1, 1}}));
}

TEST_F(ToolTest, PowerFailureOfOneLaneFailsTheLineAndTheToolStillGetsTheText) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.fill("tavsd_set_ds_power");
    model.script("tavsd_set_ds_power", 7);

    Reply r = client.call(tool::kPower, PowerWrite(20, 0, 1, SERDES_POWER_DOWN));

    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "lane[20] power down failed\n");
    EXPECT_EQ(model.calls().size(), 1u);  // sds_num 0 acts on one lane
}

TEST_F(ToolTest, PowerLaneRangeBeyondTheLastLaneIsRefusedBeforeAnyLane) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.fill("tavsd_set_ds_power");

    // 66 + 3 passes lane 67; 4 + 0xFFFFFFFD would wrap to 1 in 32 bits.
    for (Cmd c : {PowerWrite(66, 3, 1, 1), PowerWrite(4, 0xFFFFFFFD, 2, 1)}) {
        hk::clear_log();
        Reply r = client.call(tool::kPower, c);
        EXPECT_EQ(r.ret, 1);
        EXPECT_TRUE(
            LogMatches("Serdes para err cmd_power_process_write [0-9]+: start_sds_id \\+ sds_num > "
                       "CHIP0_SERDES_ALL_LANE_NUM\r\n"))
            << hk::log_text();
    }
    EXPECT_TRUE(model.calls().empty());
}

TEST_F(ToolTest, PowerOfAMacroTheChipDoesNotHaveEndsTheCommand) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ5BP_V200);
    model.fill("tavsd_set_ds_power");
    Cmd c = PowerWrite(0, 0, 0, SERDES_POWER_UP);
    c.macro_id = 11;

    Reply r = client.call(tool::kPower, c);

    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "macro[11] power up failed\n");
    EXPECT_TRUE(model.calls().empty());
}

TEST_F(ToolTest, PowerReadReportsTheStateInTheHeaderValue) {
    Cmd c;
    c.cmd_type = 0;  // the macro read is not supported
    Reply r = client.call(tool::kPower, c);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "macro power status unsupported\n");

    c.cmd_type = 4;
    r = client.call(tool::kPower, c);
    EXPECT_EQ(r.ret, 1);  // no text
    EXPECT_TRUE(LogMatches("[0-9]+ unknown command\\[4\\]\n[0-9]+ copy_to_user fail\n")) << hk::log_text();
}

// The handler's status goes back in the tool's own record (ret_val), whatever the reply's words say;
// a record too short to hold the field keeps what the tool put there.
struct StatusCase {
    const char *name;
    unsigned iotype;
    Cmd cmd;
    std::int32_t in_len;
    bool fail_model;  // the model refuses every lane power change
    long ret;
    std::int32_t status;
};
// Test names carry the case's name, not its bytes (pointers and padding change from run to run).
void PrintTo(const StatusCase &c, std::ostream *os) {
    *os << c.name;
}

class ToolStatusTest : public ToolTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ToolStatusTest, ReachesTheToolInItsRecord) {
    const StatusCase &c = GetParam();
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.fill("tavsd_set_ds_power");
    if (c.fail_model) {
        model.script("tavsd_set_ds_power", 7);
    }
    Cmd cmd = c.cmd;
    cmd.ret_val = 0x5A5A;  // what the tool put there
    Reply r = client.call(c.iotype, cmd, c.in_len);
    EXPECT_EQ(r.ret, c.ret);
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, ToolStatusTest,
    ::testing::Values(
        StatusCase{"Success", tool::kPower, PowerWrite(4, 1, 1, SERDES_POWER_UP), 120, false, 0, 0},
        StatusCase{"LaneRefused", tool::kPower, PowerWrite(20, 0, 1, SERDES_POWER_DOWN), 120, true, 0, 0x73},
        StatusCase{"RangePastTheLastLane", tool::kPower, PowerWrite(66, 3, 1, 1), 120, false, 1, 1},
        StatusCase{"UnknownCommandNumber", 23, Cmd{}, 120, false, 1, -1},
        StatusCase{"ShortRecord", tool::kPower, PowerWrite(20, 0, 1, SERDES_POWER_DOWN), 116, true, 0,
                   0x5A5A}),
    [](const ::testing::TestParamInfo<StatusCase> &i) { return std::string(i.param.name); });

// Records the copy-in refuses, each with its log line and the ioctl result 1.
struct CopyInCase {
    const char *name;
    std::int32_t in_len;
    std::int32_t out_len;
    std::uint32_t cur_field_id;
    const char *log;
};
// Test names carry the case's name, not its bytes (pointers and padding change from run to run).
void PrintTo(const CopyInCase &c, std::ostream *os) {
    *os << c.name;
}

class ToolCopyInTest : public ToolTest, public ::testing::WithParamInterface<CopyInCase> {};

TEST_P(ToolCopyInTest, IsRefusedWithItsLine) {
    const CopyInCase &p = GetParam();
    Cmd c;
    c.cur_field_id = p.cur_field_id;
    Reply r = client.call_raw(tool::kPower, c.encode(), p.in_len, p.out_len);
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(hk::log_text(), p.log);
    EXPECT_EQ(r.result_offset, 0u);  // nothing reached the tool
}

INSTANTIATE_TEST_SUITE_P(
    Records, ToolCopyInTest,
    ::testing::Values(CopyInCase{"InBuffLen121", 121, 4096, 0, "inBuffLen[121] is illegal, tavix_cmd 120\n"},
                      CopyInCase{"NegativeInBuffLen", -1, 4096, 0, "Copy information from user failed\n"},
                      CopyInCase{"OutBuffLen24", 120, 24, 0, "the output buff len is illegal[24:0]\n"},
                      CopyInCase{"CurFieldIdPastTheLimit", 120, 0x28000, 163817,
                                 "the output buff len is illegal[163840:163817]\n"},
                      CopyInCase{"CurFieldIdTooCloseToTheEnd", 120, 1000, 976,
                                 "the output buff len is illegal[1000:976]\n"}),
    [](const ::testing::TestParamInfo<CopyInCase> &i) { return std::string(i.param.name); });

TEST_F(ToolTest, CopyFailuresAreLoggedAtErrorLevel) {
    EXPECT_EQ(client.call_arg(tool::kPower, 0x10), 1);  // no header there
    proc.fault_at(client.in_addr() + 100);
    Reply r = client.call(tool::kPower, Cmd{});
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(hk::log_lines(), (std::vector<hk::LogLine>{{3, "Copy information from user failed"},
                                                         {3, "Copy information from user failed"}}));
}

TEST_F(ToolTest, MissingReplyBufferOrUnwritableToolBufferFailTheCall) {
    Reply r = [&] {
        hk::ScopedFault fault(hk::FaultSite::Kmalloc);
        return client.call(tool::kMap, Cmd{});
    }();
    EXPECT_EQ(r.ret, 1);
    EXPECT_TRUE(LogMatches("^[0-9]+ malloc cmd out buffer failed\n$")) << hk::log_text();

    hk::clear_log();
    proc.fault_at(client.out_addr() + tool::kHeadLen + 20);
    r = client.call(tool::kMap, Cmd{});
    EXPECT_EQ(r.ret, 1);
    EXPECT_TRUE(LogMatches("^[0-9]+ copy_to_user fail\n$")) << hk::log_text();
}

TEST_F(ToolTest, ShortRecordReadsAsZero) {
    Cmd c = PowerWrite(4, 4, 1, 1);
    // Only chip_id .. sds_num arrive: a read of sub-command 0.
    Reply r = client.call(tool::kPower, c, 12);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.text, "macro power status unsupported\n");
}

TEST_F(ToolTest, ChipIdEqualToChipnIsRefusedWithoutRunningTheCommand) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.fill("tavsd_set_ds_power");
    Cmd c = PowerWrite(4, 1, 1, 1);
    c.chip_id = 1;

    Reply r = client.call(tool::kPower, c);

    EXPECT_EQ(r.ret, -1);
    EXPECT_TRUE(LogMatches("^[0-9]+ current chipn=1,power chip1 failed\n$")) << hk::log_text();
    EXPECT_TRUE(model.calls().empty());
}

TEST_F(ToolTest, UnknownCommandNumberIsLoggedAndRefused) {
    Reply r = client.call(23, Cmd{});
    EXPECT_EQ(r.ret, 1);
    EXPECT_TRUE(LogMatches("^[0-9]+ unknown iotype\\[23\\]\n[0-9]+ copy_to_user fail\n$")) << hk::log_text();
}

TEST_F(ToolTest, CommandTwoRunsTheDumpOfCommandTwentyTwo) {
    Cmd c;
    c.start_sds_id = 5;
    c.cmd_type = 4;  // clock-slice configuration
    Reply dump = client.call(tool::kDump, c);
    std::vector<std::uint8_t> dump_bytes = client.reply_bytes();
    client.clear();
    Reply reserve = client.call(tool::kSysReserve, c);

    EXPECT_EQ(dump.ret, 0);
    EXPECT_EQ(dump.text.rfind("\n MacroId:2", 0), 0u) << dump.text;
    EXPECT_EQ(client.reply_bytes(), dump_bytes);
    EXPECT_EQ(reserve.ret, dump.ret);
}

TEST_F(ToolTest, ReplyCutByTheToolBufferKeepsTheFullEndAndTheRestFollows) {
    Reply whole = client.call(tool::kMap, Cmd{});
    ASSERT_EQ(whole.ret, 0);
    ASSERT_GT(whole.text.size(), 200u);

    tool::Client small(proc, 100);
    ASSERT_GE(small.open(), 0);
    hk::clear_log();
    Reply first = small.call(tool::kMap, Cmd{});
    EXPECT_EQ(first.ret, 0);
    EXPECT_EQ(first.result_offset, whole.result_offset);
    EXPECT_EQ(first.text, whole.text.substr(0, 88));
    EXPECT_EQ(hk::log_text(), "outBuffLen is too shot,outBuffLen=100, cur_offset=" +
                                  std::to_string(whole.result_offset) + "\n");

    // The tool asks for the rest from where its text ends.
    Cmd rest;
    rest.cur_field_id = 88;
    Reply second = client.call(tool::kMap, rest);
    EXPECT_EQ(second.ret, 0);
    EXPECT_EQ(first.text + second.text, whole.text);
}

// A reply whose text ends within a header's length of the end of the tool's buffer is cut where the
// buffer ends; the tool's bytes past outBuffLen stay as they were.
TEST_F(ToolTest, ReplyNearTheBufferEndIsCutAtTheBufferEnd) {
    Reply whole = client.call(tool::kMap, Cmd{});
    ASSERT_EQ(whole.ret, 0);
    ASSERT_GT(whole.text.size(), 100u);
    constexpr std::uint8_t kGuard = 0xA5;
    for (u32 over : {0u, 1u, 12u}) {
        SCOPED_TRACE(over);
        // Text and header pass outBuffLen by `over` bytes.
        const u32 out_len = whole.result_offset + tool::kHeadLen - over;
        const std::vector<std::uint8_t> guard(client.out_len(), kGuard);
        proc.poke(client.out_addr(), guard.data(), guard.size());
        hk::clear_log();

        Reply r =
            client.call_raw(tool::kMap, Cmd{}.encode(), tool::kRecordLen, static_cast<std::int32_t>(out_len));

        EXPECT_EQ(r.ret, 0);
        EXPECT_EQ(r.result_offset, whole.result_offset);
        EXPECT_EQ(r.text, whole.text.substr(0, out_len - tool::kHeadLen));
        EXPECT_EQ(hk::log_text(), over == 0
                                      ? std::string()
                                      : "outBuffLen is too shot,outBuffLen=" + std::to_string(out_len) +
                                            ", cur_offset=" + std::to_string(whole.result_offset) + "\n");
        const std::vector<std::uint8_t> bytes = client.reply_bytes();
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + out_len, bytes.end()),
                  std::vector<std::uint8_t>(bytes.size() - out_len, kGuard));
    }
}

TEST_F(ToolTest, SessionAppendsBehindTheTextItHolds) {
    fake::MacroModel model(TAVIX_SERDES_MODEL_TQ7BP_V200);
    model.fill("tavsd_set_ds_power");

    EXPECT_EQ(client.next(tool::kPower, PowerWrite(0, 2, 1, SERDES_POWER_UP)).ret, 0);
    EXPECT_EQ(client.next(tool::kPower, PowerWrite(0, 2, 1, SERDES_POWER_DOWN)).ret, 0);
    EXPECT_EQ(client.held(), "lane[0] lane[1] power up success\nlane[0] lane[1] power down success\n");
}

TEST_F(ToolTest, DirectCommandsWriteNothingFrom2048On) {
    Cmd c;
    c.cur_field_id = 2048;
    Reply r = client.call(tool::kPower, c);
    EXPECT_EQ(r.ret, 1);
    EXPECT_TRUE(LogMatches("^[0-9]+ copy_to_user fail\n$")) << hk::log_text();
}

TEST_F(ToolTest, OnlyRootMayOpenTheDevice) {
    std::optional<hk::DevNode> node = kernel.node("/dev/serdestool_dev");
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->uid, 0u);
    EXPECT_EQ(node->gid, 0u);
    EXPECT_EQ(node->mode & 0777, 0600u);

    hk::UserProcess user(1000, 1000);
    EXPECT_EQ(user.open("/dev/serdestool_dev", O_RDWR), -EACCES);
    EXPECT_EQ(user.open("/dev/serdestool_dev", O_RDONLY), -EACCES);
}

TEST_F(ToolTest, ReadAndWriteOnlyLog) {
    int fd = proc.open("/dev/serdestool_dev", O_RDWR);
    std::uint64_t buf = proc.map(64);
    EXPECT_EQ(proc.read(fd, buf, 16), 0);
    EXPECT_EQ(proc.write(fd, buf, 8), 0);
    EXPECT_EQ(hk::log_text(), "morvat_k_read read *ppos:0 size=16\nmorvat_k_write read *ppos:0 size=8 \n");
    EXPECT_EQ(proc.close(fd), 0);
}

TEST_F(ToolTest, FieldNameIsCutAtItsLastByte) {
    fake::ChipOps ops;
    Cmd c;
    c.rw = tool::kWrite;
    c.sds_num = 1;
    c.val0 = 7;
    c.field_name = std::string(64, 'N');

    Reply r = client.call(tool::kReg, c);

    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(ops.calls(), (std::vector<std::string>{"name_write(0,3,0," + std::string(63, 'N') + ",7)"}));
    EXPECT_EQ(r.text, "\nCHIP0 MACRO3 DS0 " + std::string(63, 'N') + " set to 0x7(7)  ");
}

}  // namespace
}  // namespace serlane_test
