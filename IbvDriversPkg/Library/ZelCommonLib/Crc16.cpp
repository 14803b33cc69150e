// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit first, no final XOR.
#include <Library/ZelCommonLib.h>

EFI_STATUS EFIAPI
CalculateCrc16 (IN CONST VOID *Data, IN UINTN Length, OUT UINT16 *Crc)
{
  if (Data == NULL || Crc == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  CONST UINT8 *Bytes = (CONST UINT8 *)Data;
  UINT32       Value = 0;
  for (UINTN Index = 0; Index < Length; Index++) {
    Value ^= (UINT32)Bytes[Index] << 8;
    for (UINT32 Bit = 0; Bit < 8; Bit++) {
      Value = (Value & 0x8000) != 0 ? (Value << 1) ^ 0x1021 : Value << 1;
    }
    Value &= 0xFFFF;
  }
  *Crc = (UINT16)Value;
  return EFI_SUCCESS;
}
