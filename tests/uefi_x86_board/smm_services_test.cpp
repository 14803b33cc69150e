// The SMM services of the chipset and code base on the x86 board: the watchdog pad's GPI SMI from
// the GPIO library through the pad model to the GPI dispatcher, procedures on application
// processors, the CPU service and the chipset reset.
#include <Library/GpioLib.h>
#include <Library/IoLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/BaseLib.h>
#include <Library/TimerLib.h>
#include <Protocol/H2OSmmChipsetServices.h>
#include <Protocol/SmmCpuService.h>
#include <Protocol/SmmGpiDispatch2.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>

#include <gtest/gtest.h>

#include "vclock/clock.h"

#include <thread>
#include <vector>

namespace {

using x86_board::kWatchdogPad;

class SmmServicesTest : public ::testing::Test {
  protected:
    void SetUp() override { platform.enter_phase(uefi_host::Phase::Smm); }

    template <typename T>
    T *Locate(EFI_GUID &guid) {
        void *iface = nullptr;
        EXPECT_EQ(gSmst->SmmLocateProtocol(&guid, nullptr, &iface), EFI_SUCCESS);
        return static_cast<T *>(iface);
    }

    // Routes the watchdog pad to SMI as a driver would and turns on the global SMI enable.
    void RouteWatchdogToSmi(bool global_enable) {
        GPIO_CONFIG config{};
        ASSERT_EQ(GpioGetPadConfig(kWatchdogPad, &config), EFI_SUCCESS);
        config.Word[0] |= GPIO_CONFIG_INT_CHANGE | GPIO_CONFIG_INT_SMI;
        ASSERT_EQ(GpioSetPadConfig(kWatchdogPad, &config), EFI_SUCCESS);
        IoWrite32(0x1830, global_enable ? 1 : 0);
    }

    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
};

struct GpiCall {
    EFI_HANDLE handle;
    UINTN gpi;
};
std::vector<GpiCall> gGpiCalls;
EFI_SMM_GPI_DISPATCH2_PROTOCOL *gGpi = nullptr;

EFI_STATUS EFIAPI RecordGpi(EFI_HANDLE handle, CONST VOID *context, VOID *, UINTN *) {
    gGpiCalls.push_back({handle, static_cast<const EFI_SMM_GPI_REGISTER_CONTEXT *>(context)->GpiNum});
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RecordGpiOnce(EFI_HANDLE handle, CONST VOID *context, VOID *buffer, UINTN *size) {
    gGpi->UnRegister(gGpi, handle);
    return RecordGpi(handle, context, buffer, size);
}

TEST_F(SmmServicesTest, GpioLibraryNamesTheWatchdogGpiAndRoundTripsItsPadConfig) {
    UINTN gpi = 0;
    EXPECT_EQ(GpioGetGpiSmiNum(kWatchdogPad, &gpi), EFI_SUCCESS);
    EXPECT_EQ(gpi, 4u * 32 + 5);
    // Pads 32 and above latch no GPI SMI; an absent pad is invalid.
    EXPECT_EQ(GpioGetGpiSmiNum(0x01040025, &gpi), EFI_INVALID_PARAMETER);
    EXPECT_EQ(GpioGetGpiSmiNum(0x01050005, &gpi), EFI_INVALID_PARAMETER);

    GPIO_CONFIG config{};
    ASSERT_EQ(GpioGetPadConfig(kWatchdogPad, &config), EFI_SUCCESS);
    EXPECT_EQ(config.Word[0],
              0x1u | (GPIO_DIR_IN << 7) | GPIO_CONFIG_INT_CHANGE);  // reset: GPIO input, no route
    config.Word[0] |= GPIO_CONFIG_INT_SMI | GPIO_CONFIG_INT_APIC;
    ASSERT_EQ(GpioSetPadConfig(kWatchdogPad, &config), EFI_SUCCESS);
    EXPECT_EQ(board.gpio().dw0(kWatchdogPad), 0x00000100u | (1u << 18) | (1u << 20) | 0x2u);
    GPIO_CONFIG back{};
    ASSERT_EQ(GpioGetPadConfig(kWatchdogPad, &back), EFI_SUCCESS);
    EXPECT_EQ(back.Word[0], config.Word[0]);

    board.gpio().fail_pad(kWatchdogPad);
    EXPECT_EQ(GpioGetPadConfig(kWatchdogPad, &back), EFI_INVALID_PARAMETER);
}

TEST_F(SmmServicesTest, WatchdogLineLatchesStatusAndDispatchesItsGpiHandlerOnlyWhenRoutedAndEnabled) {
    gGpiCalls.clear();
    gGpi = Locate<EFI_SMM_GPI_DISPATCH2_PROTOCOL>(gEfiSmmGpiDispatch2ProtocolGuid);
    ASSERT_NE(gGpi, nullptr);
    EFI_SMM_GPI_REGISTER_CONTEXT watchdog = {133};
    EFI_SMM_GPI_REGISTER_CONTEXT other = {134};
    EFI_HANDLE handle = nullptr;
    EFI_HANDLE other_handle = nullptr;
    ASSERT_EQ(gGpi->Register(gGpi, RecordGpi, &watchdog, &handle), EFI_SUCCESS);
    ASSERT_EQ(gGpi->Register(gGpi, RecordGpi, &other, &other_handle), EFI_SUCCESS);

    // Not routed: the line changes nothing.
    board.assert_watchdog();
    EXPECT_EQ(board.gpio().gpi_smi_status(4), 0u);
    EXPECT_TRUE(gGpiCalls.empty());

    // Routed, global SMI enable off: the status latches, no SMI.
    RouteWatchdogToSmi(false);
    board.assert_watchdog();
    EXPECT_EQ(board.gpio().gpi_smi_status(4), 1u << 5);
    EXPECT_TRUE(gGpiCalls.empty());
    EXPECT_EQ(GpioClearGpiSmiSts(kWatchdogPad), EFI_SUCCESS);
    EXPECT_EQ(board.gpio().gpi_smi_status(4), 0u);

    // Routed and enabled: only the watchdog's handler runs, and its status is cleared.
    IoWrite32(0x1830, 1);
    board.assert_watchdog();
    ASSERT_EQ(gGpiCalls.size(), 1u);
    EXPECT_EQ(gGpiCalls[0].handle, handle);
    EXPECT_EQ(gGpiCalls[0].gpi, 133u);
    EXPECT_EQ(board.gpio().gpi_smi_status(4), 0u);
}

TEST_F(SmmServicesTest, HandlerThatUnregistersItselfRunsOnceAndTheOthersStillRun) {
    gGpiCalls.clear();
    gGpi = Locate<EFI_SMM_GPI_DISPATCH2_PROTOCOL>(gEfiSmmGpiDispatch2ProtocolGuid);
    EFI_SMM_GPI_REGISTER_CONTEXT watchdog = {133};
    EFI_HANDLE once = nullptr;
    EFI_HANDLE always = nullptr;
    ASSERT_EQ(gGpi->Register(gGpi, RecordGpiOnce, &watchdog, &once), EFI_SUCCESS);
    ASSERT_EQ(gGpi->Register(gGpi, RecordGpi, &watchdog, &always), EFI_SUCCESS);
    RouteWatchdogToSmi(true);
    board.assert_watchdog();
    board.assert_watchdog();
    ASSERT_EQ(gGpiCalls.size(), 3u);
    EXPECT_EQ(gGpiCalls[0].handle, once);
    EXPECT_EQ(gGpiCalls[1].handle, always);
    EXPECT_EQ(gGpiCalls[2].handle, always);
    EXPECT_EQ(gGpi->UnRegister(gGpi, once), EFI_INVALID_PARAMETER);
    EFI_SMM_GPI_REGISTER_CONTEXT beyond = {16 * 32};
    EXPECT_EQ(gGpi->Register(gGpi, RecordGpi, &beyond, &once), EFI_INVALID_PARAMETER);
}

struct ApRun {
    UINTN who;
    std::thread::id thread;
};

VOID EFIAPI RecordAp(VOID *arg) {
    auto *run = static_cast<ApRun *>(arg);
    void *iface = nullptr;
    gSmst->SmmLocateProtocol(&gEfiSmmCpuServiceProtocolGuid, nullptr, &iface);
    auto *cpu = static_cast<EFI_SMM_CPU_SERVICE_PROTOCOL *>(iface);
    cpu->WhoAmI(cpu, &run->who);
    run->thread = std::this_thread::get_id();
    AsmWbinvd();
}

TEST_F(SmmServicesTest, ProcedureOnAnApRunsOnItsOwnThreadNamingThatProcessor) {
    auto *cpu = Locate<EFI_SMM_CPU_SERVICE_PROTOCOL>(gEfiSmmCpuServiceProtocolGuid);
    UINTN who = 99;
    ASSERT_EQ(cpu->WhoAmI(cpu, &who), EFI_SUCCESS);
    EXPECT_EQ(who, 0u);
    EXPECT_EQ(gSmst->NumberOfCpus, 4u);

    ApRun run{99, {}};
    ASSERT_EQ(gSmst->SmmStartupThisAp(RecordAp, 2, &run), EFI_SUCCESS);
    EXPECT_EQ(run.who, 2u);
    EXPECT_NE(run.thread, std::this_thread::get_id());
    AsmWbinvd();
    EXPECT_EQ(platform.smm().cache_flushes(), (std::vector<std::uint32_t>{2, 0}));

    EXPECT_EQ(gSmst->SmmStartupThisAp(RecordAp, 0, &run), EFI_INVALID_PARAMETER);  // the caller itself
    EXPECT_EQ(gSmst->SmmStartupThisAp(RecordAp, 4, &run), EFI_INVALID_PARAMETER);
    EXPECT_EQ(cpu->SwitchBsp(cpu), EFI_UNSUPPORTED);
}

// A job on a processor may wait on the virtual clock, as the disk jobs do: the start returns at
// once and the job goes on beside its starter.
TEST_F(SmmServicesTest, ApJobThatDelaysCompletesInVirtualTime) {
    MicroSecondDelay(1);  // the calling processor takes part in virtual time, as an SMI handler does
    vclock::Nanos start = vclock::Clock::instance().now();
    ASSERT_EQ(gSmst->SmmStartupThisAp([](VOID *) { MicroSecondDelay(5000); }, 1, nullptr), EFI_SUCCESS);
    EXPECT_EQ(vclock::Clock::instance().now() - start, 0u);
    platform.smm().wait_processors_idle();
    EXPECT_EQ(vclock::Clock::instance().now() - start, 5 * vclock::kMs);
}

TEST_F(SmmServicesTest, ChipsetResetSystemWritesTheResetControlPort) {
    auto *chipset = Locate<H2O_SMM_CHIPSET_SERVICES_PROTOCOL>(gH2OSmmChipsetServicesProtocolGuid);
    ASSERT_NE(chipset, nullptr);
    EXPECT_EQ(chipset->Size, sizeof(H2O_SMM_CHIPSET_SERVICES_PROTOCOL));
    EXPECT_EQ(chipset->ResetSystem(EfiResetCold), EFI_SUCCESS);
    EXPECT_EQ(chipset->ResetSystem(EfiResetWarm), EFI_SUCCESS);
    EXPECT_EQ(chipset->ResetSystem(EfiResetShutdown), EFI_UNSUPPORTED);
    using Kind = x86_board::ResetControl::Kind;
    EXPECT_EQ(board.reset_control().resets(), (std::vector<Kind>{Kind::Cold, Kind::Warm}));
    EXPECT_EQ(platform.resets().requests(), (std::vector<EFI_RESET_TYPE>{EfiResetCold, EfiResetWarm}));
}

}  // namespace
