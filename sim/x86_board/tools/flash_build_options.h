// x86-flash-build's option table: what the image is built with and the file it goes to.
#ifndef X86_BOARD_FLASH_BUILD_OPTIONS_H
#define X86_BOARD_FLASH_BUILD_OPTIONS_H

#include <x86_board/flash_image.h>

#include <string>

#include "runner/options.h"

namespace x86_board {

// The table over options and out (the --out file, empty when not given).
runner::Runner FlashBuildOptionTable(FlashImageOptions &options, std::string &out);

}  // namespace x86_board

#endif
