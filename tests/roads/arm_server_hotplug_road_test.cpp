// The arm-server hot-plug road: pcieport loaded before pcxagent creates the kernel slot that
// pcxagent takes over with the root port; a card put into slot 5 reaches the service through
// rc_uio, a power request through the slot's power file, and the card is rescanned and removed.
#include <gtest/gtest.h>

#include <string>

#include "arm_server_run.h"

namespace {

TEST(ArmServerHotplug, ACardInSlot5ReachesTheServiceAndIsRescannedAndRemoved) {
    roads::RunResult r = roads::run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    const char *want[] = {
        "arm-server: insmod bsp_knl cpld=model: ok (0)\narm-server: insmod pcieport : ok (0)\n",
        "\narm-server: insmod pcxagent : ok (0)\n",
        "[dev(0:0.0) pcislot 5, pciemgtslot 5.]",
        "arm-server: road pcxagent hot-plug: manage 0000:00:00.0: ret 0\n",
        "arm-server: road pcxagent hot-plug: msi 0000:00:00.0: ret 0 /dev/uio",
        "arm-server: road pcxagent hot-plug: slot 5: ret 0\n",
        "arm-server: road pcxagent hot-plug: enable presence change interrupt: slot control 0x0028\n",
        "[Dev (0:0.0) gen present change irq.]",
        "arm-server: road pcxagent hot-plug: insert card: rc_uio read 4 events 1, slot control 0x0020, line "
        "logged\n",
        "[dev(0:0.0) set power file to 1, count:2]",
        "arm-server: road pcxagent hot-plug: power request: store 2, event ret 0 type 1 data[0] '1', drop "
        "0\n",
        "arm-server: road pcxagent hot-plug: clear presence change: slot status 0x0040\n",
        "arm-server: road pcxagent hot-plug: rescan: ret 0, 01:00.0 id 0x5E307A1C, 01:00.1 id 0x5E307A1C\n",
        "[Remove dev (0:0.0) sub dev(1:0.0)out of the system begin.]",
        "[Remove dev (0:0.0) sub dev(1:0.1)out of the system begin.]",
        "arm-server: road pcxagent hot-plug: remove: ret 0, function 0 first, 01:00.0 read -22\n",
    };
    std::size_t at = 0;
    for (const char *w : want) {
        std::size_t found = r.out.find(w, at);
        ASSERT_NE(found, std::string::npos) << w << "\n" << r.out;
        at = found;
    }
}

}  // namespace
