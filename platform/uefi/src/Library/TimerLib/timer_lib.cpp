// TimerLib on the machine's virtual clock: the time-stamp counter counts at the platform's TSC
// frequency from virtual time 0.
#include "Core/Dxe/dxe_core.h"
#include "Core/Smm/processors.h"

#include <Library/TimerLib.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>

namespace {

// Timers that came due during the delay are dispatched when it ends (SMM processors run none). A
// delay is an SMM processor's step: a stopped one ends there.
void Delay(vclock::Nanos ns) {
    uefi_host::ProcessorStep();
    vclock::Clock::instance().sleep_for(ns);
    uefi_host::ProcessorStep();
    if (auto *dxe = uefi_host::CurrentDxeOrNull(); dxe != nullptr && !uefi_host::OnSmmProcessor()) {
        dxe->DispatchTimers();
    }
}

}  // namespace

UINTN EFIAPI MicroSecondDelay(IN UINTN MicroSeconds) {
    Delay(static_cast<vclock::Nanos>(MicroSeconds) * vclock::kUs);
    return MicroSeconds;
}

UINTN EFIAPI NanoSecondDelay(IN UINTN NanoSeconds) {
    Delay(NanoSeconds);
    return NanoSeconds;
}

UINT64 EFIAPI GetPerformanceCounter(VOID) {
    unsigned __int128 ns = vclock::Clock::instance().now();
    return static_cast<UINT64>(ns * uefi_host::Platform::current().tsc_frequency() / vclock::kSec);
}

UINT64 EFIAPI GetPerformanceCounterProperties(OUT UINT64 *StartValue, OUT UINT64 *EndValue) {
    if (StartValue != nullptr) {
        *StartValue = 0;
    }
    if (EndValue != nullptr) {
        *EndValue = MAX_UINT64;
    }
    return uefi_host::Platform::current().tsc_frequency();
}

UINT64 EFIAPI GetTimeInNanoSecond(IN UINT64 Ticks) {
    UINT64 hz = uefi_host::Platform::current().tsc_frequency();
    if (hz == 0) {
        return 0;
    }
    return static_cast<UINT64>(static_cast<unsigned __int128>(Ticks) * vclock::kSec / hz);
}
