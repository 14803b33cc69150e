// Which cores are unusable: CPLD self-test (MBIST) results, core-reduce mode, cores switched off
// in setup; and the per-core status words the firmware marks.
#include <Library/DebugLib.h>
#include <Library/IoLib.h>

#include "SocAcpiFixup.h"

// Decides whether a core may be listed in the MADT and marks its status word. IsCoreFailed picks a
// self-test register from the die and socket, GetCoreMbistResult reads the result bits through the
// CPLD's indirect space, and core-reduce mode and the setup option can then rule out cores that
// passed.
#define MBIST_DIE_TYPE_3    0xD501
#define MBIST_DIE_TYPE_1    0xD506
#define MBIST_SOCKET_STRIDE 0x16
#define CORE_STATUS_BASE    0x4F000400ULL

BOOLEAN
GetCoreMbistResult (IN UINT16 MbistRegister, IN UINTN Cluster, IN UINTN Core)
{
  // Two clusters share one result byte: the even one uses bits 0-3, the odd one bits 4-7. Cluster
  // 3, core 2 is bit 6 of MbistRegister + 2.
  UINT16 ClusterRegister = (UINT16)(MbistRegister + 1 + Cluster / 2);
  UINT8  ClusterResult = CpldReadIndirect (MbistRegister);
  UINT8  CoreResult = CpldReadIndirect (ClusterRegister);
  DEBUG ((DEBUG_INFO, "GetCoreMbistResult [0x%x:0x%x], [0x%x:0x%x]\n", MbistRegister, ClusterResult, ClusterRegister,
          CoreResult));
  if (Cluster < 8 && (ClusterResult & (1u << Cluster)) != 0) {
    DEBUG ((DEBUG_ERROR, "GetCoreMbistResult [0x%x:0x%x] ClusterNmu [0x%x] is failed\n", MbistRegister, ClusterResult,
            (UINT32)Cluster));
    return TRUE;
  }
  UINTN Bit = (Cluster % 2 == 0) ? Core : Core + 4;
  if (Bit < 8 && (CoreResult & (1u << Bit)) != 0) {
    DEBUG ((DEBUG_ERROR, "GetCoreMbistResult [0x%x:0x%x] ClusterNmu[0x%x], index[0x%x] is failed\n", ClusterRegister,
            CoreResult, (UINT32)Cluster, (UINT32)Core));
    return TRUE;
  }
  return FALSE;
}

BOOLEAN
IsCoreFailed (IN UINTN Die, IN UINTN Cluster, IN UINTN Core)
{
  UINTN  Socket = DieIdToSocket (Die);
  UINT16 MbistRegister =
    (UINT16)(((Die & 3) == 3 ? MBIST_DIE_TYPE_3 : MBIST_DIE_TYPE_1) + MBIST_SOCKET_STRIDE * Socket);
  BOOLEAN MbistFailed = GetCoreMbistResult (MbistRegister, Cluster, Core);
  if (CpldIsCoreReduceMode ()) {
    if (Cluster != 0) {
      return TRUE;
    }
    // In this mode dies 1 and 3 keep the four cores of cluster 0, other dies just core 0.
    if (Die != 1 && Die != 3 && Core != 0) {
      return TRUE;
    }
  }
  if (MbistFailed) {
    return TRUE;
  }
  return IsCoreOffBySetup (Core);
}

VOID
SetCoreStatusMark (IN UINTN Die, IN UINTN Cluster, IN UINTN Core, IN UINT32 Value)
{
  UINT64 Address = CORE_STATUS_BASE + 4 * (32 * Die + 4 * Cluster + Core);
  // A word is written while it still reads all ones, so the first mark stays.
  if (MmioRead32 (Address) == 0xFFFFFFFF) {
    MmioWrite32 (Address, Value);
  }
}
