// PCH GPIO pads over the GPIO MMIO window (layout in GpioLib.h). A pad the platform lacks reads as
// all ones, which the library reports as an invalid pad.
#include <Library/GpioLib.h>
#include <Library/IoLib.h>

namespace {

// Reads and changes GPIO pads through their memory-mapped registers. A pad value carries its group
// in bits 16 to 23 and its number in the low 16 bits; the two helpers turn that into a register
// address, or an address and a bit, and reject pads that do not exist. The public functions call a
// helper first and touch the pad only if it succeeds. No state is kept here: each call reads the
// hardware afresh, and setters preserve the DW0 bits they do not own.
bool PadRegister(GPIO_PAD pad, UINTN *dw0) {
    UINT32 group = (pad >> 16) & 0xFFu;
    UINT32 number = pad & 0xFFFFu;
    *dw0 = GPIO_MMIO_BASE + group * GPIO_GROUP_STRIDE + number * GPIO_PAD_STRIDE;
    return number < GPIO_GROUP_PAD_LIMIT && MmioRead32(*dw0) != MAX_UINT32;
}

bool GpiSmiBit(GPIO_PAD pad, UINTN *status_reg, UINT32 *bit) {
    UINTN dw0;
    // Not every pad in a group need have an SMI status bit, so the number must also be below
    // GPIO_GPI_PER_GROUP.
    if (!PadRegister(pad, &dw0) || (pad & 0xFFFFu) >= GPIO_GPI_PER_GROUP) {
        return false;
    }
    *status_reg = GPIO_MMIO_BASE + ((pad >> 16) & 0xFFu) * GPIO_GROUP_STRIDE + GPIO_GPI_SMI_STS_OFFSET;
    *bit = 1u << (pad & 0xFFFFu);
    return true;
}

// InterruptConfig route bits of GPIO_CONFIG word 0 against the pad's DW0 route bits.
struct RouteBit {
    UINT32 config;
    UINT32 dw0;
};
constexpr RouteBit kRoutes[] = {
    {GPIO_CONFIG_INT_NMI, GPIO_PADCFG_DW0_GPIROUTNMI},
    {GPIO_CONFIG_INT_SCI, GPIO_PADCFG_DW0_GPIROUTSCI},
    {GPIO_CONFIG_INT_SMI, GPIO_PADCFG_DW0_GPIROUTSMI},
    {GPIO_CONFIG_INT_APIC, GPIO_PADCFG_DW0_GPIROUTIOXAPIC},
};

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
    // The output bit is cleared first, so a Value of 0 drives the pad low; any other Value sets
    // it.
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
    // Bit 0 of the field says whether a mode is given at all; without it the pad keeps its mode. A
    // field of 5 (binary 101) selects mode 2.
    if ((pad_mode & 1u) != 0) {
        dw0 = (dw0 & ~(0x7u << GPIO_PADCFG_DW0_PMODE_SHIFT)) |
              (((pad_mode >> 1) & 0x7u) << GPIO_PADCFG_DW0_PMODE_SHIFT);
    }
    UINT32 direction = (GpioData->Word[0] >> 7) & 0x3Fu;
    // Bit 0 again marks the field as given. A field of 5 gives 5 >> 1 = 2, input; 7 gives 3,
    // output; 1 gives 0, both.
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
                // The register is written only at the end, so a rejected direction leaves the pad
                // unchanged.
                return EFI_INVALID_PARAMETER;
        }
    }
    if ((GpioData->Word[0] & GPIO_CONFIG_INT_CHANGE) != 0) {
        for (const RouteBit &route : kRoutes) {
            // The routes are replaced as a set: those not requested are switched off. Without
            // GPIO_CONFIG_INT_CHANGE they all stay as they were.
            dw0 = (GpioData->Word[0] & route.config) != 0 ? dw0 | route.dw0 : dw0 & ~route.dw0;
        }
    }
    MmioWrite32(reg, dw0);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GpioGetPadConfig(IN GPIO_PAD GpioPad, OUT GPIO_CONFIG *GpioData) {
    UINTN reg;
    if (GpioData == nullptr || !PadRegister(GpioPad, &reg)) {
        return EFI_INVALID_PARAMETER;
    }
    UINT32 dw0 = MmioRead32(reg);
    UINT32 direction = GPIO_DIR_INOUT;
    if ((dw0 & GPIO_PADCFG_DW0_TXDIS) != 0 && (dw0 & GPIO_PADCFG_DW0_RXDIS) == 0) {
        direction = GPIO_DIR_IN;
    } else if ((dw0 & GPIO_PADCFG_DW0_RXDIS) != 0 && (dw0 & GPIO_PADCFG_DW0_TXDIS) == 0) {
        direction = GPIO_DIR_OUT;
    }
    // Builds the word in the form GpioSetPadConfig takes, with the marker bits set so that the
    // mode and routes are applied when it is passed back. Mode 2 becomes (2 << 1) | 1 = 5.
    UINT32 word = ((((dw0 >> GPIO_PADCFG_DW0_PMODE_SHIFT) & 0x7u) << 1) | 1u) | (direction << 7) |
                  GPIO_CONFIG_INT_CHANGE;
    for (const RouteBit &route : kRoutes) {
        if ((dw0 & route.dw0) != 0) {
            word |= route.config;
        }
    }
    GpioData->Word[0] = word;
    GpioData->Word[1] = 0;
    GpioData->Word[2] = 0;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GpioGetGpiSmiNum(IN GPIO_PAD GpioPad, OUT UINTN *GpiNum) {
    UINTN status_reg;
    UINT32 bit;
    if (GpiNum == nullptr || !GpiSmiBit(GpioPad, &status_reg, &bit)) {
        return EFI_INVALID_PARAMETER;
    }
    *GpiNum = ((GpioPad >> 16) & 0xFFu) * GPIO_GPI_PER_GROUP + (GpioPad & 0xFFFFu);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GpioClearGpiSmiSts(IN GPIO_PAD GpioPad) {
    UINTN status_reg;
    UINT32 bit;
    if (!GpiSmiBit(GpioPad, &status_reg, &bit)) {
        return EFI_INVALID_PARAMETER;
    }
    // Only this pad's bit is written, with no read first: in a write-one-to-clear register,
    // writing back other set bits would clear those too.
    MmioWrite32(status_reg, bit);
    return EFI_SUCCESS;
}
