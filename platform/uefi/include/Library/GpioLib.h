// PCH GPIO pads. A pad is named by a 32-bit identifier: chipset id in bits 31:24, the pad group in
// bits 23:16 and the pad number within the group in bits 15:0.
//
// GPIO_CONFIG is the 12-byte pad record of the reference code. The host decodes two of its fields:
// PadMode (word 0 bits 4:0) and Direction (word 0 bits 12:7); bit 0 of each field says that the
// field is to be changed, the bits above it hold the value. Other fields are accepted and kept.
#ifndef UEFI_HOST_GPIO_LIB_H
#define UEFI_HOST_GPIO_LIB_H

#include <Uefi/UefiBaseType.h>

typedef UINT32 GPIO_PAD;

typedef struct {
    UINT32 Word[3];
} GPIO_CONFIG;
static_assert(sizeof(GPIO_CONFIG) == 12, "GPIO_CONFIG is 12 bytes");

#define GPIO_PAD_MODE_GPIO 0x01u
#define GPIO_DIR_INOUT 0x01u
#define GPIO_DIR_IN 0x05u
#define GPIO_DIR_OUT 0x07u

// Pad register layout behind the GPIO MMIO window (one 16-byte block per pad).
#define GPIO_MMIO_BASE 0xFD6E0000u
#define GPIO_GROUP_STRIDE 0x400u
#define GPIO_PAD_STRIDE 0x10u
#define GPIO_PADCFG_DW0_TXSTATE BIT0
#define GPIO_PADCFG_DW0_RXSTATE BIT1
#define GPIO_PADCFG_DW0_TXDIS BIT8
#define GPIO_PADCFG_DW0_RXDIS BIT9
#define GPIO_PADCFG_DW0_PMODE_SHIFT 10

// Input level of the pad (0 or 1); EFI_INVALID_PARAMETER for a pad the platform does not have.
EFI_STATUS EFIAPI GpioGetInputValue(IN GPIO_PAD GpioPad, OUT UINT32 *InputVal);
EFI_STATUS EFIAPI GpioGetOutputValue(IN GPIO_PAD GpioPad, OUT UINT32 *OutputVal);
EFI_STATUS EFIAPI GpioSetOutputValue(IN GPIO_PAD GpioPad, IN UINT32 Value);
EFI_STATUS EFIAPI GpioSetPadConfig(IN GPIO_PAD GpioPad, IN GPIO_CONFIG *GpioData);

#endif
