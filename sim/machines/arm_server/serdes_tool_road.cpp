#include "serdes_tool_road.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "road_step.h"
#include "serdes_tool/tool_client.h"

namespace {

constexpr std::uint32_t kLaneRange = 1;  // the command addresses a range of lanes
constexpr std::uint32_t kPowerUp = 1;

}  // namespace

int run_serdes_tool_road(unsigned chip, unsigned lane)
{
    const std::string step = "power up chip " + std::to_string(chip) + " lane " + std::to_string(lane);
    std::printf("arm-server: road serdes-tool: %s through /dev/serdestool_dev\n", step.c_str());
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    int fd = client.Open();
    if (fd < 0) {
        std::printf("arm-server: road serdes-tool: open failed: %s (%d)\n", std::strerror(-fd), fd);
        return finish_road_step("serdes-tool", step, false, "");
    }
    tool::Cmd cmd;
    cmd.chip_id = chip;
    cmd.rw = tool::kWrite;
    cmd.start_sds_id = lane;
    cmd.sds_num = 1;
    cmd.cmd_type = kLaneRange;
    cmd.init_param = kPowerUp;
    tool::Reply r = client.Call(tool::kPower, cmd);
    client.Close();
    std::printf("arm-server: road serdes-tool: ioctl %ld, reply %u bytes: %s", r.ret, r.result_offset,
                r.text.empty() ? "(no text)\n" : r.text.c_str());
    if (!r.text.empty() && r.text.back() != '\n') {
        std::printf("\n");
    }
    return finish_road_step("serdes-tool", step, r.ret == 0, r.text);
}
