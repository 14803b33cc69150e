// The RAM backup SMM driver: on a power loss, a forced or (when enabled) a normal power-off, or
// the cold reset after an uncorrectable error, it writes the NV memory to the backup disks, then
// powers the node off or resets it. One SMI handler runs a table of procedures; the heavy work runs
// as jobs on other processors, which report through result slots the handler polls.
#ifndef ZEL_RAM_BACKUP_H
#define ZEL_RAM_BACKUP_H

#include <PiSmm.h>

#include <Library/RamBackupLib.h>
#include <Library/SynchronizationLib.h>

#include "AhciRamBackup.h"

#define RAM_BACKUP_DRIVER_VERSION "2022.03.28"

#define RAM_BACKUP_GPI_PAD 0x01040004u // GPP_E4, the CPLD's AC-down line
#include <Library/BoardPlatformLib.h>  // RAM_BACKUP_SW_SMI
#define RAM_BACKUP_CONFIG_SECOND_BUFFER 0x41000u
#define RAM_BACKUP_BOOT_MODE_PERMITS    10u
#define RAM_BACKUP_SIZE_64G             (64ull << 30)
#define RAM_BACKUP_USED_CORES           8u // the executing processor and seven for jobs
#define RAM_BACKUP_MAX_CPUS             1024u

// Node variants (by board group) and their procedure-table mask.
#define RAM_BACKUP_NODE_VARIANT_NO_GROUP 2u
#define RAM_BACKUP_NODE_VARIANT_GROUP    4u
#define RAM_BACKUP_NODE_VARIANT_ALL      (RAM_BACKUP_NODE_VARIANT_NO_GROUP | RAM_BACKUP_NODE_VARIANT_GROUP)

#define RAM_BACKUP_SLOT_PENDING MAX_UINT64

// Result slots: all-ones while pending, then 0 or an EFI error status. 96 bytes, filled at once.
typedef struct {
  UINT64 Crc[RAM_BACKUP_NV_LOCATION_COUNT];
  UINT64 NvLocationWrite[RAM_BACKUP_NV_LOCATION_COUNT];
  UINT64 PortWrite[RAM_BACKUP_MAX_PORTS];
  UINT64 ConfigWrite[RAM_BACKUP_MAX_PORTS][2]; // LBA 4096, LBA 8192
  UINT64 Standby[RAM_BACKUP_MAX_PORTS];
} RAM_BACKUP_RESULTS;
static_assert (sizeof (RAM_BACKUP_RESULTS) == 96, "twelve 64-bit result slots");

typedef struct {
  RAM_BACKUP_RESULTS Result;
  // Timings: seconds unless named otherwise; time stamps in performance-counter ticks.
  UINT64                  CrcTime[RAM_BACKUP_NV_LOCATION_COUNT];
  UINT64                  NvLocationWriteTime[RAM_BACKUP_NV_LOCATION_COUNT];
  UINT64                  PortWriteTime[RAM_BACKUP_MAX_PORTS];
  UINT64                  ConfigWriteTimeMs[RAM_BACKUP_MAX_PORTS];
  UINT64                  StartTimeStamp;
  UINT64                  EndTimeStamp;
  UINT64                  NvLocationSize;
  UINT64                  NvLocationSizeInLBA;
  UINTN                   UsableCpuIdx;
  UINT8                   LayoutHddExist; // the disks the records were laid out for
  RAM_BACKUP_CONFIG_DATA *Cfg[RAM_BACKUP_MAX_PORTS];
  BOOLEAN                 OsReached;
  BOOLEAN                 Terminated;
  volatile BOOLEAN        Finished;        // ends the watchdog job
  volatile BOOLEAN        WatchdogRunning; // the watchdog job has not ended yet
  BOOLEAN                 InitDone;
  UINT32                  CurrentType;
  UINT8                   NodeVariant;
  UINT32                  LargerBackupVersion;
  volatile UINT32         FeedCount;
  UINT8                   TakeoverClaim; // 0, or 1 + the port that takes over the other's NvLocation
  UINT64                  SleepArgument[RAM_BACKUP_MAX_CPUS];
  UINT8                   Setup[RAM_BACKUP_SETUP_SIZE];
} RAM_BACKUP_PRIVATE_DATA;

typedef EFI_STATUS (*RAM_BACKUP_PROCEDURE_FUNCTION) (VOID);

// A procedure runs when the node's variant is in NodeMask and the backup's type in TypeMask.
#define RAM_BACKUP_TYPE_ALL (RAM_BACKUP_TYPE_FORCED_OFF | RAM_BACKUP_TYPE_NORMAL_OFF | RAM_BACKUP_TYPE_UCE_COLD_RESET)

typedef struct {
  RAM_BACKUP_PROCEDURE_FUNCTION Function;
  BOOLEAN                       StopOnError;
  UINT8                         NodeMask;
  UINT8                         TypeMask;
  CONST CHAR8                  *Name;
} RAM_BACKUP_PROCEDURE;

extern RAM_BACKUP_PRIVATE_DATA    mRamBackupPrivate;
extern CONST RAM_BACKUP_PROCEDURE mRamBackupProcedures[];
extern UINT8                      mRamBackupProcedureCount;
extern CONST UINT8                mNvLocationIndex[RAM_BACKUP_NV_LOCATION_COUNT];
extern CONST UINT16               mPortIndex[RAM_BACKUP_MAX_PORTS];

// --- Slots and flags shared between processors: 64-bit stores, seen by the pollers in order. Both go
// through SynchronizationLib: a compare-exchange that would store what it finds reads the value, a
// store repeats its compare-exchange until it lands.
STATIC inline UINT64
SlotRead (CONST UINT64 *Slot)
{
  return InterlockedCompareExchange64 ((volatile UINT64 *)Slot, 0, 0);
}
STATIC inline VOID
SlotWrite (UINT64 *Slot, UINT64 Value)
{
  UINT64 Expected = SlotRead (Slot);
  for (UINT64 Seen; (Seen = InterlockedCompareExchange64 (Slot, Expected, Value)) != Expected;) {
    Expected = Seen;
  }
}
STATIC inline BOOLEAN
FlagRead (CONST volatile BOOLEAN *Flag)
{
  return InterlockedCompareExchange8 ((volatile UINT8 *)Flag, FALSE, FALSE);
}
STATIC inline VOID
FlagWrite (volatile BOOLEAN *Flag, BOOLEAN Value)
{
  InterlockedCompareExchange8 (Flag, (BOOLEAN)!Value, Value); // a flag holds TRUE or FALSE
}
STATIC inline BOOLEAN
SlotPending (CONST UINT64 *Slot)
{
  return SlotRead (Slot) == RAM_BACKUP_SLOT_PENDING;
}
UINT8 RamBackupHddExist (VOID);
UINT8 RamBackupHddCount (VOID);
// A port's data write failed: it leaves HddExist and HddCount together.
VOID RamBackupDropPort (IN UINT16 Port);

// --- Entry and registrations.
EFI_STATUS EFIAPI ZelRamBackupEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS        InitRamBackupGpio (VOID);
EFI_STATUS EFIAPI RamBackupAtaProtocolNotify (IN CONST EFI_GUID *Protocol, IN VOID *Interface, IN EFI_HANDLE Handle);
EFI_STATUS EFIAPI ExitBootServiceNotify (IN CONST EFI_GUID *Protocol, IN VOID *Interface, IN EFI_HANDLE Handle);
EFI_STATUS EFIAPI RamBackupEnableCallback (IN EFI_HANDLE  DispatchHandle,
                                           IN CONST VOID *Context,
                                           IN OUT VOID   *CommBuffer,
                                           IN OUT UINTN  *CommBufferSize);
EFI_STATUS EFIAPI RamBackupDisableCallback (IN EFI_HANDLE  DispatchHandle,
                                            IN CONST VOID *Context,
                                            IN OUT VOID   *CommBuffer,
                                            IN OUT UINTN  *CommBufferSize);
UINT32            SelectRamBackupType (IN CONST VOID *Context);
UINTN             GetNextUsableCpuIndex (VOID);

// --- RamBackupInfo.
EFI_STATUS ReadRamBackupInfo (OUT RAM_BACKUP_INFO *Info);
EFI_STATUS WriteRamBackupInfo (IN RAM_BACKUP_INFO *Info);
UINT32     GetRamBackupType (VOID);
EFI_STATUS SetRamBackupType (IN UINT32 Type);
EFI_STATUS SetUceRamBackupInLastBoot (IN UINT8 Value);
BOOLEAN    RamBackupTypeIsKnown (IN UINT32 Type);

// --- The twelve procedures.
EFI_STATUS InitRamBackupPrivateData (VOID);
EFI_STATUS InitRamBackupConfigData (VOID);
EFI_STATUS SleepIdleCores (VOID);
EFI_STATUS ClearAcPowerDownInterrupt (VOID);
EFI_STATUS DispatchFeedWatchdogToAp (VOID);
EFI_STATUS PowerdownPeripheralPortsDma (VOID);
EFI_STATUS FlushCacheToMemory (VOID);
EFI_STATUS DispatchCrcCalculationToAp (VOID);
EFI_STATUS DispatchNvMemWriteToAp (VOID);
EFI_STATUS DispatchConfigDataWriteToAp (VOID);
EFI_STATUS CheckProceduresStatus (VOID);
EFI_STATUS DumpRamBackupGlobalInfo (VOID);
BOOLEAN    sSataControllerIsAhciMode (VOID);
BOOLEAN    CheckRamBackupSize (VOID);
BOOLEAN    CheckRamBackupOsReached (VOID);
// Lays out both records for this backup (the NvLocation placement of the data contract).
VOID LayoutRamBackupConfigData (VOID);

// --- Jobs, the end of a backup and the power-off.
VOID EFIAPI CalculateNvLocationCrcAp (IN OUT VOID *Argument);
VOID EFIAPI WriteNvMemToHddAp (IN OUT VOID *Argument);
VOID EFIAPI WriteConfigDataToHddAp (IN OUT VOID *Argument);
VOID EFIAPI FeedCpldWatchdogAp (IN OUT VOID *Argument);
VOID EFIAPI SleepAp (IN OUT VOID *Argument);
EFI_STATUS  WriteNvMemSerially (VOID);
EFI_STATUS  WaitTheOtherPortWriteDone (IN UINT16 Port);
VOID        FinishRamBackup (VOID);
VOID        ReportRamBackupSummary (VOID);
VOID        PowerOffNodeByBmc (VOID);
VOID        SendShutdownToBmcWithRetry (VOID);
VOID        PowerOffNodeBySelf (VOID);

#endif
