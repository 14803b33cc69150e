/*
 * Tests one lane with a pattern looped back to itself. It builds records with lane_cmd(), each for
 * a single lane, and run_serdes_tool_steps() sends them in order until one fails.
 */
#include "serdes30_test_road.h"

#include <cstdio>

#include "serdes_tool_road.h"

namespace {

constexpr std::uint32_t kDirTx = 0;
constexpr std::uint32_t kDirRx = 1;

tool::Cmd prbs_set(unsigned chip, unsigned lane, std::uint32_t direction) {
    tool::Cmd c = lane_cmd(chip, lane, 1);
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
    tool::Cmd loop = lane_cmd(chip, lane, 1);
    loop.rw = tool::kWrite;
    loop.val0 = kLoopParTx2Rx;
    tool::Cmd status = lane_cmd(chip, lane, 1);
    status.cmd_type = kPrbsStatus;
    // The loopback comes first so that the pattern sent on TX reaches the lane's own RX; the
    // status is read last, once both directions are set.
    const SerdesToolStep steps[] = {
        {.what = "loop par_tx2rx", .iotype = tool::kLoop, .cmd = loop},
        {.what = "prbs31 tx", .iotype = tool::kPrbs, .cmd = prbs_set(chip, lane, kDirTx)},
        {.what = "prbs31 rx", .iotype = tool::kPrbs, .cmd = prbs_set(chip, lane, kDirRx)},
        {.what = "prbs status", .iotype = tool::kPrbs, .cmd = status},
    };
    return run_serdes_tool_steps(steps);
}
