// SMM processors and the SMI sources of the x86 board: jobs beside their starter, busy and halted
// processors, a power-off that stops every processor, SMIs raised inside an SMI, the software-SMI,
// power-button and sleep-entry dispatchers behind the PM I/O registers, the AC-down line, the BMC's
// power-off and the SMM exit-boot-services protocol.
#include <Library/BaseLib.h>
#include <Library/GpioLib.h>
#include <Library/IoLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Protocol/SmmExitBootServices.h>
#include <Protocol/SmmGpiDispatch2.h>
#include <Protocol/SmmPowerButtonDispatch2.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmmSxDispatch2.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>

#include <gtest/gtest.h>

#include "vclock/clock.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

using x86_board::kAcDownPad;

// Each test gets a fresh platform and board, so a board that one test powers off is on again in
// the next. gSteps and gCalls live outside the fixture and survive from test to test, which is why
// the tests that check them reset them first. The usual path is to register a recording handler or
// start a job, poke an I/O port or the board model, then compare the records and the model's
// state.
class SmmProcessorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Processors are numbered 0 to 3. Number 0 is the caller, so jobs can go to 1, 2 and 3.
        platform.set_cpu_count(4);
        platform.enter_phase(uefi_host::Phase::Smm);
        MicroSecondDelay(1);  // the test takes part in virtual time, as an SMI handler does
    }
    // T must be the interface type that belongs to the GUID, as the cast from void is unchecked.
    // EXPECT is used because ASSERT cannot return from a function with a result; a failed lookup
    // marks the test as failed and execution goes on.
    template <typename T>
    T *Locate(EFI_GUID &guid) {
        void *iface = nullptr;
        EXPECT_EQ(gSmst->SmmLocateProtocol(&guid, nullptr, &iface), EFI_SUCCESS);
        return static_cast<T *>(iface);
    }
    vclock::Nanos Now() const { return vclock::Clock::instance().now(); }

    uefi_host::Platform platform;
    // Declared after platform because it is built from it: members are constructed in this order
    // and destroyed in reverse.
    x86_board::X86Board board{platform};
};

// Atomic because jobs count on their processor's thread while the test reads from its own.
std::atomic<int> gSteps{0};
std::vector<std::string> gCalls;

// The count goes up after each delay, so it equals the full milliseconds the job has lived
// through.
VOID EFIAPI TenSteps(VOID *) {
    for (int i = 0; i < 10; ++i) {
        MicroSecondDelay(1000);
        ++gSteps;
    }
}

TEST_F(SmmProcessorsTest, StartOnABusyProcessorWaitsForItsJob) {
    gSteps = 0;
    vclock::Nanos start = Now();
    ASSERT_EQ(gSmst->SmmStartupThisAp(TenSteps, 2, nullptr), EFI_SUCCESS);
    // Starting a job on an idle processor takes no virtual time, although the job itself needs 10
    // ms.
    EXPECT_EQ(Now(), start);
    // Processor 2 is still busy, so this start blocks until TenSteps is done: 10 steps of 1000 us
    // make the 10 ms checked next.
    ASSERT_EQ(gSmst->SmmStartupThisAp([](VOID *) {}, 2, nullptr), EFI_SUCCESS);
    EXPECT_EQ(Now() - start, 10 * vclock::kMs);
    EXPECT_EQ(gSteps.load(), 10);
    platform.smm().wait_processors_idle();
}

TEST_F(SmmProcessorsTest, HaltedProcessorRefusesAStartAndStopsAtPowerOff) {
    ASSERT_EQ(gSmst->SmmStartupThisAp([](VOID *) { CpuSleep(); }, 3, nullptr), EFI_SUCCESS);
    EXPECT_EQ(platform.smm().halted_processors(), (std::vector<std::uint32_t>{3}));
    // Unlike a busy processor, a halted one is not waited for: the start fails at once.
    EXPECT_EQ(gSmst->SmmStartupThisAp([](VOID *) {}, 3, nullptr), EFI_NOT_READY);
    platform.smm().wait_processors_idle();  // a halted processor is not waited for

    gSteps = 0;
    ASSERT_EQ(gSmst->SmmStartupThisAp(TenSteps, 1, nullptr), EFI_SUCCESS);
    // Steps end at 1, 2, 3 and 4 ms. Stopping at 3.5 ms falls between two of them, so the count
    // does not hang on which thread runs first at a shared instant.
    MicroSecondDelay(3500);
    board.power_off();
    EXPECT_TRUE(platform.smm().processors_stopped());
    MicroSecondDelay(1);  // the caller's thread goes on
    platform.smm().wait_processors_idle();
    EXPECT_EQ(gSteps.load(), 3);  // stopped at its next step after 3.5 ms
    EXPECT_EQ(gSmst->SmmStartupThisAp([](VOID *) {}, 1, nullptr), EFI_NOT_READY);
}

// The context is the one given at registration, while comm describes the SMI being handled;
// logging both shows that they agree. The size is 16 because the structure holds an 8-byte
// processor index and two port bytes, padded to 8-byte alignment.
EFI_STATUS EFIAPI RecordSw(EFI_HANDLE, CONST VOID *context, VOID *comm, UINTN *size) {
    auto value = static_cast<const EFI_SMM_SW_REGISTER_CONTEXT *>(context)->SwSmiInputValue;
    auto *sw = static_cast<EFI_SMM_SW_CONTEXT *>(comm);
    gCalls.push_back("sw " + std::to_string(value) + " port " + std::to_string(sw->CommandPort) + " size " +
                     std::to_string(*size));
    // Only 0xEB (235) raises a further SMI; the handler run for 0x42 (66) does not, so the chain
    // ends after two.
    if (value == 0xEB) {
        IoWrite8(0xB2, 0x42);  // raised inside an SMI: runs after this one
        // Marks the order: if the nested SMI ran at once, "sw 66" would be logged before this
        // entry.
        gCalls.push_back("sw 235 ends");
    }
    return EFI_SUCCESS;
}

TEST_F(SmmProcessorsTest, SoftwareSmiRaisedInsideAnSmiRunsAfterIt) {
    gCalls.clear();
    auto *sw = Locate<EFI_SMM_SW_DISPATCH2_PROTOCOL>(gEfiSmmSwDispatch2ProtocolGuid);
    EFI_SMM_SW_REGISTER_CONTEXT eb = {0xEB};
    EFI_SMM_SW_REGISTER_CONTEXT other = {0x42};
    EFI_HANDLE h1 = nullptr, h2 = nullptr, h3 = nullptr;
    ASSERT_EQ(sw->Register(sw, RecordSw, &eb, &h1), EFI_SUCCESS);
    ASSERT_EQ(sw->Register(sw, RecordSw, &other, &h2), EFI_SUCCESS);
    EXPECT_EQ(sw->Register(sw, RecordSw, &eb, &h3), EFI_INVALID_PARAMETER);  // one handler per value
    IoWrite8(0xB2, 0xEB);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"sw 235 port 235 size 16", "sw 235 ends", "sw 66 port 66 size 16"}));
    // Both values are still listed after their handlers have run, in the order they were written.
    EXPECT_EQ(platform.smm().pending_software(), (std::vector<std::uint8_t>{0xEB, 0x42}));
    ASSERT_EQ(sw->UnRegister(sw, h2), EFI_SUCCESS);
    gCalls.clear();
    // The 0xEB handler is still registered, so an empty log shows that neither the removed handler
    // nor the remaining one runs for 0x42.
    IoWrite8(0xB2, 0x42);
    EXPECT_TRUE(gCalls.empty());
}

// Reads a sleep context as its two 32-bit enums, type then phase, so S5 entry is logged as
// "context 5 0".
EFI_STATUS EFIAPI RecordContext(EFI_HANDLE, CONST VOID *context, VOID *, UINTN *) {
    const auto *words = static_cast<const UINT32 *>(context);
    gCalls.push_back("context " + std::to_string(words[0]) + " " + std::to_string(words[1]));
    return EFI_SUCCESS;
}

TEST_F(SmmProcessorsTest, PlainSleepEntryToS5SwitchesTheNodeOff) {
    // Bits 10 to 12 hold the sleep type, 7 for S5, and bit 13 is SLP_EN, which starts the entry.
    // No sleep handler is registered here, so nothing traps the write.
    IoWrite32(0x1804, (7u << 10) | (1u << 13));
    EXPECT_EQ(board.pm_io().sleep_entries(), (std::vector<unsigned>{7}));
    EXPECT_TRUE(board.powered_off());
    EXPECT_TRUE(platform.smm().processors_stopped());
    EXPECT_EQ(IoRead32(0x1804), 7u << 10);  // SLP_EN reads back 0
}

TEST_F(SmmProcessorsTest, SleepEntryIsTrappedWhileItsSmiIsEnabledThenCompletesToS5) {
    gCalls.clear();
    auto *sx = Locate<EFI_SMM_SX_DISPATCH2_PROTOCOL>(gEfiSmmSxDispatch2ProtocolGuid);
    EFI_SMM_SX_REGISTER_CONTEXT s5 = {SxS5, SxEntry};
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(sx->Register(sx, RecordContext, &s5, &handle), EFI_SUCCESS);
    EXPECT_EQ(board.smi_control().value(), 1u << 4);  // the sleep SMI, not yet the global enable
    // Sets bit 0, the global enable, by read-modify-write, so the sleep SMI bit set by the
    // registration stays on.
    IoOr32(0x1830, 1);
    IoWrite32(0x1804, (5u << 10) | (1u << 13));  // S3: no handler for it, the entry goes on
    EXPECT_TRUE(gCalls.empty());
    IoWrite32(0x1804, (7u << 10) | (1u << 13));
    // This 5 is the enum value SxS5. In the list of sleep entries below, 5 is the register's sleep
    // type for S3 and 7 the one for S5.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"context 5 0"}));
    EXPECT_EQ(board.pm_io().sleep_entries(), (std::vector<unsigned>{5, 7}));
    EXPECT_TRUE(board.powered_off());
}

TEST_F(SmmProcessorsTest, PowerButtonSmiNeedsTheGlobalEnableAndCarriesItsPhase) {
    gCalls.clear();
    auto *button = Locate<EFI_SMM_POWER_BUTTON_DISPATCH2_PROTOCOL>(gEfiSmmPowerButtonDispatch2ProtocolGuid);
    EFI_SMM_POWER_BUTTON_REGISTER_CONTEXT entry = {EfiPowerButtonEntry};
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(button->Register(button, RecordContext, &entry, &handle), EFI_SUCCESS);
    // With the global enable off, the press only latches status bit 8 and no handler runs.
    board.pm_io().press_power_button();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(board.pm_io().pm1_status(), 1u << 8);
    // Drops the first press before SMIs are enabled, so the single call counted below belongs to
    // the second press.
    IoWrite16(0x1800, 1u << 8);  // write 1 to clear
    EXPECT_EQ(board.pm_io().pm1_status(), 0u);
    IoOr32(0x1830, 1);
    board.pm_io().press_power_button();
    EXPECT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].substr(0, 9), "context 0");
}

EFI_STATUS EFIAPI RecordGpiNumber(EFI_HANDLE, CONST VOID *context, VOID *, UINTN *) {
    gCalls.push_back("gpi " +
                     std::to_string(static_cast<const EFI_SMM_GPI_REGISTER_CONTEXT *>(context)->GpiNum));
    return EFI_SUCCESS;
}

TEST_F(SmmProcessorsTest, AcLossRaisesTheGpiOnlyOnceRoutedAndCpldClearsTheLine) {
    gCalls.clear();
    platform.enter_phase(uefi_host::Phase::Smm);
    auto *gpi = Locate<EFI_SMM_GPI_DISPATCH2_PROTOCOL>(gEfiSmmGpiDispatch2ProtocolGuid);
    EFI_SMM_GPI_REGISTER_CONTEXT context{};
    ASSERT_EQ(GpioGetGpiSmiNum(kAcDownPad, &context.GpiNum), EFI_SUCCESS);
    // Group 4 times 32 pads plus pad 4 gives 132, the number the handler logs below.
    EXPECT_EQ(context.GpiNum, 4u * 32 + 4);
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gpi->Register(gpi, RecordGpiNumber, &context, &handle), EFI_SUCCESS);
    board.gpio().set_level(kAcDownPad, true);  // AC present
    board.lose_ac();
    EXPECT_TRUE(gCalls.empty());  // not routed yet
    // Raises the line again so that the second loss is a real change of level.
    board.gpio().set_level(kAcDownPad, true);

    GPIO_CONFIG config{};
    ASSERT_EQ(GpioGetPadConfig(kAcDownPad, &config), EFI_SUCCESS);
    // The flags are OR-ed into the configuration just read, which keeps the pad's other settings.
    config.Word[0] |= GPIO_CONFIG_INT_CHANGE | GPIO_CONFIG_INT_SMI;
    ASSERT_EQ(GpioSetPadConfig(kAcDownPad, &config), EFI_SUCCESS);
    IoOr32(0x1830, 1);
    board.lose_ac();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"gpi 132"}));
    // Starts at 1 so that the 0 expected below must come from the call.
    UINT32 level = 1;
    ASSERT_EQ(GpioGetInputValue(kAcDownPad, &level), EFI_SUCCESS);
    EXPECT_EQ(level, 0u);
    // Register 0x87 is given a nonzero value for the port writes to clear. Its number goes to port
    // 0x215 before the data write to 0x214, which acts on the selected register.
    board.cpld().set(0x87, 3);
    IoWrite8(0x216, 0);
    IoWrite8(0x215, 0x87);
    IoWrite8(0x214, 0);  // clears the AC-down interrupt: the line returns high
    ASSERT_EQ(GpioGetInputValue(kAcDownPad, &level), EFI_SUCCESS);
    EXPECT_EQ(level, 1u);
}

TEST_F(SmmProcessorsTest, BmcSwitchesTheNodeOffAfterAnAcceptedShutdownUnlessScriptedNot) {
    std::vector<std::uint8_t> request = {0xE1, 0xB4, 0x00, 0x56, 0x00, 0x02, 0, 0, 0, 0x01};
    std::vector<std::uint8_t> response;
    board.bmc().set_power_off_on_shutdown(false);
    ASSERT_EQ(board.bmc().ipmi_request(0x30, 0, 0x93, request, response), EFI_SUCCESS);
    EXPECT_FALSE(board.powered_off());
    board.bmc().set_power_off_on_shutdown(true);
    board.bmc().answer_with(0x30, 0x93, 0x56, 0xC0, 1);  // refused once: the node stays on
    // The request still returns EFI_SUCCESS when the BMC refuses it, so this status alone does not
    // tell a caller that the shutdown was accepted.
    ASSERT_EQ(board.bmc().ipmi_request(0x30, 0, 0x93, request, response), EFI_SUCCESS);
    EXPECT_FALSE(board.powered_off());
    ASSERT_EQ(board.bmc().ipmi_request(0x30, 0, 0x93, request, response), EFI_SUCCESS);
    EXPECT_TRUE(board.powered_off());
    // Three requests were sent and the refused one is not counted. The first counts although the
    // node was scripted to stay on.
    EXPECT_EQ(board.bmc().shutdown_requests(), 2u);
}

TEST_F(SmmProcessorsTest, ExitBootServicesInstallsTheSmmProtocol) {
    void *iface = reinterpret_cast<void *>(1);
    EFI_SMM_SYSTEM_TABLE2 *smst = gSmst;
    // Checked before the exit as well, so that finding the protocol afterwards can be put down to
    // exit_boot_services.
    EXPECT_EQ(smst->SmmLocateProtocol(&gEdkiiSmmExitBootServicesProtocolGuid, nullptr, &iface),
              EFI_NOT_FOUND);
    platform.exit_boot_services();
    EXPECT_EQ(smst->SmmLocateProtocol(&gEdkiiSmmExitBootServicesProtocolGuid, nullptr, &iface), EFI_SUCCESS);
}

}  // namespace
