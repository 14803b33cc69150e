// The arm-server runner installed as on a target: it finds its modules and libraries from its own
// place. Needs the whole tree built, as `cmake --install` does.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "arm_server_run.h"

namespace {

using roads::run_command;
using roads::RunResult;

TEST(ArmServer, InstalledRunnerFindsItsModulesAndLibraries)
{
    char dir[] = "/tmp/arm-server-install.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string prefix = dir;
    // Removed however the test ends.
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } remove{prefix};
    RunResult inst = run_command("cmake --install " + std::string(PLATFORM_BINARY_DIR) + " --prefix " + prefix +
                                 " >/dev/null 2>&1");
    ASSERT_EQ(inst.status, 0);
    RunResult r = run_command(prefix + "/bin/arm-server --chips 1 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The firmware step comes first; ksafemem is the first module after it.
    EXPECT_NE(r.out.find("arm-server: SocAcpiFixup: Success\narm-server: insmod ksafemem : ok (0)\n"),
              std::string::npos)
        << r.out;
}

}  // namespace
