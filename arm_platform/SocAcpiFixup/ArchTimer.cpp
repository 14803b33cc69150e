// The timer library's constructor: the generic timer must exist and its frequency must have been
// programmed by the secure firmware. Debug assertions are off in this driver, so a failed check
// only leaves its line on the debug port and the driver goes on (it does not wait on the timer).
#include <Library/ArmGenericTimerCounterLib.h>
#include <Library/ArmLib.h>
#include <Library/DebugLib.h>

#include "SocAcpiFixup.h"

RETURN_STATUS EFIAPI
TimerConstructor (VOID)
{
  if (!ArmIsArchTimerImplemented ()) {
    DEBUG ((DEBUG_ERROR, "ARM Architectural Timer is not available in the CPU, hence this library cannot be used.\n"));
    ASSERT (FALSE);
    return RETURN_UNSUPPORTED;
  }
  if (ArmGenericTimerGetTimerFreq () == 0) {
    DEBUG ((DEBUG_ERROR, "ARM Architectural Timer frequency is not set.\n"));
    ASSERT (FALSE);
    return RETURN_UNSUPPORTED;
  }
  return RETURN_SUCCESS;
}
