#include "serdes_tool_road.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "hostkernel/harness.h"
#include "serdes_tool/tool_client.h"

namespace {

constexpr std::uint32_t kSubMacro = 0;  // POWER sub-commands
constexpr std::uint32_t kSubLane = 1;
constexpr std::uint32_t kPowerUp = 1;

// One step: prints the reply; a broken ioctl or a reply that says "failed" fails the road.
int step(tool::Client &client, const char *what, unsigned iotype, const tool::Cmd &cmd)
{
    tool::Reply r = client.Call(iotype, cmd);
    std::printf("arm-server: road serdes-tool: %s: ioctl %ld, reply %u bytes: %s", what, r.ret, r.result_offset,
                r.text.empty() ? "(no text)\n" : r.text.c_str());
    if (!r.text.empty() && r.text.back() != '\n') {
        std::printf("\n");
    }
    if (r.ret != 0 || r.text.find("failed") != std::string::npos) {
        std::printf("arm-server: road serdes-tool: %s failed\n", what);
        return 1;
    }
    return 0;
}

}  // namespace

int run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane)
{
    std::printf("arm-server: road serdes-tool: power up chip %u macro %u, read lane %u, through /dev/serdestool_dev\n",
                chip, macro, lane);
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    int fd = client.Open();
    if (fd < 0) {
        std::printf("arm-server: road serdes-tool: open failed: %s (%d)\n", std::strerror(-fd), fd);
        return 1;
    }
    tool::Cmd up;
    up.chip_id = chip;
    up.rw = tool::kWrite;
    up.cmd_type = kSubMacro;
    up.macro_id = macro;
    up.init_param = kPowerUp;
    int status = step(client, "macro power up", tool::kPower, up);
    if (status == 0) {
        tool::Cmd read;
        read.chip_id = chip;
        read.cmd_type = kSubLane;
        read.start_sds_id = lane;
        status = step(client, "lane power read", tool::kPower, read);
    }
    client.Close();
    return status;
}
