// The arm-server runner as a user starts it: exit status and what it prints.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "runner.h"

namespace {

using roads::run;
using roads::run_command;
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
        {"--chips 0", 0, "chipn=0P, chip_ver=CS\n\n"},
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

TEST(ArmServer, RefusesUnknownOptions)
{
    for (const char *args : {"--chips", "--chips x", "--chip-version zz", "--frobnicate"}) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("usage: arm-server"), std::string::npos) << args;
    }
}

TEST(ArmServer, InstalledRunnerFindsItsModulesAndLibraries)
{
    char dir[] = "/tmp/arm-server-install.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string prefix = dir;
    RunResult inst = run_command("cmake --install " + std::string(PLATFORM_BINARY_DIR) + " --prefix " + prefix +
                                 " >/dev/null 2>&1");
    ASSERT_EQ(inst.status, 0);
    RunResult r = run_command(prefix + "/bin/arm-server --chips 1 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The firmware step comes first; ksafemem is the first module after it.
    EXPECT_NE(r.out.find("arm-server: SocAcpiFixup: Success\narm-server: insmod ksafemem : ok (0)\n"),
              std::string::npos)
        << r.out;
    run_command("rm -rf " + prefix);
}

}  // namespace
