// PCH GPIO pads over the GPIO MMIO window (layout in GpioLib.h). A pad the platform lacks reads as
// all ones, which the library reports as an invalid pad.
#include <Library/GpioLib.h>
#include <Library/IoLib.h>

namespace {

// Takes the group from bits 16 to 23 and the pad number from the low 16 bits: 0x00020005 is pad 5
// of group 2. dw0 is set even when the result is false, so callers use it only on true.
bool PadRegister(GPIO_PAD pad, UINTN *dw0) {
    UINT32 group = (pad >> 16) & 0xFFu;
    UINT32 number = pad & 0xFFFFu;
    *dw0 = GPIO_MMIO_BASE + group * GPIO_GROUP_STRIDE + number * GPIO_PAD_STRIDE;
    // The range check comes first, so a number too large for its group is refused before a read
    // could land in the next group's pads.
    return number * GPIO_PAD_STRIDE < GPIO_GROUP_STRIDE && MmioRead32(*dw0) != MAX_UINT32;
}

}  // namespace

EFI_STATUS EFIAPI GpioGetInputValue(IN GPIO_PAD GpioPad, OUT UINT32 *InputVal) {
    UINTN reg;
    if (InputVal == nullptr || !PadRegister(GpioPad, &reg)) {
        return EFI_INVALID_PARAMETER;
    }
    *InputVal = (MmioRead32(reg) & GPIO_PADCFG_DW0_RXSTATE) != 0 ? 1 : 0;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GpioGetOutputValue(IN GPIO_PAD GpioPad, OUT UINT32 *OutputVal) {
    UINTN reg;
    if (OutputVal == nullptr || !PadRegister(GpioPad, &reg)) {
        return EFI_INVALID_PARAMETER;
    }
    *OutputVal = (MmioRead32(reg) & GPIO_PADCFG_DW0_TXSTATE) != 0 ? 1 : 0;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GpioSetOutputValue(IN GPIO_PAD GpioPad, IN UINT32 Value) {
    UINTN reg;
    if (!PadRegister(GpioPad, &reg)) {
        return EFI_INVALID_PARAMETER;
    }
    // Clears the output bit and sets it again for any nonzero Value; the register's other bits are
    // written back as read.
    UINT32 dw0 = MmioRead32(reg) & ~GPIO_PADCFG_DW0_TXSTATE;
    MmioWrite32(reg, dw0 | (Value != 0 ? GPIO_PADCFG_DW0_TXSTATE : 0));
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GpioSetPadConfig(IN GPIO_PAD GpioPad, IN GPIO_CONFIG *GpioData) {
    UINTN reg;
    if (GpioData == nullptr || !PadRegister(GpioPad, &reg)) {
        return EFI_INVALID_PARAMETER;
    }
    UINT32 dw0 = MmioRead32(reg);
    UINT32 pad_mode = GpioData->Word[0] & 0x1Fu;
    // Bit 0 says whether a mode is given at all; bits 1 to 3 hold it. A field of 3 selects mode 1,
    // and a field of 0 keeps the pad's present mode.
    if ((pad_mode & 1u) != 0) {
        dw0 = (dw0 & ~(0x7u << GPIO_PADCFG_DW0_PMODE_SHIFT)) |
              (((pad_mode >> 1) & 0x7u) << GPIO_PADCFG_DW0_PMODE_SHIFT);
    }
    UINT32 direction = (GpioData->Word[0] >> 7) & 0x3Fu;
    // Built the same way, with bit 0 as the marker: 5 gives 2, input, and 7 gives 3, output. Both
    // disable bits are cleared first, so case 0 leaves both directions on.
    if ((direction & 1u) != 0) {
        dw0 &= ~(GPIO_PADCFG_DW0_TXDIS | GPIO_PADCFG_DW0_RXDIS);
        switch (direction >> 1) {
            case 2:  // input
                dw0 |= GPIO_PADCFG_DW0_TXDIS;
                break;
            case 3:  // output
                dw0 |= GPIO_PADCFG_DW0_RXDIS;
                break;
            case 0:  // input and output
                break;
            default:
                // Returns before the register write, so a pad mode merged into dw0 above is not
                // applied either.
                return EFI_INVALID_PARAMETER;
        }
    }
    MmioWrite32(reg, dw0);
    return EFI_SUCCESS;
}
