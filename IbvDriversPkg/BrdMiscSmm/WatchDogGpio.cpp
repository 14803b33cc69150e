// The watchdog line's pad: a GPIO input routed to SMI, with the global SMI enable on.
#include "BrdMiscSmm.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/PmcLib.h>

EFI_STATUS
WatchDogGpioInit (VOID)
{
  GPIO_CONFIG PadConfig;
  ZeroMem (&PadConfig, sizeof (PadConfig));
  EFI_STATUS Status = GpioGetPadConfig (WATCHDOG_GPIO_N, &PadConfig);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // GPIO mode, input, routed to SMI (and the IOxAPIC), the other fields as they were.
  PadConfig.Word[0] = (PadConfig.Word[0] & 0xFFECBAC1u) | 0x000CA2C1u;
  DEBUG ((DEBUG_OEM, "[%a] GpioSetPadConfig\n", __FUNCTION__));
  GpioSetPadConfig (WATCHDOG_GPIO_N, &PadConfig);

  UINT16 SmiControl = (UINT16)(PmcGetAcpiBase () + R_ACPI_IO_SMI_EN);
  IoWrite32 (SmiControl, IoRead32 (SmiControl) | B_ACPI_IO_SMI_EN_GBL_SMI);

  Status = GpioClearGpiSmiSts (WATCHDOG_GPIO_N);
  DEBUG ((DEBUG_OEM, "[%a] GpioClearGpiSmiSts WATCHDOG_GPIO_N = %r\n", __FUNCTION__, Status));
  return EFI_SUCCESS;
}
