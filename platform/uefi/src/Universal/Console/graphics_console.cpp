// Positioned print on the graphics console: the text is formatted as the firmware's print library
// does and kept, with its pixel position and colours, for the harness to see.
#include "Universal/Console/console.h"

#include <Library/PrintLib.h>
#include <Library/UefiLib.h>

namespace {

std::uint32_t Rgb(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixel, std::uint32_t fallback) {
    if (pixel == nullptr) {
        return fallback;
    }
    return (static_cast<std::uint32_t>(pixel->Red) << 16) | (static_cast<std::uint32_t>(pixel->Green) << 8) |
           pixel->Blue;
}

}  // namespace

UINTN EFIAPI PrintXY(IN UINTN PointX, IN UINTN PointY, IN EFI_GRAPHICS_OUTPUT_BLT_PIXEL *ForeGround,
                     IN EFI_GRAPHICS_OUTPUT_BLT_PIXEL *BackGround, IN CONST CHAR16 *Format, ...) {
    if (Format == nullptr) {
        return 0;
    }
    CHAR16 buffer[512];
    VA_LIST marker;
    va_start(marker, Format);
    UINTN length = UnicodeVSPrint(buffer, sizeof(buffer), Format, marker);
    va_end(marker);
    uefi_host::CurrentConsoles().add_graphics_print({PointX, PointY, Rgb(ForeGround, 0xFFFFFF),
                                                     Rgb(BackGround, 0x000000),
                                                     std::u16string(buffer, length)});
    return length;
}

namespace uefi_host {

void Consoles::add_graphics_print(GraphicsText text) {
    graphics_prints_.push_back(std::move(text));
}

}  // namespace uefi_host
