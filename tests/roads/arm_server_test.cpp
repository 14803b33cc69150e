// The arm-server runner as a user starts it: exit status and what it prints.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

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
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("arm-server: insmod ksafemem : ok (0)\n", 0), 0u) << r.out;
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
    EXPECT_EQ(r.out.rfind("arm-server: insmod ksafemem : ok (0)\n", 0), 0u) << r.out;
    run_command("rm -rf " + prefix);
}

}  // namespace
