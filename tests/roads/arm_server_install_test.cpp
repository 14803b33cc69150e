// The runners installed as on a target: each finds its modules, firmware images and libraries from
// its own place. Needs the whole tree built, as `cmake --install` does.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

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

}  // namespace
