// Elapsed time between two performance-counter values.
#include <Library/BaseLib.h>
#include <Library/TimerLib.h>
#include <Library/ZelCommonLib.h>

UINT64 EFIAPI GetElapsedTime(IN UINT64 Start, IN UINT64 End, IN UINT64 UnitsPerSecond) {
    UINT64 Frequency = GetPerformanceCounterProperties(NULL, NULL);
    if (Frequency == 0) {
        return 0;
    }
    // Whole seconds and the rest apart: ten seconds of a 2 GHz counter in nanoseconds already
    // exceed 64 bits as one product, and images have no 128-bit division to fall back on. Exact
    // while Frequency * UnitsPerSecond fits in 64 bits.
    UINT64 Remainder = 0;
    UINT64 Seconds = DivU64x64Remainder(End - Start, Frequency, &Remainder);
    return MultU64x64(Seconds, UnitsPerSecond) + DivU64x64Remainder(MultU64x64(Remainder, UnitsPerSecond), Frequency, NULL);
}
