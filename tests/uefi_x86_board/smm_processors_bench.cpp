// Host cost of SMM processors beside halted ones: a job's delay steps while the other processors of
// a 4-, 64- or 256-processor machine sit halted, as the RAM backup leaves them after an AC loss.
#include <Library/BaseLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <uefi_host/platform.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSteps = 1000;

VOID EFIAPI Halt(VOID *) {
    CpuSleep();
}

VOID EFIAPI MillisecondSteps(VOID *) {
    for (int i = 0; i < kSteps; ++i) {
        MicroSecondDelay(1000);
    }
}

void BM_JobStepsBesideHaltedProcessors(benchmark::State &state) {
    const auto cpus = static_cast<UINTN>(state.range(0));
    uefi_host::Platform platform;
    platform.set_cpu_count(static_cast<std::uint32_t>(cpus));
    platform.enter_phase(uefi_host::Phase::Smm);
    MicroSecondDelay(1);  // the caller takes part in virtual time, as an SMI handler does
    for (UINTN cpu = 2; cpu < cpus; ++cpu) {
        if (gSmst->SmmStartupThisAp(Halt, cpu, nullptr) != EFI_SUCCESS) {
            state.SkipWithError("a processor did not halt");
            return;
        }
    }
    for (auto _ : state) {
        if (gSmst->SmmStartupThisAp(MillisecondSteps, 1, nullptr) != EFI_SUCCESS) {
            state.SkipWithError("the job did not start");
            return;
        }
        platform.smm().wait_processors_idle();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_JobStepsBesideHaltedProcessors)->Arg(4)->Arg(64)->Arg(256)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
