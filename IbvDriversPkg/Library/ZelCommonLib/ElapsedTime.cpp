// Elapsed time between two performance-counter values.
#include <Library/TimerLib.h>
#include <Library/ZelCommonLib.h>

UINT64 EFIAPI GetElapsedTime(IN UINT64 Start, IN UINT64 End, IN UINT64 UnitsPerSecond) {
    UINT64 Frequency = GetPerformanceCounterProperties(NULL, NULL);
    if (Frequency == 0) {
        return 0;
    }
    // The product is taken in 128 bits: ten seconds of a 2 GHz counter in nanoseconds already
    // exceed 64.
    unsigned __int128 Product = (unsigned __int128)(End - Start) * UnitsPerSecond;
    return (UINT64)(Product / Frequency);
}
