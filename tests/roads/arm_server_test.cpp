// The arm-server runner as a user starts it: exit status and what it prints.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "arm_server_run.h"

namespace {

using roads::kRoadStatus;
using roads::run_command;
using roads::RunResult;

RunResult run(const std::string &args)
{
    return run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/arm-server " + args + " 2>&1");
}

TEST(ArmServer, BootsAndLoadsTheSafememModuleFirst)
{
    RunResult r = run("--chips 1");
    EXPECT_EQ(r.status, kRoadStatus) << r.out;
    EXPECT_EQ(r.out.rfind("arm-server: insmod ksafemem : ok (0)\n", 0), 0u) << r.out;
}

struct LoadCase {
    const char *args;
    int status;
    const char *version_line;  // the line serlane prints, followed by an empty line
};

TEST(ArmServer, LoadsSerlaneForEachSocketCountAndChipVersion)
{
    const LoadCase cases[] = {
        {"--chips 0", 0, "chipn=0P, chip_ver=CS\n\n"},  // no chip: no road
        {"--chips 1", kRoadStatus, "chipn=1P, chip_ver=CS\n\n"},
        {"--chips 4", kRoadStatus, "chipn=4P, chip_ver=CS\n\n"},
        {"--chips 2 --chip-version es", kRoadStatus, "chipn=2P, chip_ver=ES\n\n"},
        {"--chips 2 --chip-version cs-lite", kRoadStatus, "chipn=2P, chip_ver=VTA1 Lite\n\n"},
        {"--chips 5", 1, nullptr},
    };
    for (const LoadCase &c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        if (c.version_line != nullptr) {
            EXPECT_NE(r.out.find(c.version_line), std::string::npos) << c.args << "\n" << r.out;
        } else {
            EXPECT_NE(r.out.find("arm-server: insmod serlane chipn=5: Operation not permitted (-1)\n"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("road serdes-tool"), std::string::npos) << r.out;
        }
    }
}

TEST(ArmServer, ToolRoadFailsWithTheStepNamedWhenThePowerUpReplySaysFailed)
{
    RunResult r = run("--chips 1");
    // No macro model fills the power slot yet: the command reaches the empty slot, the tool reads
    // the failure in its reply text and the runner fails the step. The check line carries the
    // driver's source line, matched as a number.
    const std::regex expected(
        "arm-server: road serdes-tool: power up chip 0 lane 4 through /dev/serdestool_dev\n"
        "Serdes call null function tavix_cfg_func->tavsd_set_ds_power! \r\n"
        "Serdes chk err chip0_serdes_set_ds_power [0-9]+: ret ret 0xe\r\n"
        "arm-server: road serdes-tool: ioctl 0, reply 24 bytes: lane\\[4\\] power up failed\n"
        "arm-server: road serdes-tool: step power up chip 0 lane 4 failed\n");
    EXPECT_TRUE(std::regex_search(r.out, expected)) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
}

TEST(ArmServer, RefusesUnknownOptions)
{
    for (const char *args : {"--chips", "--chips x", "--chip-version zz", "--frobnicate"}) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("usage: arm-server"), std::string::npos) << args;
    }
}

}  // namespace
