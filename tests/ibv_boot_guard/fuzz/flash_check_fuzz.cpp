// libFuzzer target: x86-server's check of a --flash image, on the board's default signed flash with
// the input's FIT pointer, FIT and manifest: the runner's own bounds of the FIT pointer and the
// manifest around the firmware's FIT walk, then its manifest check over the manifest's bytes in the
// flash. A flash the check takes leads through its FIT to a manifest inside the flash with a boot
// IBB element.
//
// Input: bytes 0-3 the FIT pointer (little-endian), byte 4 the FIT's length n, then n bytes of FIT
// (at the FIT's address), then the manifest (at its address, at most 64 KiB).
#include "BootGuardReportPei.h"
#include "flash_check.h"
#include "flashed_machine.h"

#include <Library/IoLib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

namespace layout = x86_board::flash_layout;

constexpr std::size_t kRegion = 0x10000;  // FIT and manifest area, erased before each input

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    boot_guard_test::FlashedMachine &m = boot_guard_test::TheFlashedMachine();
    x86_board::Flash &flash = m.board.flash();
    if (size < 5) {
        return 0;
    }
    std::memcpy(&flash.at(FIT_POINTER_ADDRESS), data, 4);
    std::size_t fit = data[4];
    data += 5;
    size -= 5;
    fit = fit < size ? fit : size;
    const std::size_t bpm = size - fit < 0xFF00 ? size - fit : 0xFF00;
    std::memset(&flash.at(layout::kFitBase), 0xFF, kRegion);
    std::memcpy(&flash.at(layout::kFitBase), data, fit);
    std::memcpy(&flash.at(layout::kBpmBase), data + fit, bpm);

    if (!x86_server::check_flash_image(flash).ok()) {
        return 0;
    }
    UINT32 address = 0;
    UINT32 length = 0;
    if (EFI_ERROR(FindBpmThroughFit(&address, &length)) || address < x86_board::Flash::kBase ||
        length > x86_board::Flash::kSize ||
        address - x86_board::Flash::kBase > x86_board::Flash::kSize - length) {
        std::abort();
    }
    UINTN element = 0;
    if (BpmFindBootIbbInstance(&flash.at(address), length, &element) < 0) {
        std::abort();
    }
    return 0;
}
