// What a flash image's structure shows that the board's firmware cannot use: its FIT and its Boot
// Policy Manifest, walked by the Boot Guard module's own walk before the image boots.
#ifndef X86_SERVER_FLASH_CHECK_H
#define X86_SERVER_FLASH_CHECK_H

#include <x86_board/flash.h>

#include "runner/status.h"

namespace x86_server {

// Whether the image that flash holds has a FIT that leads to a manifest with a boot IBB element and
// both its digests; a failure says what the image's first fault is, in words. Reads the FIT through
// the memory bus of the current platform, where the firmware reads it, and nothing outside the flash.
runner::Status check_flash_image(x86_board::Flash &flash);

}  // namespace x86_server

#endif
