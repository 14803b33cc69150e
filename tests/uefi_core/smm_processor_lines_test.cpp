// Debug lines of SMM processors that print at one virtual time: in the log by time, then processor,
// whichever host thread got there first.
#include <Library/DebugLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

class SmmProcessorLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.enter_phase(uefi_host::Phase::Smm);
        MicroSecondDelay(1);  // the test takes part in virtual time, as an SMI handler does
    }
    uefi_host::Platform platform;
};

std::atomic<bool> gSecondPrinted{false};

// Processor 1 prints at 11 us only once processor 2 has: its host thread comes last.
VOID EFIAPI PrintAfterProcessorTwo(VOID *) {
    MicroSecondDelay(10);
    vclock::Clock::instance().wait([] { return gSecondPrinted.load(); },
                                   [] { return std::string("processor 2's lines"); });
    DEBUG((DEBUG_INFO, "cpu 1 at 11 us\n"));
    MicroSecondDelay(10);
    DEBUG((DEBUG_INFO, "cpu 1 at 21 us\n"));
}

VOID EFIAPI PrintAtOnce(VOID *) {
    MicroSecondDelay(10);
    DEBUG((DEBUG_INFO, "cpu 2 at 11 us\n"));
    DEBUG((DEBUG_INFO, "cpu 2 again\n"));
    gSecondPrinted = true;
    vclock::Clock::instance().notify();
}

TEST_F(SmmProcessorLinesTest, LinesOfOneTimeComeInProcessorOrder) {
    gSecondPrinted = false;
    DEBUG((DEBUG_INFO, "before\n"));
    ASSERT_EQ(gSmst->SmmStartupThisAp(PrintAfterProcessorTwo, 1, nullptr), EFI_SUCCESS);
    ASSERT_EQ(gSmst->SmmStartupThisAp(PrintAtOnce, 2, nullptr), EFI_SUCCESS);
    platform.smm().wait_processors_idle();
    DEBUG((DEBUG_INFO, "after\n"));
    EXPECT_EQ(platform.debug().texts(),
              (std::vector<std::string>{"before\n", "cpu 1 at 11 us\n", "cpu 2 at 11 us\n", "cpu 2 again\n",
                                        "cpu 1 at 21 us\n", "after\n"}));
}

}  // namespace
