// The 4 KiB global NVS area the DSDT's GNVS region reads, and its protocol.
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZelCommonLib.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"

// Builds the block of board facts that AML reads through the GNVS region. InitGlobalNvsArea
// allocates it, fills it from the configuration variable, system controller, CPLD and PCDs, then
// publishes it as a protocol. It must run before UpdateDsdt and IsSocketNumaMode, which treat a
// NULL Area as no area.
#define SYSCTRL_BYTE_308 0x700A0F80308ULL
#define SYSCTRL_BYTE_310 0x700A0F80310ULL
#define SYSCTRL_BYTE_312 0x700A0F80312ULL
#define SYSCTRL_BYTE_313 0x700A0F80313ULL
#define SYSCTRL_BYTE_314 0x700A0F80314ULL
#define CPLD_TPM_PRESENT 0x91

GNVS_PROTOCOL g_mGlobalDataArea = { NULL };

// The first PCD that is set decides, in the order 25, 27, 24; with none set, bit 0 of the CPLD
// register gives 0 or 1.
UINT8
GetTpmPresence (VOID)
{
  if (PcdGetBool (PcdTpmPresence25)) {
    return 2;
  }
  if (PcdGetBool (PcdTpmPresence27)) {
    return 0;
  }
  if (PcdGetBool (PcdTpmPresence24)) {
    return 3;
  }
  DEBUG ((DEBUG_ERROR, "Get TPM presence from CPLD\n"));
  UINT8 Present = CpldRead (CPLD_TPM_PRESENT) & BIT0;
  DEBUG ((DEBUG_ERROR, "TpmPresent:%d\n", Present));
  return Present;
}

VOID
InitGlobalNvsArea (VOID)
{
  UINT8      Config[OEM_CONFIG_SIZE];
  EFI_STATUS Status = MemSetS (Config, sizeof (Config), 0, sizeof (Config));
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "MemSetS for ConfigData (%r)\n", Status));
    return;
  }
  VOID *Area = NULL;
  // ACPI NVS memory is preserved by the operating system, which AML needs as it reads the area at
  // run time.
  Status = gBS->AllocatePool (EfiACPIMemoryNVS, GNVS_AREA_SIZE, &Area);
  if (EFI_ERROR (Status) || Area == NULL) {
    DEBUG ((DEBUG_ERROR, "Allocate Global data Fail(%r)\n", Status));
    g_mGlobalDataArea.Area = NULL;
    return;
  }
  g_mGlobalDataArea.Area = (UINT8 *)Area;
  Status = ReadOemConfig (Config);
  if (EFI_ERROR (Status)) {
    FillOemConfigDefaults (Config);
    DEBUG ((DEBUG_ERROR, "Get OemConfig variable (%r).\n", Status));
  }
  UINT8 *Gnvs = g_mGlobalDataArea.Area;
  // Pool memory arrives with arbitrary contents, and offsets not assigned below should read 0.
  Status = MemSetS (Gnvs, GNVS_AREA_SIZE, 0, GNVS_AREA_SIZE);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "MemSetS for g_mGlobalDataArea.Area (%r)\n", Status));
  }
  Gnvs[1] = MmioRead8 (SYSCTRL_BYTE_310);
  Gnvs[2] = MmioRead8 (SYSCTRL_BYTE_312);
  Gnvs[3] = MmioRead8 (SYSCTRL_BYTE_313);
  UINT32 ChipType = GetChipType ();
  // Offset 31 isn't a multiple of 4, so the value goes through the helper instead of a direct
  // UINT32 store.
  AcpiWrite32 (&Gnvs[31], ChipType);
  Gnvs[4] = Config[OEM_CONFIG_ENABLE_SMMU];
  Gnvs[17] = MmioRead8 (SYSCTRL_BYTE_308);
  // This board ID overrides the system controller's value just stored.
  if (CpldGetBoardId () == 0x10) {
    Gnvs[17] = 3;
  }
  // Byte 5 is also driver state: IsSocketNumaMode tests it and OemSetupIsNumaOn clears it when
  // NUMA is off.
  Gnvs[5] = Config[OEM_CONFIG_SOCKET_NUMA];
  Gnvs[6] = GetTpmPresence ();
  Gnvs[7] = MmioRead8 (SYSCTRL_BYTE_314);
  Gnvs[11] = 1;
  Gnvs[12] = IsSocketPresent (1) ? 1 : 0;

  EFI_HANDLE Handle = NULL;
  Status = gBS->InstallProtocolInterface (&Handle, &gGnvsProtocolGuid, EFI_NATIVE_INTERFACE, &g_mGlobalDataArea);
  if (EFI_ERROR (Status)) {
    // The area stays: the DSDT's region is pointed at it whether or not the protocol is there.
    DEBUG ((DEBUG_ERROR, "Install GNVS Protocol (%r).\n", Status));
  }
}
