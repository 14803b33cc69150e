// OEM service hooks the code base calls.
#include <Library/BoardPlatformLib.h>
#include <Library/DebugLib.h>
#include <Library/GpioLib.h>
#include <Library/TimerLib.h>

// Answers the boot-mode hook from a GPIO jumper and the serial-port hook from extended CMOS.
// EFI_MEDIA_CHANGED tells the caller that its value was replaced; with any other status that value
// is left as it was.
#define GPP_G3_PAD          0x01060003
#define GPP_G3_INPUT_CONFIG 0x020022F1
#define DEBUG_COM_BASE_1    0x3F8
#define DEBUG_COM_BASE_2    0x2F8

EFI_STATUS EFIAPI
GetDefaultJumperBootMode (IN OUT EFI_BOOT_MODE *BootMode)
{
  if (BootMode == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  GPIO_CONFIG Config = { { GPP_G3_INPUT_CONFIG, 0, 0 } };
  Config.Word[1] &= ~0x1Fu;
  EFI_STATUS Status = GpioSetPadConfig (GPP_G3_PAD, &Config);
  if (EFI_ERROR (Status)) {
    DEBUG ((EFI_D_ERROR, "Set GPP_G3 fail, Statue: 0x%x\n", (UINT32)Status));
  }
  // Leaves time between configuring the pad and sampling its level.
  MicroSecondDelay (5);
  UINT32 Value = 0;
  Status = GpioGetInputValue (GPP_G3_PAD, &Value);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // A high input means no jumper, so the caller's boot mode stands.
  if (Value != 0) {
    return EFI_SUCCESS;
  }
  // Jumper set: boot with default settings.
  *BootMode = BOOT_WITH_DEFAULT_SETTINGS;
  return EFI_MEDIA_CHANGED;
}

EFI_STATUS EFIAPI
GetDebugSerialPortBase (IN OUT OEM_SERIAL_PORT_RECORD *Record)
{
  if (Record == NULL) {
    return EFI_INVALID_PARAMETER;
  }
#if defined(ZEL_BUILD_PEI)
  if (Record->MemoryMapped) {
    return EFI_UNSUPPORTED;
  }
#endif
  UINT16 Base = CmosRead16 (CMOS_EXT_INDEX_PORT, CMOS_EXT_DATA_PORT, CmosComBase);
  // Just the two listed bases are accepted; a CMOS word of 0xFFFF, for example, leaves the record
  // untouched.
  if (Base != DEBUG_COM_BASE_1 && Base != DEBUG_COM_BASE_2) {
    return EFI_UNSUPPORTED;
  }
  Record->BaseAddress = Base;
  return EFI_MEDIA_CHANGED;
}

EFI_STATUS EFIAPI
GetDebugPortHook (IN OUT VOID *Record)
{
  (VOID) Record;
  return EFI_UNSUPPORTED;
}
