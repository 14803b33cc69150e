/*
 * Holds what the SerDes roads share, and the basic power road built on it. A road fills a table of
 * records, and run_serdes_tool_steps() opens the device, sends them one by one through
 * serdes_tool_step() and closes it. Each reply is printed before tool_call_failed() judges it, so
 * the output shows the reply of a failed step too.
 */
#include "serdes_tool_road.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "serdes_tool/tool_client.h"

bool tool_call_failed(unsigned iotype, const tool::Reply &r) {
    // The SSC command ORs in the status of the lanes' saved-state merge, whose API slot this chip
    // leaves empty (0x4000, "null function"); with that alone the switch itself took effect.
    constexpr std::int32_t kEmptyApiSlot = 0x4000;
    // The status must equal 0x4000 exactly: with ret 0, an SSC status of 0x4000 passes but 0x4001
    // fails, as does 0x4000 from another iotype.
    if (iotype == tool::kSsc && r.status == kEmptyApiSlot) {
        return r.ret != 0;
    }
    return r.ret != 0 || r.status != 0;
}

void serdes_tool_report(const char *prefix, const char *what, const tool::Reply &r) {
    char status[32] = "";
    if (r.status != 0) {
        std::snprintf(status, sizeof(status), ", status 0x%x", static_cast<unsigned>(r.status));
    }
    // One call: a stop signal's line never lands inside the reply's last line.
    std::printf("%s%s: ioctl %ld%s, reply %u bytes: %s%s", prefix, what, r.ret, status, r.result_offset,
                r.text.empty() ? "(no text)\n" : r.text.c_str(),
                !r.text.empty() && r.text.back() != '\n' ? "\n" : "");
}

runner::Status serdes_tool_step(tool::Client &client, const char *what, unsigned iotype,
                                const tool::Cmd &cmd) {
    tool::Reply r = client.call(iotype, cmd);
    serdes_tool_report("arm-server: road serdes-tool: ", what, r);
    return kSerdesToolRoad.end_step(what, !tool_call_failed(iotype, r));
}

// Fields not set here keep the record's defaults; callers add rw, cmd_type or values on top.
tool::Cmd lane_cmd(unsigned chip, unsigned lane, std::uint32_t sds_num) {
    tool::Cmd c;
    c.chip_id = chip;
    c.start_sds_id = lane;
    c.sds_num = sds_num;
    return c;
}

runner::Status run_serdes_tool_steps(std::span<const SerdesToolStep> steps) {
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    int fd = client.open();
    if (fd < 0) {
        std::printf("arm-server: road serdes-tool: open failed: %s (%d)\n", std::strerror(-fd), fd);
        return kSerdesToolRoad.end_step("open", false);
    }
    runner::Status status;
    for (const SerdesToolStep &s : steps) {
        status = serdes_tool_step(client, s.what, s.iotype, s.cmd);
        if (!status.ok()) {
            // Leaves the loop and does not return, so the client is still closed after a failed
            // step.
            break;
        }
    }
    client.close();
    return status;
}

runner::Status run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane) {
    std::printf(
        "arm-server: road serdes-tool: power up chip %u macro %u, read lane %u, through "
        "/dev/serdestool_dev\n",
        chip, macro, lane);
    tool::Cmd up;
    up.chip_id = chip;
    up.rw = tool::kWrite;
    up.cmd_type = kSubMacro;
    up.macro_id = macro;
    up.init_param = kPowerUp;
    // Copied from the power-up record so that both address the same macro; only init_param
    // differs.
    tool::Cmd init = up;
    init.init_param = kPowerInit;
    tool::Cmd read = lane_cmd(chip, lane, 0);
    read.cmd_type = kSubLane;
    tool::Cmd lane_down = lane_cmd(chip, lane, 1);
    lane_down.rw = tool::kWrite;
    lane_down.cmd_type = kSubLane;
    lane_down.init_param = kPowerDown;
    tool::Cmd lane_up = lane_down;
    lane_up.init_param = kPowerUp;
    // The macro is powered up before its lane is read, and the lane is powered up again before its
    // firmware is read.
    const SerdesToolStep steps[] = {
        {.what = "macro power up", .iotype = tool::kPower, .cmd = up},
        {.what = "lane power read", .iotype = tool::kPower, .cmd = read},
        {.what = "macro init", .iotype = tool::kPower, .cmd = init},
        {.what = "lane power down", .iotype = tool::kPower, .cmd = lane_down},
        {.what = "lane power up", .iotype = tool::kPower, .cmd = lane_up},
        {.what = "firmware read", .iotype = tool::kFw, .cmd = lane_cmd(chip, lane, 1)},
    };
    return run_serdes_tool_steps(steps);
}
