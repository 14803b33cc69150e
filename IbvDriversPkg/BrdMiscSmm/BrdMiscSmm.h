// Watchdog SMI handling of the board: the GPI of WATCHDOG_GPIO_N, the cache flush on every
// processor and the chipset reset.
#ifndef BRD_MISC_SMM_H
#define BRD_MISC_SMM_H

#include <Library/GpioLib.h>
#include <PiSmm.h>

#define WATCHDOG_GPIO_N     0x01040005u
#define CPLD_REG_FAULT_NODE 0x6A

// What a processor records when it flushed: its number as the SMM CPU service names it.
typedef struct {
  UINTN CpuNumber;
} FLUSH_CACHE_CONTEXT;

#define FLUSH_CACHE_UNKNOWN_CPU 0xEF

EFI_STATUS        WatchDogGpioInit (VOID);
EFI_STATUS EFIAPI WatchDogGpiSmiHandler (IN EFI_HANDLE                DispatchHandle,
                                         IN CONST VOID *Context       OPTIONAL,
                                         IN OUT VOID *CommBuffer      OPTIONAL,
                                         IN OUT UINTN *CommBufferSize OPTIONAL);
VOID              FlushCacheAllCpus (VOID);
VOID EFIAPI       FlushCacheOnCpu (IN OUT VOID *Context);
VOID              ResetSystemByChipsetSvc (IN EFI_RESET_TYPE ResetType);

#endif
