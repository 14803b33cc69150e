// Readers of the board configuration variables OemConfig and OemConfig1. Each reader reads the
// variable anew and falls back in its own way when it cannot.
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Library/ZelCommonLib.h>

#include "SocAcpiFixup.h"

// Reads the setup variables and turns single bytes into answers for the table code. OemConfig is
// fetched again on each query, whereas the SMMU bypass from OemConfig1 is kept here after its
// first read, with 0xFF meaning not read yet. NUMA mode also involves shared state:
// OemSetupIsNumaOn can clear byte 5 of the global NVS area, which IsSocketNumaMode tests.
UINT8 mSmmuWorkaroundBypass = 0xFF;

// The buffer must hold OEM_CONFIG_SIZE bytes; a larger stored variable makes the call fail, and
// callers handle the error.
EFI_STATUS
ReadOemConfig (OUT UINT8 *Buffer)
{
  UINTN Size = OEM_CONFIG_SIZE;
  return gRT->GetVariable ((CHAR16 *)OEM_CONFIG_VARIABLE_NAME, &gOemConfigVariableGuid, NULL, &Size, Buffer);
}

VOID
FillOemConfigDefaults (OUT UINT8 *Buffer)
{
  // The shipped values, from the table the board's machine fills the variable with.
  SetMem (Buffer, OEM_CONFIG_SIZE, 0);
  for (UINTN i = 0; i < ARRAY_SIZE (mOemConfigDefaults); i++) {
    Buffer[mOemConfigDefaults[i].Offset] = mOemConfigDefaults[i].Value;
  }
}

BOOLEAN
OemSetupIsNumaOn (VOID)
{
  UINT8      Config[OEM_CONFIG_SIZE];
  EFI_STATUS Status = ReadOemConfig (Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "[%a,%d]OemIsNumaOn Status=%r!\n", __FUNCTION__, __LINE__, Status));
    FillOemConfigDefaults (Config);
  }
  if (Config[OEM_CONFIG_NUMA] == 1) {
    return TRUE;
  }
  if (g_mGlobalDataArea.Area != NULL) {
    // With NUMA off, socket NUMA mode must be off too, both for AML and for later IsSocketNumaMode
    // calls.
    g_mGlobalDataArea.Area[5] = 0;
  }
  return FALSE;
}

UINT8
GetNumWay (VOID)
{
  UINT8      Config[OEM_CONFIG_SIZE];
  EFI_STATUS Status = ReadOemConfig (Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "gRT->GetVariable OemConfigDataTmp Failed Status = %r\n", Status));
    // Packed labeling is the fallback. Only this byte is set because nothing else in the buffer is
    // read.
    Config[OEM_CONFIG_CORE_LABELING] = 0;
  }
  if (Config[OEM_CONFIG_CORE_LABELING] != 0) {
    DEBUG ((DEBUG_ERROR, "%a(%d):Core Labeling Round Robin\n", __FUNCTION__, __LINE__));
    return 1;
  }
  DEBUG ((DEBUG_ERROR, "%a(%d):Core Labeling Packed\n", __FUNCTION__, __LINE__));
  return 0;
}

BOOLEAN
IsCoreOffBySetup (IN UINTN Core)
{
  UINT8      Config[OEM_CONFIG_SIZE];
  EFI_STATUS Status = ReadOemConfig (Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Get OemConfig variable (%r).\n", Status));
    return FALSE;
  }
  // Core is the index within a cluster, so the choice applies to every cluster alike. Value 1
  // keeps cores 0 to 2, value 2 keeps 0 and 1, value 3 keeps core 0; other values switch nothing
  // off.
  switch (Config[OEM_CONFIG_CORES_OFF]) {
    case 1:
      return Core == 3;
    case 2:
      return Core >= 2;
    case 3:
      return Core >= 1;
    default:
      return FALSE;
  }
}

UINT8
DxeGetOemConfigVar (VOID)
{
  UINT8      Config[OEM_CONFIG1_SIZE];
  EFI_STATUS Status = MemSetS (Config, sizeof (Config), 0, sizeof (Config));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a][%d]MemSetS failed!\n", __FUNCTION__, __LINE__));
  }
  UINTN Size = OEM_CONFIG1_SIZE;
  Status = gRT->GetVariable ((CHAR16 *)OEM_CONFIG1_VARIABLE_NAME, &gOemConfig1VariableGuid, NULL, &Size, Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "[%a][%d]DxeGetVariable %r!\n", __FUNCTION__, __LINE__, Status));
    // OemConfig1's defaults leave the bypass byte at 0.
    SetMem (Config, sizeof (Config), 0);
  }
  return Config[OEM_CONFIG1_SMMU_WORKAROUND_BYPASS];
}

BOOLEAN
GetSmmuWorkaroundBypass (VOID)
{
  if (mSmmuWorkaroundBypass == 0xFF) {
    INT8 Value = (INT8)DxeGetOemConfigVar ();
    // Bytes from 0x80 up are negative as INT8 and become 0. A stored 0xFF therefore can't be
    // mistaken for the not-read marker.
    mSmmuWorkaroundBypass = Value < 0 ? 0 : (UINT8)Value;
  }
  return mSmmuWorkaroundBypass == 1;
}

BOOLEAN
IsSocketNumaMode (VOID)
{
  // FALSE as long as the area hasn't been allocated.
  return g_mGlobalDataArea.Area != NULL && g_mGlobalDataArea.Area[5] != 0;
}
