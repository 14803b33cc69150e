// Write back and invalidate the caches of every processor, one after the other, then the chipset
// reset when asked.
#include "BrdMiscSmm.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/H2OSmmChipsetServices.h>
#include <Protocol/SmmCpuService.h>

// Flushes the caches processor by processor and offers a reset through the chipset services
// protocol. FlushCacheAllCpus calls FlushCacheOnCpu directly for the processor it runs on and
// starts it on the others through SmmStartupThisAp. They share this one context, which holds just
// the latest number recorded and serves the trace lines.
STATIC FLUSH_CACHE_CONTEXT mFlushContext;

VOID EFIAPI
FlushCacheOnCpu (IN OUT VOID *Context)
{
  FLUSH_CACHE_CONTEXT          *Flush = (FLUSH_CACHE_CONTEXT *)Context;
  EFI_SMM_CPU_SERVICE_PROTOCOL *CpuService = NULL;
  UINTN                         CpuNumber = FLUSH_CACHE_UNKNOWN_CPU;
  if (EFI_ERROR (gSmst->SmmLocateProtocol (&gEfiSmmCpuServiceProtocolGuid, NULL, (VOID **)&CpuService))
      || EFI_ERROR (CpuService->WhoAmI (CpuService, &CpuNumber))) {
    // The number is only for the trace, so a failed lookup does not prevent the flush.
    CpuNumber = FLUSH_CACHE_UNKNOWN_CPU;
  }
  Flush->CpuNumber = CpuNumber;
  // WBINVD acts from the processor that executes it, which is why this function is sent to each
  // one.
  AsmWbinvd ();
}

VOID
FlushCacheAllCpus (VOID)
{
  EFI_SMM_CPU_SERVICE_PROTOCOL *CpuService = NULL;
  EFI_STATUS Status = gSmst->SmmLocateProtocol (&gEfiSmmCpuServiceProtocolGuid, NULL, (VOID **)&CpuService);
  ASSERT_EFI_ERROR (Status);
  // The return is needed where asserts are compiled out; without the service the running processor
  // cannot be told from the others.
  if (EFI_ERROR (Status)) {
    return;
  }
  UINTN BspNumber = 0;
  Status = CpuService->WhoAmI (CpuService, &BspNumber);
  ASSERT_EFI_ERROR (Status);
  if (EFI_ERROR (Status)) {
    return;
  }
  for (UINTN Index = 0; Index < gSmst->NumberOfCpus; Index++) {
    // A processor cannot start itself through SmmStartupThisAp, so the running one is flushed by a
    // direct call.
    if (Index == BspNumber) {
      FlushCacheOnCpu (&mFlushContext);
      // The trace counts from one: processor 0 shows as 0x1, and an unknown one, 0xEF, as 0xF0.
      DEBUG ((DEBUG_OEM, "[%a] Executing FlushCache BspNumber:0x%x\n", __FILE_NAME__,
              (UINT32)(mFlushContext.CpuNumber + 1)));
      continue;
    }
    Status = gSmst->SmmStartupThisAp (FlushCacheOnCpu, Index, &mFlushContext);
    // A processor that cannot be started is logged and the loop goes on to the rest.
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_OEM, "[%a] Executing FlushCache Error ApNumber:0x%x, Status:%r\n", __FILE_NAME__,
              (UINT32)(mFlushContext.CpuNumber + 1), Status));
    } else {
      DEBUG (
        (DEBUG_OEM, "[%a] Executing FlushCache ApNumber:0x%x\n", __FILE_NAME__, (UINT32)(mFlushContext.CpuNumber + 1)));
    }
  }
}

VOID
ResetSystemByChipsetSvc (IN EFI_RESET_TYPE ResetType)
{
  H2O_SMM_CHIPSET_SERVICES_PROTOCOL *ChipsetServices = NULL;
  EFI_STATUS Status = gSmst->SmmLocateProtocol (&gH2OSmmChipsetServicesProtocolGuid, NULL, (VOID **)&ChipsetServices);
  // Without the protocol the function returns and no reset takes place.
  if (!EFI_ERROR (Status) && ChipsetServices != NULL) {
    ChipsetServices->ResetSystem (ResetType);
  }
}
