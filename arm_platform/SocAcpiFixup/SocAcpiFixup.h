// SocAcpiFixup: patches the AArch64 server's ACPI tables for the board and installs them, and
// publishes the global NVS area the DSDT reads.
#ifndef SOC_ACPI_FIXUP_H
#define SOC_ACPI_FIXUP_H

#include <PiDxe.h>

#include <IndustryStandard/Acpi.h>

#include "SocAcpiFixupPlatform.h"

extern EFI_GUID gEfiAcpiTableStorageGuid;
extern EFI_GUID gOemConfigVariableGuid;
extern EFI_GUID gOemConfig1VariableGuid;
extern EFI_GUID gZorvEfiMemoryMapGuid;
extern EFI_GUID gGnvsProtocolGuid;

#define GNVS_AREA_SIZE 4096

typedef struct {
  UINT8 *Area;
} GNVS_PROTOCOL;

extern GNVS_PROTOCOL g_mGlobalDataArea;

// Entry and table installation.
EFI_STATUS EFIAPI AcpiFixupEntryPoint (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS        IsSpcrEnabled (IN EFI_ACPI_DESCRIPTION_HEADER *Table);
// Patches one table by its signature; an error status drops the variant. Size is the section size.
EFI_STATUS PatchAcpiTable (IN OUT UINT8 *Table, IN UINTN Size);
// Sets the checksum byte so the Length bytes sum to 0 (the FACS has none).
VOID SetAcpiChecksum (IN OUT UINT8 *Table);

// Global NVS area and TPM presence.
VOID  InitGlobalNvsArea (VOID);
UINT8 GetTpmPresence (VOID);

// Board configuration.
EFI_STATUS ReadOemConfig (OUT UINT8 *Buffer);
VOID       FillOemConfigDefaults (OUT UINT8 *Buffer);
BOOLEAN    OemSetupIsNumaOn (VOID);
UINT8      GetNumWay (VOID);
BOOLEAN    IsCoreOffBySetup (IN UINTN Core);
UINT8      DxeGetOemConfigVar (VOID);
BOOLEAN    GetSmmuWorkaroundBypass (VOID);
// The socket NUMA mode as the GNVS area holds it (byte 5).
BOOLEAN      IsSocketNumaMode (VOID);
extern UINT8 mSmmuWorkaroundBypass;

// Platform facts.
UINT32  PlatformHasTwoDies (VOID);
UINT32  PlatformGetChipId (VOID);
UINT32  PlatformGetTwoDieChipId (VOID);
UINT64  PlatformGetGicdBase (VOID);
UINT64  GetDieBaseAddress (IN UINTN Die);
UINTN   DieIdToSocket (IN UINTN Die);
UINT32  GetChipType (VOID);
BOOLEAN IsTwoSocketChipType (VOID);
BOOLEAN IsSocketPresent (IN UINTN Socket);
UINTN   GetSocketCount (VOID);
UINTN   GetItsSocketCount (VOID);

// CPLD.
UINT8   CpldRead (IN UINTN Register);
VOID    CpldWrite (IN UINTN Register, IN UINT8 Value);
UINT8   CpldReadIndirect (IN UINT16 Address);
VOID    CpldWriteIndirect (IN UINT16 Address, IN UINT8 Value);
VOID    CpldWriteIndirectAndClose (IN UINT16 Address, IN UINT8 Value);
BOOLEAN CpldIsCoreReduceMode (VOID);
UINT8   CpldGetBoardId (VOID);
VOID    RecordCoreIsolationInfo (IN UINTN Die, IN UINTN Uid);
VOID    ReportCoreCountToCpld (VOID);
// Cleared at entry: the isolation records are cleared by the first core-count report of a run only,
// so the records the MADT pass writes survive whichever table comes next.
extern BOOLEAN mIsolationRecordsCleared;

// Cores.
UINT32  DJTAG_READ (IN UINT32 Register);
UINTN   MarlowGetCoreCountFromEfuse (VOID);
UINTN   PlatformGetCoreCount (VOID);
BOOLEAN GetCoreMbistResult (IN UINT16 MbistRegister, IN UINTN Cluster, IN UINTN Core);
BOOLEAN IsCoreFailed (IN UINTN Die, IN UINTN Cluster, IN UINTN Core);
VOID    SetCoreStatusMark (IN UINTN Die, IN UINTN Cluster, IN UINTN Core, IN UINT32 Value);

// Memory-map HOB: NULL when missing or too short for the sockets the board has.
UINT8 *GetMemoryMapHob (VOID);

/**
  The memory-map HOB a NUMA table (SRAT, SLIT) is patched from.

  @param[in]  HobName  How the line logged for a missing HOB names it.
  @param[out] Hob      The memory-map HOB.

  @retval EFI_SUCCESS      Hob is the HOB.
  @retval EFI_ABORTED      NUMA is off in setup: the table is left out.
  @retval EFI_UNSUPPORTED  There is no HOB list.
  @retval EFI_NOT_FOUND    The HOB is missing or too short for the board's sockets.
**/
EFI_STATUS GetNumaMemoryMapHob (IN CONST CHAR8 *HobName, OUT UINT8 **Hob);
UINT32     GetScclInterleaveEn (IN CONST UINT8 *Hob, IN UINTN Socket);

// Table patches.
VOID       InitMadtGiccEntry (IN OUT UINT8 *Table, IN UINTN EntryIndex, IN UINT32 Uid);
VOID       FillMadtGiccForDie (IN OUT UINT8 *Table, IN OUT UINTN *EntryCount, IN UINTN Die, IN OUT UINT32 *Uid);
EFI_STATUS UpdateMadt (IN OUT UINT8 *Table);
VOID       FillSratGiccAffinity (IN OUT UINT8  *Area,
                                 IN UINTN       Die,
                                 IN OUT UINTN  *EntryCount,
                                 IN OUT UINT32 *Uid,
                                 IN UINT32      Interleave,
                                 IN UINTN       Socket);
EFI_STATUS UpdateSrat (IN OUT UINT8 *Table);
EFI_STATUS UpdateSlit (IN OUT UINT8 *Table);
EFI_STATUS UpdateIortTable (IN OUT UINT8 *Table);
EFI_STATUS UpdateIort (IN OUT UINT8 *Table);
EFI_STATUS UpdateDsdt (IN OUT UINT8 *Table);

// Debug serial port.
RETURN_STATUS EFIAPI DebugUartInit (VOID);
UINTN                DebugUartWrite (IN CONST UINT8 *Buffer, IN UINTN NumberOfBytes);
// Architectural timer check (the timer library's constructor).
RETURN_STATUS EFIAPI TimerConstructor (VOID);

// Bounded waits: a device that never answers costs this many polls.
#define SOC_POLL_LIMIT 100000

#endif
