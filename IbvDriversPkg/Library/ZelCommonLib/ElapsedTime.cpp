// Elapsed time between two performance-counter values.
#include <Library/TimerLib.h>
#include <Library/ZelCommonLib.h>

// floor(A * B / C) for A < C, exact without a 128-bit type (whose division would need the
// compiler's runtime, which firmware images do not link): B's bits are taken from the top while
// the running product stays reduced modulo C.
STATIC UINT64
MulDivBelow (UINT64 A, UINT64 B, UINT64 C)
{
  UINT64 Quotient = 0;
  UINT64 Rest = 0;
  for (INTN Bit = 63; Bit >= 0; --Bit) {
    Quotient <<= 1;
    if (Rest >= C - Rest) {
      Rest -= C - Rest;
      Quotient |= 1;
    } else {
      Rest += Rest;
    }
    if (((B >> Bit) & 1) != 0) {
      if (Rest >= C - A) {
        Rest -= C - A;
        Quotient += 1;
      } else {
        Rest += A;
      }
    }
  }
  return Quotient;
}

UINT64 EFIAPI
GetElapsedTime (IN UINT64 Start, IN UINT64 End, IN UINT64 UnitsPerSecond)
{
  UINT64 Frequency = GetPerformanceCounterProperties (NULL, NULL);
  if (Frequency == 0) {
    return 0;
  }
  // Whole seconds, then the fraction: ten seconds of a 2 GHz counter in nanoseconds already
  // exceed 64 bits as one product.
  UINT64 Ticks = End - Start;
  return (Ticks / Frequency) * UnitsPerSecond + MulDivBelow (Ticks % Frequency, UnitsPerSecond, Frequency);
}
