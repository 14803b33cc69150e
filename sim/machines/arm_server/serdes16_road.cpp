/*
 * Sends SerDes tool commands to the device in two ways. run_serdes16_road() builds a fixed table
 * of records for one macro and one of its lanes and hands it to run_serdes_tool_steps(), which
 * stops at the first failure. The other way starts from text: parse_tool_command() checks it
 * against the iotype and field tables, and run_tool_commands() builds the records from the parsed
 * pairs and goes on after a failure. Parsing has to come first, since the run does not check the
 * fields again.
 */
#include "serdes16_road.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "hostkernel/harness.h"
#include "serdes_tool/tool_client.h"
#include "arm_server.h"
#include "runner/failure.h"
#include "runner/options.h"
#include "serdes_tool_road.h"

namespace {

constexpr unsigned kMacro = 5;
constexpr unsigned kLane = 36;  // lane 4 of macro 5
constexpr std::uint32_t kSscSet = 2;
constexpr std::uint32_t kResetLaneReinit = 1;
constexpr std::uint32_t kMacroLanes = 8;
constexpr std::uint32_t kMainInfoPcieLog = 3;
constexpr std::uint32_t kEyeFourPoint = 0;
constexpr std::uint32_t kBothDirections = 2;

// Puts id in both macro_id and start_sds_id, so one helper serves the macro and the lane commands;
// sub tells which of the two is meant. A read leaves rw at 0.
tool::Cmd power(unsigned chip, std::uint32_t sub, unsigned id, bool write, std::uint32_t type) {
    tool::Cmd c;
    c.chip_id = chip;
    c.cmd_type = sub;
    c.macro_id = id;
    c.start_sds_id = id;
    c.rw = write ? tool::kWrite : 0;
    c.init_param = type;
    return c;
}

// The iotypes as a tool command names them, without their IOCTL_TYPE_ prefix.
const struct {
    const char *name;
    unsigned iotype;
} kIotypes[] = {
    {.name = "POWER", .iotype = tool::kPower},
    {.name = "RESET", .iotype = tool::kReset},
    {.name = "SYS_RESERVE", .iotype = tool::kSysReserve},
    {.name = "TXCFG", .iotype = tool::kTxCfg},
    {.name = "RXCFG", .iotype = tool::kRxCfg},
    {.name = "IMPEDANCE", .iotype = tool::kImpedance},
    {.name = "CDR", .iotype = tool::kCdr},
    {.name = "ADAPT", .iotype = tool::kAdapt},
    {.name = "DRAVIK", .iotype = tool::kDravik},
    {.name = "DPM", .iotype = tool::kDpm},
    {.name = "FW", .iotype = tool::kFw},
    {.name = "MAP", .iotype = tool::kMap},
    {.name = "MAININFO", .iotype = tool::kMainInfo},
    {.name = "FREQPLAN", .iotype = tool::kFreqPlan},
    {.name = "ALOS", .iotype = tool::kAlos},
    {.name = "REG", .iotype = tool::kReg},
    {.name = "VOLTAGE", .iotype = tool::kVoltage},
    {.name = "LOOP", .iotype = tool::kLoop},
    {.name = "PRBS", .iotype = tool::kPrbs},
    {.name = "PN", .iotype = tool::kPn},
    {.name = "EYE", .iotype = tool::kEye},
    {.name = "SSC", .iotype = tool::kSsc},
    {.name = "DUMP", .iotype = tool::kDump},
};

// A field value: decimal or 0x hex up to 0xffffffff, or a negative decimal down to INT32_MIN.
bool number(const std::string &v, std::uint32_t &out) {
    const bool negative = !v.empty() && v[0] == '-';
    unsigned long n = 0;
    // The minus sign is cut off and the magnitude checked alone, up to 0x80000000. Only the branch
    // without a sign passes base 0, which is what lets it take a 0x prefix.
    if (negative ? !runner::take_unsigned(v.substr(1), 0, 0x80000000UL, n).ok()
                 : !runner::take_unsigned(v, 0, 0xFFFFFFFFUL, n, 0).ok()) {
        return false;
    }
    // The subtraction wraps, which gives the two's complement bits: "-1" becomes 0xFFFFFFFF and
    // "-2147483648" becomes 0x80000000.
    out = negative ? static_cast<std::uint32_t>(0 - n) : static_cast<std::uint32_t>(n);
    return true;
}

// The record's numeric fields by name, in record order; FieldName (text) shares its bytes with
// fw_len, fw_type and fw_buff, ret_val is signed.
const struct {
    const char *name;
    std::uint32_t tool::Cmd::*field;
} kNumericFields[] = {
    {.name = "chip_id", .field = &tool::Cmd::chip_id},
    {.name = "start_sds_id", .field = &tool::Cmd::start_sds_id},
    {.name = "sds_num", .field = &tool::Cmd::sds_num},
    {.name = "direction", .field = &tool::Cmd::direction},
    {.name = "fw_len", .field = &tool::Cmd::fw_len},
    {.name = "fw_type", .field = &tool::Cmd::fw_type},
    {.name = "cur_field_id", .field = &tool::Cmd::cur_field_id},
    {.name = "dump_log_type", .field = &tool::Cmd::dump_log_type},
    {.name = "cmd_type", .field = &tool::Cmd::cmd_type},
    {.name = "chnl_sel", .field = &tool::Cmd::chnl_sel},
    {.name = "tap1_type", .field = &tool::Cmd::tap1_type},
    {.name = "macro_id", .field = &tool::Cmd::macro_id},
    {.name = "init_param", .field = &tool::Cmd::init_param},
    {.name = "val0", .field = &tool::Cmd::val0},
    {.name = "rw", .field = &tool::Cmd::rw},
};

// Every field a command may set, as a usage error lists them.
std::string field_list() {
    // FieldName and ret_val are added by hand because they are not in kNumericFields; a new field
    // outside that table has to be added here, in known_field() and in set_field().
    std::string list = "FieldName";
    for (const auto &numeric : kNumericFields) {
        list += std::string(", ") + numeric.name;
    }
    return list + ", ret_val";
}

// Lets the parser tell a bad value for a real field from a name that does not exist.
bool known_field(const std::string &name) {
    return name == "FieldName" || name == "ret_val" ||
           std::any_of(std::begin(kNumericFields), std::end(kNumericFields),
                       [&](const auto &numeric) { return name == numeric.name; });
}

// Sets one field of the record by its name.
bool set_field(tool::Cmd &c, const std::string &name, const std::string &value) {
    // Handled before number() runs, because its value is text such as "0,47,2,33,0" and would not
    // parse as a number. More than 64 characters is refused, though the record has been changed by
    // then.
    if (name == "FieldName") {
        c.field_name = value;
        return value.size() <= 64;
    }
    std::uint32_t n = 0;
    if (!number(value, n)) {
        return false;
    }
    // The table's member pointers pick the field to write, so a new numeric field needs only a
    // table row. An unknown name falls through to the false at the end, even with a good value.
    for (const auto &numeric : kNumericFields) {
        if (name == numeric.name) {
            c.*numeric.field = n;
            return true;
        }
    }
    if (name == "ret_val") {
        // The bits are kept and read as signed, so "ret_val=-1" and "ret_val=0xffffffff" both
        // store -1.
        c.ret_val = static_cast<std::int32_t>(n);
        return true;
    }
    return false;
}

}  // namespace

runner::Status run_serdes16_road(unsigned chip) {
    // The last lane of the link log is inclusive: 36 + 8 - 1 = 43, so the line says lanes 36-43.
    std::printf(
        "arm-server: road serdes-tool: chip %u macro %u power up, lane %u down, read, up; macro %u ssc, "
        "init; lane %u "
        "firmware, reset; lanes %u-%u link log; lane %u eye, loop, prbs\n",
        chip, kMacro, kLane, kMacro, kLane, kLane, kLane + kMacroLanes - 1, kLane);
    // Filled by hand, not by lane_cmd(), because it addresses the macro and not a lane.
    tool::Cmd ssc;
    ssc.chip_id = chip;
    ssc.macro_id = kMacro;
    ssc.init_param = kSscSet;
    ssc.field_name = "0,47,2,33,0";
    tool::Cmd reinit = lane_cmd(chip, kLane, 0);
    reinit.cmd_type = kResetLaneReinit;
    tool::Cmd link_log = lane_cmd(chip, kLane, kMacroLanes);
    link_log.val0 = kMainInfoPcieLog;
    tool::Cmd eye = lane_cmd(chip, kLane, 0);
    eye.cmd_type = kEyeFourPoint;
    tool::Cmd loop = lane_cmd(chip, kLane, 0);
    loop.rw = tool::kWrite;
    loop.val0 = kLoopParTx2Rx;
    // One record sets both directions here, where the 30G road sends one for TX and another for
    // RX.
    tool::Cmd prbs = lane_cmd(chip, kLane, 1);
    prbs.rw = tool::kWrite;
    prbs.direction = kBothDirections;
    prbs.val0 = kPrbs31;
    tool::Cmd prbs_status = lane_cmd(chip, kLane, 1);
    prbs_status.cmd_type = kPrbsStatus;
    // The order matters: the macro is powered up before its lane is touched, the lane is up again
    // before the later steps use it, and PRBS is started before its status is read.
    const SerdesToolStep steps[] = {
        {.what = "16G macro power up",
         .iotype = tool::kPower,
         .cmd = power(chip, kSubMacro, kMacro, true, kPowerUp)},
        {.what = "16G lane power down",
         .iotype = tool::kPower,
         .cmd = power(chip, kSubLane, kLane, true, kPowerDown)},
        {.what = "16G lane power read",
         .iotype = tool::kPower,
         .cmd = power(chip, kSubLane, kLane, false, 0)},
        {.what = "16G lane power up",
         .iotype = tool::kPower,
         .cmd = power(chip, kSubLane, kLane, true, kPowerUp)},
        {.what = "16G macro ssc", .iotype = tool::kSsc, .cmd = ssc},
        {.what = "16G macro init",
         .iotype = tool::kPower,
         .cmd = power(chip, kSubMacro, kMacro, true, kPowerInit)},
        {.what = "16G firmware read", .iotype = tool::kFw, .cmd = lane_cmd(chip, kLane, 1)},
        {.what = "16G lane reset", .iotype = tool::kReset, .cmd = reinit},
        {.what = "16G pcie link log", .iotype = tool::kMainInfo, .cmd = link_log},
        {.what = "16G eye four point", .iotype = tool::kEye, .cmd = eye},
        {.what = "16G loop par_tx2rx", .iotype = tool::kLoop, .cmd = loop},
        {.what = "16G prbs31 tx and rx", .iotype = tool::kPrbs, .cmd = prbs},
        {.what = "16G prbs status", .iotype = tool::kPrbs, .cmd = prbs_status},
    };
    return run_serdes_tool_steps(steps);
}

runner::Status parse_tool_command(const std::string &text, ToolCommand &out) {
    std::istringstream in(text);
    std::string word;
    // Clears what an earlier parse left in out. After a failure out can still hold the text, the
    // iotype and the fields before the bad one, so use it only on success.
    out = ToolCommand{};
    out.text = text;
    if (!(in >> word)) {
        return runner::Status::failure("names no iotype");
    }
    bool known = false;
    for (const auto &iotype : kIotypes) {
        if (word == iotype.name) {
            out.iotype = iotype.iotype;
            known = true;
        }
    }
    if (!known) {
        return runner::Status::failure("names no iotype");
    }
    // A scratch record that is thrown away: setting each field on it finds bad names and values
    // now, before the device is opened.
    tool::Cmd probe;
    while (in >> word) {
        // Splits at the first '=', so a value may hold further ones. Words end at white space, so
        // a value cannot contain a space.
        std::size_t eq = word.find('=');
        if (eq == std::string::npos || !set_field(probe, word.substr(0, eq), word.substr(eq + 1))) {
            // A name the record lacks: the ones it has.
            const bool named = eq != std::string::npos && known_field(word.substr(0, eq));
            return runner::Status::failure("has a bad field " + runner::shown(word) +
                                           (named ? "" : " (fields: " + field_list() + ")"));
        }
        // Pairs keep their order and duplicates stay, so when a field is given twice the later
        // value wins as the record is filled.
        out.fields.emplace_back(word.substr(0, eq), word.substr(eq + 1));
    }
    return {};
}

runner::Status run_tool_commands(const std::vector<ToolCommand> &commands) {
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    int fd = client.open();
    // A failed open gives a negative errno value, hence the sign change for strerror().
    if (fd < 0) {
        std::printf("arm-server: tool: open failed: %s (%d)\n", std::strerror(-fd), fd);
        return runner::fail(kArmServer, "tool: open /dev/serdestool_dev");
    }
    runner::Status status;
    for (const ToolCommand &c : commands) {
        // A fresh record for each command, so no field carries over from the one before. The
        // result of set_field() can be dropped because the parser has already accepted the same
        // pairs.
        tool::Cmd cmd;
        for (const auto &[name, value] : c.fields) {
            (void)set_field(cmd, name, value);
        }
        const tool::Reply reply = client.call(c.iotype, cmd);
        serdes_tool_report("arm-server: tool ", c.text.c_str(), reply);
        if (tool_call_failed(c.iotype, reply)) {
            // Overwrites an earlier failure and lets the loop go on, so the returned status names
            // the last command that failed. With no failure it keeps its initial value.
            status = runner::fail(kArmServer, "tool " + c.text);
        }
    }
    client.close();
    return status;
}
