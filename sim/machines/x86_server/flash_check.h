// What a flash image's structure shows that the board's firmware cannot use: its FIT and its Boot
// Policy Manifest, walked by the Boot Guard module's own walk before the image boots.
#ifndef X86_SERVER_FLASH_CHECK_H
#define X86_SERVER_FLASH_CHECK_H

#include <x86_board/flash.h>

#include <string>

namespace x86_server {

// The first fault of the image that flash holds, in words; "" for an image whose FIT leads to a
// manifest with a boot IBB element and both its digests. Reads the FIT through the memory bus of
// the current platform, where the firmware reads it, and nothing outside the flash.
std::string flash_image_problem(x86_board::Flash &flash);

}  // namespace x86_server

#endif
