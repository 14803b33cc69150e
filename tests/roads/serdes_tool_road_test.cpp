// The SerDes tool road as arm-server runs it, on a machine whose macro misbehaves: a reply that
// says "failed" fails the road with the step named.
#include <gtest/gtest.h>

#include <string>

#include "hostkernel/harness.h"
#include "runner/failure.h"
#include "serdes_tool_road.h"
#include "sim/arm_soc.h"
#include "sim/serdes30_bank.h"

namespace {

// One run of the road: a fault set on the simulated macro, the expected outcome and the exact
// text. The test body is the same for each row, so a new fault needs only a row in the table.
struct RoadCase {
    const char *name;
    // Takes a plain function pointer, so a row's lambda must capture nothing.
    void (*spoil)(sim::Serdes30Bank &bank);
    // 0 when the road succeeds, 1 when it fails; not the handler status printed in the text.
    int status;
    const char *tail;  // what the road prints after its first line
};

// The ioctl returns 0 even in the failing rows, so the failure shows only in the status and the
// reply. Byte counts include the newline: "macro[2] init failed" is 20 characters, reported as 21.
// A failing row's tail ends at the failed step, which proves that no later step ran.
const RoadCase kCases[] = {
    {"Healthy", [](sim::Serdes30Bank &) {}, 0,
     "arm-server: road serdes-tool: macro power up: ioctl 0, reply 26 bytes: macro[2] power up success\n"
     "arm-server: road serdes-tool: lane power read: ioctl 0, reply 33 bytes: lane[4] power status is:power "
     "up\n"
     "arm-server: road serdes-tool: macro init: ioctl 0, reply 22 bytes: macro[2] init success\n"
     "arm-server: road serdes-tool: lane power down: ioctl 0, reply 27 bytes: lane[4] power down success\n"
     "arm-server: road serdes-tool: lane power up: ioctl 0, reply 25 bytes: lane[4] power up success\n"
     "arm-server: road serdes-tool: firmware read: ioctl 0, reply 37 bytes: \n"
     "FW_VER:TQ7LRR2 Adapt A018 rev.1.0.2\n"},
    // The Ethernet clock missing from the board: PLL0 of macro 2 cannot lock.
    {"NoEthernetClock", [](sim::Serdes30Bank &bank) { bank.macro(0, 2).set_board_clocks(100000, 100000); }, 1,
     "arm-server: road serdes-tool: macro power up: ioctl 0, reply 26 bytes: macro[2] power up success\n"
     "arm-server: road serdes-tool: lane power read: ioctl 0, reply 33 bytes: lane[4] power status is:power "
     "up\n"
     "arm-server: road serdes-tool: macro init: ioctl 0, status 0x212244, reply 21 bytes: macro[2] init "
     "failed\n"
     "arm-server: failed: road serdes-tool: macro init\n"},
    {"SilentClockSliceSequencer",
     [](sim::Serdes30Bank &bank) { bank.macro(0, 2).set_cs_sequencer_silent(true); }, 1,
     "arm-server: road serdes-tool: macro power up: ioctl 0, status 0x12, reply 25 bytes: macro[2] power up "
     "failed\n"
     "arm-server: failed: road serdes-tool: macro power up\n"},
};

class SerdesToolRoad : public testing::TestWithParam<RoadCase> {};

TEST_P(SerdesToolRoad, FailsTheRoadOnAHandlerStatus) {
    const RoadCase &c = GetParam();
    sim::ArmSoc soc(sim::ChipVersion::Cs, 1);
    sim::Serdes30Bank bank(soc);
    // Set before the modules load, so the driver never meets the macro without its fault.
    c.spoil(bank);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    ASSERT_EQ(kernel.insmod("ksafemem"), 0);
    ASSERT_EQ(kernel.insmod("serlane", "chipn=1"), 0);
    // Starts after the module loads, which keeps anything they print out of the exact comparison,
    // and ends before the checks, whose failure messages also go to standard output.
    testing::internal::CaptureStdout();
    // Chip 0, macro 2, lane 4. The lane is numbered across the chip: macro 2 holds lanes 4 to 11.
    const runner::Status status = run_serdes_tool_road(0, 2, 4);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.ok() ? 0 : 1, c.status);
    EXPECT_EQ(status.printed(), !status.ok());  // its line is in the tail
    EXPECT_EQ(out, std::string("arm-server: road serdes-tool: power up chip 0 macro 2, read lane 4, through "
                               "/dev/serdestool_dev\n") +
                       c.tail);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Macros, SerdesToolRoad, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RoadCase> &p) { return std::string(p.param.name); });

}  // namespace
