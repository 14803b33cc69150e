#include "serdes30_test_road.h"

#include <cstdio>
#include <cstring>

#include "hostkernel/harness.h"
#include "serdes_tool/tool_client.h"
#include "serdes_tool_road.h"

namespace {

constexpr std::uint32_t kLoopParTx2Rx = 1;
constexpr std::uint32_t kPrbs31 = 8;
constexpr std::uint32_t kPrbsStatus = 1;  // PRBS sub-command
constexpr std::uint32_t kDirTx = 0;
constexpr std::uint32_t kDirRx = 1;

tool::Cmd lane_cmd(unsigned chip, unsigned lane) {
    tool::Cmd c;
    c.chip_id = chip;
    c.start_sds_id = lane;
    c.sds_num = 1;
    return c;
}

tool::Cmd prbs_set(unsigned chip, unsigned lane, std::uint32_t direction) {
    tool::Cmd c = lane_cmd(chip, lane);
    c.rw = tool::kWrite;
    c.direction = direction;
    c.val0 = kPrbs31;
    return c;
}

}  // namespace

runner::Status run_serdes30_test_road(unsigned chip, unsigned lane) {
    std::printf(
        "arm-server: road serdes-tool: chip %u lane %u loopback par_tx2rx, prbs31 tx and rx, prbs status\n",
        chip, lane);
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    int fd = client.open();
    if (fd < 0) {
        std::printf("arm-server: road serdes-tool: open failed: %s (%d)\n", std::strerror(-fd), fd);
        return kSerdesToolRoad.end_step("open", false);
    }
    tool::Cmd loop = lane_cmd(chip, lane);
    loop.rw = tool::kWrite;
    loop.val0 = kLoopParTx2Rx;
    tool::Cmd status = lane_cmd(chip, lane);
    status.cmd_type = kPrbsStatus;
    const struct {
        const char *what;
        unsigned iotype;
        tool::Cmd cmd;
    } steps[] = {
        {.what = "loop par_tx2rx", .iotype = tool::kLoop, .cmd = loop},
        {.what = "prbs31 tx", .iotype = tool::kPrbs, .cmd = prbs_set(chip, lane, kDirTx)},
        {.what = "prbs31 rx", .iotype = tool::kPrbs, .cmd = prbs_set(chip, lane, kDirRx)},
        {.what = "prbs status", .iotype = tool::kPrbs, .cmd = status},
    };
    runner::Status result;
    for (const auto &s : steps) {
        result = serdes_tool_step(client, s.what, s.iotype, s.cmd);
        if (!result.ok()) {
            break;
        }
    }
    client.close();
    return result;
}
