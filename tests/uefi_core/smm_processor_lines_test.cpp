// Debug lines of SMM processors that print at one virtual time: in the log by time, then processor,
// whichever host thread got there first; each SMI's lines before the next SMI's.
#include <Library/DebugLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Protocol/SmmSwDispatch2.h>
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

VOID EFIAPI PrintLine(VOID *text) {
    DEBUG((DEBUG_INFO, "%a\n", static_cast<const char *>(text)));
}

uefi_host::Platform *gPlatform = nullptr;

// Each software SMI prints on the processor that runs it and starts processors 2 and 1 (in that
// order, so their host threads print in the other order than the log's); the first raises the
// second.
EFI_STATUS EFIAPI PrintOnProcessors(EFI_HANDLE, CONST VOID *context, VOID *, UINTN *) {
    static const char *const kLines[2][3] = {{"smi A1 cpu 0", "smi A1 cpu 1", "smi A1 cpu 2"},
                                             {"smi A2 cpu 0", "smi A2 cpu 1", "smi A2 cpu 2"}};
    const bool first = static_cast<const EFI_SMM_SW_REGISTER_CONTEXT *>(context)->SwSmiInputValue == 0xA1;
    const char *const *lines = kLines[first ? 0 : 1];
    EXPECT_EQ(gSmst->CurrentlyExecutingCpu, 0u);
    PrintLine(const_cast<char *>(lines[0]));
    EXPECT_EQ(gSmst->SmmStartupThisAp(PrintLine, 2, const_cast<char *>(lines[2])), EFI_SUCCESS);
    EXPECT_EQ(gSmst->SmmStartupThisAp(PrintLine, 1, const_cast<char *>(lines[1])), EFI_SUCCESS);
    if (first) {
        gPlatform->smm().raise_software(0xA2);  // runs once this SMI ends
    }
    return EFI_SUCCESS;
}

TEST_F(SmmProcessorLinesTest, TwoSmisAtOneTimeKeepTheirLinesApart) {
    void *iface = nullptr;
    ASSERT_EQ(gSmst->SmmLocateProtocol(&gEfiSmmSwDispatch2ProtocolGuid, nullptr, &iface), EFI_SUCCESS);
    auto *sw = static_cast<EFI_SMM_SW_DISPATCH2_PROTOCOL *>(iface);
    EFI_SMM_SW_REGISTER_CONTEXT first = {0xA1};
    EFI_SMM_SW_REGISTER_CONTEXT second = {0xA2};
    EFI_HANDLE h1 = nullptr, h2 = nullptr;
    gPlatform = &platform;
    ASSERT_EQ(sw->Register(sw, PrintOnProcessors, &first, &h1), EFI_SUCCESS);
    ASSERT_EQ(sw->Register(sw, PrintOnProcessors, &second, &h2), EFI_SUCCESS);
    const vclock::Nanos start = vclock::Clock::instance().now();
    platform.smm().raise_software(0xA1);
    ASSERT_EQ(vclock::Clock::instance().now(), start);  // both SMIs ran at one virtual time
    EXPECT_EQ(platform.debug().texts(),
              (std::vector<std::string>{"smi A1 cpu 0\n", "smi A1 cpu 1\n", "smi A1 cpu 2\n",
                                        "smi A2 cpu 0\n", "smi A2 cpu 1\n", "smi A2 cpu 2\n"}));
}

}  // namespace
