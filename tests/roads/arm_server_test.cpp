// The arm-server runner as a user starts it: exit status and what it prints.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

namespace {

// The tool road's lane power-up ends in a reply that says "failed" until the SerDes macro models
// fill the operation slots, so every run that reaches the road exits 1.
constexpr int kRoadStatus = 1;

struct RunResult {
    int status;
    std::string out;
};

RunResult run_command(const std::string &cmd)
{
    RunResult r{-1, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.out.append(buf.data(), n);
    }
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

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

TEST(ArmServer, InstalledRunnerFindsItsModulesAndLibraries)
{
    char dir[] = "/tmp/arm-server-install.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string prefix = dir;
    RunResult inst = run_command("cmake --install " + std::string(PLATFORM_BINARY_DIR) + " --prefix " + prefix +
                                 " >/dev/null 2>&1");
    ASSERT_EQ(inst.status, 0);
    RunResult r = run_command(prefix + "/bin/arm-server --chips 1 2>&1");
    EXPECT_EQ(r.status, kRoadStatus) << r.out;
    EXPECT_EQ(r.out.rfind("arm-server: insmod ksafemem : ok (0)\n", 0), 0u) << r.out;
    run_command("rm -rf " + prefix);
}

}  // namespace
