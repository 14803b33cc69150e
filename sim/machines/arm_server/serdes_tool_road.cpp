#include "serdes_tool_road.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "serdes_tool/tool_client.h"

namespace {

constexpr std::uint32_t kSubMacro = 0;  // POWER sub-commands
constexpr std::uint32_t kSubLane = 1;
constexpr std::uint32_t kPowerDown = 0;
constexpr std::uint32_t kPowerUp = 1;
constexpr std::uint32_t kPowerInit = 4;  // clock registers, then the macro's lanes from the init values

}  // namespace

bool tool_call_failed(unsigned iotype, const tool::Reply &r) {
    // The SSC command ORs in the status of the lanes' saved-state merge, whose API slot this chip
    // leaves empty (0x4000, "null function"); with that alone the switch itself took effect.
    constexpr std::int32_t kEmptyApiSlot = 0x4000;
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

runner::Status run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane) {
    std::printf(
        "arm-server: road serdes-tool: power up chip %u macro %u, read lane %u, through "
        "/dev/serdestool_dev\n",
        chip, macro, lane);
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    int fd = client.open();
    if (fd < 0) {
        std::printf("arm-server: road serdes-tool: open failed: %s (%d)\n", std::strerror(-fd), fd);
        return kSerdesToolRoad.end_step("open", false);
    }
    tool::Cmd up;
    up.chip_id = chip;
    up.rw = tool::kWrite;
    up.cmd_type = kSubMacro;
    up.macro_id = macro;
    up.init_param = kPowerUp;
    runner::Status status = serdes_tool_step(client, "macro power up", tool::kPower, up);
    if (status.ok()) {
        tool::Cmd read;
        read.chip_id = chip;
        read.cmd_type = kSubLane;
        read.start_sds_id = lane;
        status = serdes_tool_step(client, "lane power read", tool::kPower, read);
    }
    if (status.ok()) {
        tool::Cmd init = up;
        init.init_param = kPowerInit;
        status = serdes_tool_step(client, "macro init", tool::kPower, init);
    }
    for (std::uint32_t power : {kPowerDown, kPowerUp}) {
        if (status.ok()) {
            tool::Cmd set;
            set.chip_id = chip;
            set.rw = tool::kWrite;
            set.cmd_type = kSubLane;
            set.start_sds_id = lane;
            set.sds_num = 1;
            set.init_param = power;
            status = serdes_tool_step(client, power == kPowerUp ? "lane power up" : "lane power down",
                                      tool::kPower, set);
        }
    }
    if (status.ok()) {
        tool::Cmd fw;
        fw.chip_id = chip;
        fw.start_sds_id = lane;
        fw.sds_num = 1;
        status = serdes_tool_step(client, "firmware read", tool::kFw, fw);
    }
    client.close();
    return status;
}
