// Benchmark presets applied to the browser's socket storages and, when allowed, the Setup variable.
#include "BenchmarkPresets.h"
#include "ZelRefreshCallback.h"

#include <Library/DebugLib.h>
#include <Library/SetupLib.h>
#include <Library/SetupVariableServicesLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/H2OSetupBrowserData.h>

// Applies a benchmark preset by reading the settings, patching single bytes and writing them back.
// ApplyBenchmarkPreset turns the preset value into a column, fetches the five socket storages as
// copies and Setup as a pointer into the browser's own buffer, overwrites bytes from two tables
// and hands everything to SetBenchMarkSetting. Setup is optional: it is NULL when the browser
// data's signature or size doesn't fit, and its bytes are then left out. The Setup variable is
// written only if the gate protocol's Word is 1.
EFI_STATUS
GetBenchMarkSetting (OUT UINT8  *Pm,
                     OUT UINT8  *Core,
                     OUT UINT8  *CommonRc,
                     OUT UINT8  *MpLink,
                     OUT UINT8  *Mem,
                     OUT UINT8 **Setup)
{
  // The first storage that can't be read ends the chain, so on EFI_NOT_FOUND the later buffers are
  // unfilled and must not be used.
  if (!ReadStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", PM_CONFIG_SIZE, Pm)
      || !ReadStorage (&gEfiSocketProcessorCoreVarGuid, u"SocketProcessorCoreConfig", CORE_CONFIG_SIZE, Core)
      || !ReadStorage (&gEfiSocketCommonRcVariableGuid, u"SocketCommonRcConfig", COMMON_RC_CONFIG_SIZE, CommonRc)
      || !ReadStorage (&gEfiSocketMpLinkVariableGuid, u"SocketMpLinkConfig", MP_LINK_CONFIG_SIZE, MpLink)
      || !ReadStorage (&gEfiSocketMemoryVariableGuid, u"SocketMemoryConfig", MEM_CONFIG_SIZE, Mem)) {
    return EFI_NOT_FOUND;
  }
  H2O_SETUP_BROWSER_DATA *Browser = NULL;
  EFI_STATUS              Status = gBS->LocateProtocol (&gH2OSetupBrowserDataProtocolGuid, NULL, (VOID **)&Browser);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  *Setup = (Browser->Signature == H2O_SETUP_BROWSER_DATA_SIGNATURE && Browser->SCBufferSize >= SETUP_CONFIG_SIZE)
             ? Browser->SCBuffer
             : NULL;
  return EFI_SUCCESS;
}

EFI_STATUS
SetBenchMarkSetting (IN UINT8 *Pm, IN UINT8 *Core, IN UINT8 *CommonRc, IN UINT8 *MpLink, IN UINT8 *Mem, IN UINT8 *Setup)
{
  // Written in turn up to the first failure; the storages before it keep their new bytes.
  if (!WriteStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", PM_CONFIG_SIZE, Pm)
      || !WriteStorage (&gEfiSocketProcessorCoreVarGuid, u"SocketProcessorCoreConfig", CORE_CONFIG_SIZE, Core)
      || !WriteStorage (&gEfiSocketCommonRcVariableGuid, u"SocketCommonRcConfig", COMMON_RC_CONFIG_SIZE, CommonRc)
      || !WriteStorage (&gEfiSocketMpLinkVariableGuid, u"SocketMpLinkConfig", MP_LINK_CONFIG_SIZE, MpLink)
      || !WriteStorage (&gEfiSocketMemoryVariableGuid, u"SocketMemoryConfig", MEM_CONFIG_SIZE, Mem)) {
    return EFI_UNSUPPORTED;
  }
  SETUP_SIGNAL_PROTOCOL *Gate = NULL;
  EFI_STATUS             Status = gBS->LocateProtocol (&gSetupSaveGateProtocolGuid, NULL, (VOID **)&Gate);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // Another Word or a NULL Setup isn't an error: Status still holds the success of LocateProtocol
  // and is returned.
  if (Gate->Word == 1 && Setup != NULL) {
    Status = SetVariableToSensitiveVariable ((CHAR16 *)u"Setup", &gEfiSetupVariableGuid,
                                             EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS
                                               | EFI_VARIABLE_RUNTIME_ACCESS,
                                             SETUP_CONFIG_SIZE, Setup);
  }
  return Status;
}

EFI_STATUS
ApplyBenchmarkPreset (IN UINT8 PresetValue)
{
  UINTN Column;
  // Tested before anything is read, so an unknown preset value changes nothing.
  if (!BenchmarkPresetColumn (PresetValue, &Column)) {
    return EFI_INVALID_PARAMETER;
  }
  UINT8      Pm[PM_CONFIG_SIZE];
  UINT8      Core[CORE_CONFIG_SIZE];
  UINT8      CommonRc[COMMON_RC_CONFIG_SIZE];
  UINT8      MpLink[MP_LINK_CONFIG_SIZE];
  UINT8      Mem[MEM_CONFIG_SIZE];
  UINT8     *Setup = NULL;
  EFI_STATUS Status = GetBenchMarkSetting (Pm, Core, CommonRc, MpLink, Mem, &Setup);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "Get Benchmark setting failed: %r\n", Status));
    return Status;
  }
  // The order must follow PRESET_STORAGE, as the rows' Storage field indexes this array.
  UINT8 *Storages[PresetStorageCount] = { Pm, Core, CommonRc, MpLink, Mem, Setup };
  // Common bytes go first, so where both tables name the same byte the preset's own value stands.
  for (UINTN I = 0; I < mPresetCommonByteCount; ++I) {
    if (Storages[mPresetCommonBytes[I].Storage] != NULL) {
      // For Setup this edits the browser's buffer at once, before anything is saved.
      Storages[mPresetCommonBytes[I].Storage][mPresetCommonBytes[I].Offset] = mPresetCommonBytes[I].Value;
    }
  }
  for (UINTN I = 0; I < mPresetByteCount; ++I) {
    if (Storages[mPresetBytes[I].Storage] != NULL) {
      // The preset that is third in mBenchmarkPresetValues has Column 2 and takes Value[2] of each
      // row.
      Storages[mPresetBytes[I].Storage][mPresetBytes[I].Offset] = mPresetBytes[I].Value[Column];
    }
  }
  Status = SetBenchMarkSetting (Pm, Core, CommonRc, MpLink, Mem, Setup);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_INFO, "Set Benchmark setting failed: %r\n", Status));
    return Status;
  }
  return EFI_SUCCESS;
}
