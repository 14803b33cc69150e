#ifndef ARM_SERVER_SERDES_TOOL_ROAD_H
#define ARM_SERVER_SERDES_TOOL_ROAD_H

#include <cstdint>
#include <span>

#include "arm_server.h"
#include "runner/road.h"
#include "runner/status.h"
#include "serdes_tool/tool_client.h"

// The SerDes roads' steps, 30G and 16G: "arm-server: road serdes-tool: STEP: ...".
inline constexpr runner::Road kSerdesToolRoad{.runner = kArmServer, .name = "serdes-tool"};

// The SerDes tool road: a root tool process, through /dev/serdestool_dev, powers one macro up, reads
// the power state of one lane, inits the macro, powers the lane down and up again and reads its
// firmware, printing each reply. A failure names the failed step, after its line, when the device
// could not be opened, an ioctl failed or a command's handler reported a failure.
runner::Status run_serdes_tool_road(unsigned chip, unsigned macro, unsigned lane);

// Whether a tool call of iotype failed: by the ioctl's result and the status the command's handler
// reported (which the driver returns in the record's ret_val); the words of the reply decide nothing.
bool tool_call_failed(unsigned iotype, const tool::Reply &r);

// Prints one reply after prefix and what, with the handler's status when it is not 0.
void serdes_tool_report(const char *prefix, const char *what, const tool::Reply &r);

// One road step: prints the reply; a failed call fails the step, after the line naming it.
runner::Status serdes_tool_step(tool::Client &client, const char *what, unsigned iotype,
                                const tool::Cmd &cmd);

// Values of the command record's fields that the roads send.
// POWER cmd_type: the macro or lanes.
inline constexpr std::uint32_t kSubMacro = 0;
inline constexpr std::uint32_t kSubLane = 1;
// POWER init_param. Init: the clock registers, then the macro's lanes from the init values; reinit:
// the macro again in the use mode asked for.
inline constexpr std::uint32_t kPowerDown = 0;
inline constexpr std::uint32_t kPowerUp = 1;
inline constexpr std::uint32_t kPowerInit = 4;
inline constexpr std::uint32_t kPowerReinit = 5;
// LOOP val0, PRBS val0, and the PRBS cmd_type that reads the checker's status.
inline constexpr std::uint32_t kLoopParTx2Rx = 1;
inline constexpr std::uint32_t kPrbs31 = 8;
inline constexpr std::uint32_t kPrbsStatus = 1;

// A record for sds_num lanes from lane on chip; sds_num 0 where the command takes the lane alone,
// without a count.
tool::Cmd lane_cmd(unsigned chip, unsigned lane, std::uint32_t sds_num);

// One step of a road's table: the name its lines give it, its iotype and its record.
struct SerdesToolStep {
    const char *what;
    unsigned iotype;
    tool::Cmd cmd;
};

// Opens /dev/serdestool_dev as a root tool process and runs the steps in order, each as
// serdes_tool_step() does, up to the first that fails; a device that cannot be opened fails the step
// "open".
runner::Status run_serdes_tool_steps(std::span<const SerdesToolStep> steps);

#endif
