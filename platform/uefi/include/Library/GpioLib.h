// PCH GPIO pads. A pad is named by a 32-bit identifier: chipset id in bits 31:24, the pad group in
// bits 23:16 and the pad number within the group in bits 15:0.
//
// GPIO_CONFIG is the 12-byte pad record of the reference code. The host decodes three of its fields:
// PadMode (word 0 bits 4:0), Direction (word 0 bits 12:7) and InterruptConfig (word 0 bits 23:15,
// of which the host uses the route bits 19:16: NMI, SCI, SMI, IOxAPIC); bit 0 of each field says
// that the field is to be changed, the bits above it hold the value. Other fields are accepted and
// kept. GpioGetPadConfig reports the decoded fields with their change bits set.
//
// GPI SMI: pads 0 to 31 of a group can latch an SMI status (GPI number group * 32 + pad) in the
// group's write-1-to-clear status register; a pad routed to SMI raises the SMI.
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
#define GPIO_PADCFG_DW0_GPIROUTNMI BIT17
#define GPIO_PADCFG_DW0_GPIROUTSMI BIT18
#define GPIO_PADCFG_DW0_GPIROUTSCI BIT19
#define GPIO_PADCFG_DW0_GPIROUTIOXAPIC BIT20
#define GPIO_GROUP_PAD_LIMIT 0x38u      // pad blocks end where the group registers start
#define GPIO_GPI_SMI_STS_OFFSET 0x380u  // per group, one bit per pad 0 to 31, write 1 to clear
#define GPIO_GPI_PER_GROUP 32u

// InterruptConfig route bits as they sit in GPIO_CONFIG word 0.
#define GPIO_CONFIG_INT_CHANGE BIT15
#define GPIO_CONFIG_INT_NMI BIT16
#define GPIO_CONFIG_INT_SCI BIT17
#define GPIO_CONFIG_INT_SMI BIT18
#define GPIO_CONFIG_INT_APIC BIT19

// Input level of the pad (0 or 1); EFI_INVALID_PARAMETER for a pad the platform does not have.
EFI_STATUS EFIAPI GpioGetInputValue(IN GPIO_PAD GpioPad, OUT UINT32 *InputVal);
EFI_STATUS EFIAPI GpioGetOutputValue(IN GPIO_PAD GpioPad, OUT UINT32 *OutputVal);
EFI_STATUS EFIAPI GpioSetOutputValue(IN GPIO_PAD GpioPad, IN UINT32 Value);
EFI_STATUS EFIAPI GpioSetPadConfig(IN GPIO_PAD GpioPad, IN GPIO_CONFIG *GpioData);
EFI_STATUS EFIAPI GpioGetPadConfig(IN GPIO_PAD GpioPad, OUT GPIO_CONFIG *GpioData);
// GPI number of a pad that can latch a GPI SMI status; EFI_INVALID_PARAMETER otherwise.
EFI_STATUS EFIAPI GpioGetGpiSmiNum(IN GPIO_PAD GpioPad, OUT UINTN *GpiNum);
EFI_STATUS EFIAPI GpioClearGpiSmiSts(IN GPIO_PAD GpioPad);

#endif
