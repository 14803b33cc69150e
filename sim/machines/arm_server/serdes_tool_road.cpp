#include "serdes_tool_road.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "road_step.h"
#include "serdes_tool/tool_client.h"

namespace {

constexpr std::uint32_t kSubMacro = 0;  // POWER sub-commands
constexpr std::uint32_t kSubLane = 1;
constexpr std::uint32_t kPowerUp = 1;

}  // namespace

int serdes_tool_report(const char *prefix, const char *what, const tool::Reply &r)
{
    std::printf("%s%s: ioctl %ld, reply %u bytes: %s", prefix, what, r.ret, r.result_offset,
                r.text.empty() ? "(no text)\n" : r.text.c_str());
    if (!r.text.empty() && r.text.back() != '\n') {
        std::printf("\n");
    }
    return road_step_failed(r.ret == 0, r.text) ? 1 : 0;
}

int serdes_tool_step(tool::Client &client, const char *what, unsigned iotype, const tool::Cmd &cmd)
{
    tool::Reply r = client.Call(iotype, cmd);
    serdes_tool_report("arm-server: road serdes-tool: ", what, r);
    return finish_road_step("serdes-tool", what, r.ret == 0, r.text);
}

int run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane)
{
    std::printf("arm-server: road serdes-tool: power up chip %u macro %u, read lane %u, through /dev/serdestool_dev\n",
                chip, macro, lane);
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    int fd = client.Open();
    if (fd < 0) {
        std::printf("arm-server: road serdes-tool: open failed: %s (%d)\n", std::strerror(-fd), fd);
        return finish_road_step("serdes-tool", "open", false, "");
    }
    tool::Cmd up;
    up.chip_id = chip;
    up.rw = tool::kWrite;
    up.cmd_type = kSubMacro;
    up.macro_id = macro;
    up.init_param = kPowerUp;
    int status = serdes_tool_step(client, "macro power up", tool::kPower, up);
    if (status == 0) {
        tool::Cmd read;
        read.chip_id = chip;
        read.cmd_type = kSubLane;
        read.start_sds_id = lane;
        status = serdes_tool_step(client, "lane power read", tool::kPower, read);
    }
    client.Close();
    return status;
}
