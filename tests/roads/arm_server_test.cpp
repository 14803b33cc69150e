// The arm-server runner as a user starts it: exit status and what it prints.
#include <gtest/gtest.h>

#include <string>

#include "arm_server_run.h"

namespace {

using roads::run;
using roads::RunResult;

TEST(ArmServer, BootsAndLoadsTheSafememModuleFirst)
{
    RunResult r = run("--chips 1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The firmware step comes first; ksafemem is the first module after it.
    EXPECT_NE(r.out.find("arm-server: SocAcpiFixup: Success\narm-server: insmod ksafemem : ok (0)\n"),
              std::string::npos)
        << r.out;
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
        {"--chips 1", 0, "chipn=1P, chip_ver=CS\n\n"},
        {"--chips 4", 0, "chipn=4P, chip_ver=CS\n\n"},
        {"--chips 2 --chip-version es", 0, "chipn=2P, chip_ver=ES\n\n"},
        {"--chips 2 --chip-version cs-lite", 0, "chipn=2P, chip_ver=VTA1 Lite\n\n"},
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

TEST(ArmServer, ToolRoadPowersUpAMacroAndReadsALaneThroughTheDevice)
{
    for (const char *args : {"--chips 1", "--chips 4 --chip-version es", "--chips 2 --chip-version cs-lite"}) {
        RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << args << "\n" << r.out;
        const char *expected =
            "arm-server: road serdes-tool: power up chip 0 macro 2, read lane 4, through /dev/serdestool_dev\n"
            "arm-server: road serdes-tool: macro power up: ioctl 0, reply 26 bytes: macro[2] power up success\n"
            "arm-server: road serdes-tool: lane power read: ioctl 0, reply 33 bytes: "
            "lane[4] power status is:power up\n";
        EXPECT_NE(r.out.find(expected), std::string::npos) << args << "\n" << r.out;
    }
}

TEST(ArmServer, ToolRoadPowersA16GMacroAndLaneAndSetsItsSpreadSpectrum)
{
    RunResult r = run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    const char *expected =
        "arm-server: road serdes-tool: 16G macro power up: ioctl 0, reply 26 bytes: macro[5] power up success\n"
        "arm-server: road serdes-tool: 16G lane power down: ioctl 0, reply 28 bytes: lane[36] power down success\n"
        "arm-server: road serdes-tool: 16G lane power read: ioctl 0, reply 36 bytes: "
        "lane[36] power status is:power down\n"
        "arm-server: road serdes-tool: 16G lane power up: ioctl 0, reply 26 bytes: lane[36] power up success\n"
        "arm-server: road serdes-tool: 16G macro ssc: ioctl 0, reply 28 bytes: macro 5 set ssc function ok\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
}

// On a fresh boot the 16G macros are still in reset: nothing they are asked to store stays.
TEST(ArmServer, ToolCommandsRunOnAFreshBootInsteadOfTheRoads)
{
    struct Case {
        const char *args;
        int status;
        const char *line;
    };
    const Case cases[] = {
        {"--tool \"SSC macro_id=5 init_param=2 FieldName=0,47,2,33,0\"", 1,
         "arm-server: tool SSC macro_id=5 init_param=2 FieldName=0,47,2,33,0: ioctl 0, reply 32 bytes: "
         "macro 5 set ssc function failed\n"},
        {"--tool \"REG start_sds_id=36 FieldName=PMA_MODE\"", 0,
         "arm-server: tool REG start_sds_id=36 FieldName=PMA_MODE: ioctl 0, reply 54 bytes: "
         "\nCHIP0 MACRO5 DS0 PMA_MODE(addr:0x0) value is 0x2(2)  \n"},
        {"--tool \"REG start_sds_id=36 FieldName=0x4060\"", 0,
         "arm-server: tool REG start_sds_id=36 FieldName=0x4060: ioctl 0, reply 43 bytes: "
         "\nchip0 macro5 reg_addr 0x4060 value: 0x2000\n"},
        {"--tool \"REG start_sds_id=36 FieldName=\"", 1,
         "arm-server: tool REG start_sds_id=36 FieldName=: ioctl 1, reply 0 bytes: (no text)\n"},
        {"--tool \"REG start_sds_id=36 FieldName=NO_SUCH_FIELD\"", 1,
         "arm-server: tool REG start_sds_id=36 FieldName=NO_SUCH_FIELD: ioctl 1, reply 0 bytes: (no text)\n"},
    };
    for (const Case &c : cases) {
        RunResult r = run(std::string("--chips 1 ") + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(r.out.find("road serdes-tool"), std::string::npos) << r.out;
    }
    // Repeatable: each command in its order.
    RunResult r = run("--chips 1 --tool \"POWER cmd_type=1 start_sds_id=36\" --tool \"POWER cmd_type=1 start_sds_id=4\"");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("arm-server: tool POWER cmd_type=1 start_sds_id=36: ioctl 0, reply 34 bytes: "
                         "lane[36] power status is:power up\n"
                         "arm-server: tool POWER cmd_type=1 start_sds_id=4: ioctl 0"),
              std::string::npos)
        << r.out;
}

TEST(ArmServer, RefusesUnknownOptions)
{
    for (const char *args : {"--chips", "--chips x", "--chip-version zz", "--frobnicate", "--tool",
                             "--tool NOSUCH", "--tool \"REG nosuch=1\"", "--tool \"REG chip_id=x\""}) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("usage: arm-server"), std::string::npos) << args;
    }
}

}  // namespace
