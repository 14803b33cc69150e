// The simple text output protocol behind gST->ConOut. Private to platform/uefi.
#ifndef UEFI_HOST_UNIVERSAL_CONSOLE_CONSOLE_H
#define UEFI_HOST_UNIVERSAL_CONSOLE_CONSOLE_H

#include <Uefi.h>

namespace uefi_host {

struct TextConsole {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL con_out{};
    EFI_SIMPLE_TEXT_OUTPUT_MODE con_mode{};
};

}  // namespace uefi_host

#endif
