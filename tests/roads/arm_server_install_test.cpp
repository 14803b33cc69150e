// The runners installed as on a target: each finds its modules, firmware images and libraries from
// its own place, or from the directory given, however it is spelled. Needs the whole tree built, as
// `cmake --install` does.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"

namespace {

using roads::run_command;
using roads::RunResult;

TEST(Runners, InstalledRunnersFindTheirModulesFirmwareAndLibraries) {
    char dir[] = "/tmp/arm-server-install.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string prefix = dir;
    // Removed however the test ends.
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } remove{prefix};
    RunResult inst = run_command("cmake --install " + std::string(PLATFORM_BINARY_DIR) + " --prefix " +
                                 prefix + " >/dev/null 2>&1");
    ASSERT_EQ(inst.status, 0);
    // bin/ as the README's install table lists it.
    std::vector<std::string> bin;
    for (const auto &entry : std::filesystem::directory_iterator(prefix + "/bin")) {
        bin.push_back(entry.path().filename());
    }
    std::sort(bin.begin(), bin.end());
    EXPECT_EQ(bin, (std::vector<std::string>{"arm-server", "fv-build", "x86-flash-build", "x86-server"}));
    // The installed fv-build finds its library and lays a volume out as the build tree's does.
    std::ofstream(prefix + "/section.bin") << "section";
    for (const auto &[tool, volume] :
         {std::pair{prefix + "/bin/fv-build", prefix + "/installed.fv"},
          std::pair{std::string(PLATFORM_BINARY_DIR) + "/bin/fv-build", prefix + "/built.fv"}}) {
        RunResult fv = run_command(tool + " " + volume + " 7E374E25-8E01-4FEE-87F2-390C23C606CD " + prefix +
                                   "/section.bin 2>&1");
        EXPECT_EQ(fv.status, 0) << tool << ": " << fv.out;
        EXPECT_EQ(fv.out, "") << tool;
    }
    std::ostringstream installed, built;
    installed << std::ifstream(prefix + "/installed.fv", std::ios::binary).rdbuf();
    built << std::ifstream(prefix + "/built.fv", std::ios::binary).rdbuf();
    EXPECT_EQ(installed.str().size(), 4096u);
    EXPECT_TRUE(installed.str() == built.str()) << "the installed fv-build's volume differs";

    RunResult r = run_command(prefix + "/bin/arm-server --chips 1 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The firmware step comes first; ksafemem is the first module after it.
    EXPECT_NE(r.out.find("arm-server: SocAcpiFixup: Success\narm-server: insmod ksafemem : ok (0)\n"),
              std::string::npos)
        << r.out;

    // The x86 side: the flash tool's image boots the installed x86-server up to its Linux road.
    RunResult flash = run_command(prefix + "/bin/x86-flash-build --out " + prefix + "/flash.bin 2>&1");
    EXPECT_EQ(flash.status, 0) << flash.out;
    RunResult x86 = run_command(prefix + "/bin/x86-server --disks 0 --flash " + prefix + "/flash.bin 2>&1");
    EXPECT_EQ(x86.status, 0) << x86.out;
    EXPECT_NE(x86.out.find("x86-server: boot 1\n"), std::string::npos) << x86.out;
    EXPECT_NE(x86.out.find("x86-server: road brdagent: ioctl number 171: ret -1\n"), std::string::npos)
        << x86.out;
}

// A directory given as DIR/, DIR/., ./DIR or by a path through its sibling is DIR: its parent holds
// the other directory the runner reads (arm-server: DIR/../firmware, x86-server: DIR/../modules).
struct DirCase {
    const char *runner;
    const char *cwd;  // under the copy of lib
    const char *option;
    const char *dir;  // as given, from cwd; L is the copy of lib
    const char *args;
    const char *line;  // a line only a run that found both directories prints
};

void PrintTo(const DirCase &c, std::ostream *os) {
    *os << c.runner << " from L" << c.cwd << ": " << c.option << " " << c.dir;
}

class RunnerDirTest : public ::testing::TestWithParam<DirCase> {
  protected:
    // One copy of the built lib/modules and lib/firmware for all cases, so a directory the runner
    // takes wrongly is missing rather than the build tree's.
    static void SetUpTestSuite() {
        lib_ = new ibv_test::TempDir;
        for (const char *sub : {"/modules", "/firmware"}) {
            std::filesystem::copy(std::string(PLATFORM_BINARY_DIR) + "/lib" + sub, lib_->path() + sub);
        }
    }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }
    static ibv_test::TempDir *lib_;
};

ibv_test::TempDir *RunnerDirTest::lib_ = nullptr;

TEST_P(RunnerDirTest, DirectoryAsSpelledFindsItsSibling) {
    const DirCase &c = GetParam();
    std::string dir = c.dir;
    if (dir.rfind("L/", 0) == 0) {
        dir = lib_->path() + dir.substr(1);
    }
    RunResult r = run_command("cd " + lib_->path() + c.cwd + " && " + PLATFORM_BINARY_DIR + "/bin/" +
                              c.runner + " " + c.option + " " + dir + " " + c.args + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
}

constexpr char kArmLoaded[] =
    "arm-server: SocAcpiFixup: Success\n"
    "arm-server: insmod ksafemem : ok (0)\n";
constexpr char kArmTool[] = "--tool 'POWER cmd_type=1 start_sds_id=36'";
constexpr char kX86Loaded[] = "x86-server: insmod brdagent : ok (0)\n";

INSTANTIATE_TEST_SUITE_P(
    Spellings, RunnerDirTest,
    ::testing::Values(DirCase{"arm-server", "", "--module-dir", "L/modules", kArmTool, kArmLoaded},
                      DirCase{"arm-server", "", "--module-dir", "L/modules/", kArmTool, kArmLoaded},
                      DirCase{"arm-server", "", "--module-dir", "L/modules//", kArmTool, kArmLoaded},
                      DirCase{"arm-server", "", "--module-dir", "L/modules/.", kArmTool, kArmLoaded},
                      DirCase{"arm-server", "", "--module-dir", "L/firmware/../modules/", kArmTool,
                              kArmLoaded},
                      DirCase{"arm-server", "", "--module-dir", "modules/", kArmTool, kArmLoaded},
                      DirCase{"arm-server", "/modules", "--module-dir", ".", kArmTool, kArmLoaded},
                      DirCase{"arm-server", "/firmware", "--module-dir", "../modules/", kArmTool, kArmLoaded},
                      DirCase{"x86-server", "", "--firmware-dir", "L/firmware/", "--disks 0", kX86Loaded},
                      DirCase{"x86-server", "/firmware", "--firmware-dir", ".", "--disks 0", kX86Loaded}),
    [](const ::testing::TestParamInfo<DirCase> &i) { return "Case" + std::to_string(i.index); });

}  // namespace
