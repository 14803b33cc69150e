// The entry's architectural timer check over the processor's generic-timer registers: read after
// the debug port is set up and before anything else; a missing timer or an unprogrammed frequency
// leaves its line on the debug port and the tables are installed all the same.
#include <Library/UefiBootServicesTableLib.h>

#include "soc_acpi_test.h"

namespace {

using namespace soc_acpi_test;

struct TimerCase {
    const char *name;
    bool implemented;
    std::uint64_t frequency;
    std::vector<std::uint64_t> reads;
    std::string line;  // empty: none
};

class ArchTimerTest : public SocAcpiTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(ArchTimerTest, CheckedAfterTheDebugPortAndNeverStopsTheDriver) {
    const TimerCase &c = GetParam();
    sim::ArmFirmwareOptions options;
    options.devices.arch_timer = c.implemented;
    options.devices.timer_frequency = c.frequency;
    Make(options);
    EnterDxe();
    // The debug port comes up unconfigured: its six set-up writes come before the timer's reads.
    std::size_t uart_writes_at_timer = 0;
    machine->platform().sysreg().add_interceptor([&](bool, std::uint64_t, unsigned, std::uint64_t *) {
        if (uart_writes_at_timer == 0) {
            uart_writes_at_timer = dev().uart().writes().size();
        }
        return false;
    });
    ASSERT_EQ(AcpiFixupEntryPoint(gImageHandle, gST), EFI_SUCCESS);
    EXPECT_EQ(dev().arch_timer().reads(), c.reads);
    EXPECT_EQ(uart_writes_at_timer, 6u);
    const std::string out = Uart();
    if (c.line.empty()) {
        EXPECT_EQ(out.find("ARM Architectural Timer"), std::string::npos) << out;
    } else {
        EXPECT_EQ(out.substr(0, c.line.size()), c.line) << "the first line on the debug port";
    }
    EXPECT_EQ(machine->acpi().tables().size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, ArchTimerTest,
    ::testing::Values(
        TimerCase{"Programmed", true, 100'000'000, {sim::kSysRegIdPfr1El1, sim::kSysRegCntFrqEl0}, ""},
        TimerCase{"FrequencyNotProgrammed",
                  true,
                  0,
                  {sim::kSysRegIdPfr1El1, sim::kSysRegCntFrqEl0},
                  "ARM Architectural Timer frequency is not set.\n"},
        TimerCase{
            "NoTimer",
            false,
            100'000'000,
            {sim::kSysRegIdPfr1El1},
            "ARM Architectural Timer is not available in the CPU, hence this library cannot be used.\n"}),
    [](const ::testing::TestParamInfo<TimerCase> &p) { return std::string(p.param.name); });

}  // namespace
