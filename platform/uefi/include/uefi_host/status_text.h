// A status code's text as PrintLib's %r prints it ("Success", "Not Found", ...).
#ifndef UEFI_HOST_STATUS_TEXT_H
#define UEFI_HOST_STATUS_TEXT_H

#include <Uefi/UefiBaseType.h>

#include <string>

namespace uefi_host {

// nullptr for a code without a text, which %r prints as a number.
const char *status_text(EFI_STATUS status);
// A status as a runner's line gives it: its text and its code ("Buffer Too Small
// (0x8000000000000005)"), or the code alone for one without a text ("0x8000000000000063").
std::string status_name(EFI_STATUS status);

}  // namespace uefi_host

#endif
