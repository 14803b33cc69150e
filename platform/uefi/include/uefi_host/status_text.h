// A status code's text as PrintLib's %r prints it ("Success", "Not Found", ...).
#ifndef UEFI_HOST_STATUS_TEXT_H
#define UEFI_HOST_STATUS_TEXT_H

#include <Uefi/UefiBaseType.h>

namespace uefi_host {

// nullptr for a code without a text, which %r prints as a number.
const char *status_text(EFI_STATUS status);

}  // namespace uefi_host

#endif
