// Entry: route the watchdog line to an SMI and handle that SMI once per boot.
#include "BrdMiscSmm.h"

#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/SmmGpiDispatch2.h>

// Turns the watchdog GPIO into an SMI whose first occurrence flushes the processor caches and, if
// the CPLD flags a faulty node, asks for a cold reset. BrdMiscSmmEntry locates the dispatch
// protocol, sets up the pad and registers WatchDogGpiSmiHandler. The protocol pointer is kept here
// because the handler uses it later to unregister itself.
STATIC EFI_SMM_GPI_DISPATCH2_PROTOCOL *mGpiDispatch;

EFI_STATUS EFIAPI
WatchDogGpiSmiHandler (IN EFI_HANDLE                DispatchHandle,
                       IN CONST VOID *Context       OPTIONAL,
                       IN OUT VOID *CommBuffer      OPTIONAL,
                       IN OUT UINTN *CommBufferSize OPTIONAL)
{
  (VOID) Context;
  (VOID) CommBuffer;
  (VOID) CommBufferSize;
  // Once per boot: the first watchdog SMI is the one that matters.
  mGpiDispatch->UnRegister (mGpiDispatch, DispatchHandle);
  // Flushing comes before the reset, which would lose modified cache lines, and it happens even
  // when no node is flagged.
  FlushCacheAllCpus ();
  if (CpldRead (CPLD_REG_FAULT_NODE) != 0) {
    DEBUG ((DEBUG_OEM, "Find a fault node, BIOS triggers a ResetSystem !!!\n"));
    ResetSystemByChipsetSvc (EfiResetCold);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
BrdMiscSmmEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  EFI_STATUS Status = gSmst->SmmLocateProtocol (&gEfiSmmGpiDispatch2ProtocolGuid, NULL, (VOID **)&mGpiDispatch);
  DEBUG ((DEBUG_INFO, " [%a]:SmmLocateProtocol:%r\n", __FUNCTION__, Status));
  if (EFI_ERROR (Status)) {
    return EFI_SUCCESS;
  }
  // Pad setup also clears the pad's SMI status, so it precedes registration: an event latched
  // earlier could otherwise use up the one SMI that is handled.
  Status = WatchDogGpioInit ();
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, " [%a]:[%dL] GpiDispatch->Register Status:%r\n", __FUNCTION__, __LINE__, Status));
    return EFI_NOT_STARTED;
  }
  UINTN GpiNum = 0;
  Status = GpioGetGpiSmiNum (WATCHDOG_GPIO_N, &GpiNum);
  DEBUG ((DEBUG_INFO, " [%a] GpiNum = %d Status = %r.\n", __FUNCTION__, (UINT32)GpiNum, Status));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, " [%a] Can't find GPI number (status %r)\n", __FUNCTION__, Status));
    return Status;
  }
  // The dispatcher takes the GPI number, not the pad id, hence the lookup above.
  EFI_SMM_GPI_REGISTER_CONTEXT RegisterContext = { GpiNum };
  // The handle may be local, since the handler receives its own as DispatchHandle.
  EFI_HANDLE                   DispatchHandle = NULL;
  Status = mGpiDispatch->Register (mGpiDispatch, WatchDogGpiSmiHandler, &RegisterContext, &DispatchHandle);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "[%a] GPIO SMI handler registration failed (status %r)\n", __FUNCTION__, Status));
    return Status;
  }
  return EFI_SUCCESS;
}
