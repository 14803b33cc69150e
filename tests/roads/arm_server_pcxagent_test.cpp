// The arm-server PCI agent road: pcxagent loaded after the logging module, then used as a
// management service would.
#include <gtest/gtest.h>

#include <string>

#include "arm_server_run.h"

namespace {

TEST(ArmServerPcxagent, RoadReadsConfigurationAndSharesABlock)
{
    roads::RunResult r = roads::run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The -22 results are EINVAL, once for a configuration read of width 3 and once for mapping a
    // page more than the block has. Driver log texts stop at the comma after the function name, so
    // what follows it is not compared.
    const char *want[] = {
        "arm-server: insmod pcxbase env_chips=1: ok (0)\narm-server: insmod pcieinf_knl : ok (0)\n",
        "\narm-server: insmod pcxagent : ok (0)\n",
        "arm-server: road pcxagent: config read 0000:00:01.0 offset 0 width 4: ret 0 value 0x5E0D7A1C\n",
        "arm-server: road pcxagent: config read width 3: ret -22\n",
        "arm-server: road pcxagent: alloc shm pool 3 block 7 size 5000: ret 0\n",
        "arm-server: road pcxagent: mmap 2 pages: ok\n",
        "[shm(p 3, b 7) reqPages(3) over actPages(2)][pciemgt][PCIE_KACP_Mmap,",
        "arm-server: road pcxagent: mmap 3 pages: ret -22\n",
        "arm-server: road pcxagent: shared between processes: read back 0x5A5AC3C3\n",
    };
    // The position only moves forward, so a text printed before its predecessor fails the test,
    // while unrelated lines in between are allowed.
    std::size_t at = 0;
    for (const char *w : want) {
        std::size_t found = r.out.find(w, at);
        ASSERT_NE(found, std::string::npos) << w << "\n" << r.out;
        at = found;
    }
}

}  // namespace
