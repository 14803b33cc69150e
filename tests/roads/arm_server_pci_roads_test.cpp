// The arm-server PCI roads: pcxagent loaded after the logging module and used as a management
// service would, and pcxep loaded last with its window mapped by a service.
#include <gtest/gtest.h>

#include <string>

#include "arm_server_run.h"

namespace {

// Each text appears in out, in this order.
template <std::size_t N>
void expect_in_order(const std::string &out, const char *const (&want)[N]) {
    // ASSERT_NE leaves only this helper, not the calling test, so each test makes the call its
    // last statement.
    std::size_t at = 0;
    for (const char *w : want) {
        std::size_t found = out.find(w, at);
        ASSERT_NE(found, std::string::npos) << w << "\n" << out;
        // The next search starts on the first character of this match, not after it. A text that
        // opens with the newline closing the previous one can therefore still match, but two equal
        // texts in a row would be met by a single occurrence.
        at = found;
    }
}

TEST(ArmServerPcxagent, RoadReadsConfigurationAndSharesABlock) {
    roads::RunResult r = roads::run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The block's 5000 bytes round up to two 4096-byte pages, so mapping 2 pages works and asking
    // for 3 is refused with -22 (EINVAL). The driver's own log line must come between the two
    // results.
    const char *want[] = {
        // The two stand-ins load right after pcxbase, in this order.
        ("arm-server: insmod pcxbase env_chips=1: ok (0)\narm-server: insmod pcieinf_knl : ok (0)\n"
         "arm-server: insmod bsp_knl cpld=model: ok (0)\n"),
        "\narm-server: insmod pcxagent : ok (0)\n",
        "arm-server: road pcxagent: config read 0000:00:01.0 offset 0 width 4: ret 0 value 0x5E0D7A1C\n",
        "arm-server: road pcxagent: config read width 3: ret -22\n",
        "arm-server: road pcxagent: alloc shm pool 3 block 7 size 5000: ret 0\n",
        "arm-server: road pcxagent: mmap 2 pages: ok\n",
        "[shm(p 3, b 7) reqPages(3) over actPages(2)][pciemgt][PCIE_KACP_Mmap,",
        "arm-server: road pcxagent: mmap 3 pages: ret -22\n",
        "arm-server: road pcxagent: shared between processes: read back 0x5A5AC3C3\n",
    };
    expect_in_order(r.out, want);
}

TEST(ArmServerPcxagent, RoadSharesAnAlarmTextAndReleasesAnExternApiWaiter) {
    roads::RunResult r = roads::run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The first text only anchors the search: the alarm steps must follow the shared block's
    // read-back. The size 0xf is the 15 characters of "port5 link down".
    const char *want[] = {
        "arm-server: road pcxagent: shared between processes: read back 0x5A5AC3C3\n",
        "arm-server: road pcxagent: 0x1C and 0x1D type 1 on 0000:00:00.0: ret 0 0\n",
        "arm-server: road pcxagent: io_expand_alarm.ini written and read back: \"fan=major;temp=minor\"\n",
        "[Write commonapi info[port5 link down] success,size:0xf.][pciemgt][PCIE_KACP_AddCommonApiNode,",
        "arm-server: road pcxagent: commonapi store releases 0x31: ret 0 word 1\n",
        "arm-server: road pcxagent: commonapi read: 129 bytes\n",
    };
    expect_in_order(r.out, want);
}

TEST(ArmServerPcxep, RoadMapsTheDmaWindowAndHoldsTheLock) {
    roads::RunResult r = roads::run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The refused size 16384 is the 0x4000 of the line after it, one page more than the 0x3000
    // that maps. The mutex line is split in two because the first open's result is not pinned,
    // while the second must give -16 (EBUSY).
    const char *want[] = {
        "arm-server: insmod pcxagent : ok (0)\n",
        "[MARLOW_PCXEP]\narm-server: insmod pcxep : ok (0)\n",
        "arm-server: road pcxep: mmap pcxep_dma page 1, 0x3000 bytes: ok\n",
        "arm-server: road pcxep: 32-bit load: 1 bus access(es), first at 0x14820D000\n",
        "[ERR][Mmap pcxep_dma failed, phyAddr 0x14820d000 size 16384 is invaild.][PCXEP][PCXEP_KNL_Mmap,",
        "arm-server: road pcxep: mmap pcxep_dma page 1, 0x4000 bytes: ret -1\n",
        "arm-server: road pcxep: pcxep_mutex held by one open: first ",
        ", second -16\n",
    };
    expect_in_order(r.out, want);
}

}  // namespace
