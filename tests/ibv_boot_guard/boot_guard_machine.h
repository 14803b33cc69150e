// A board fused for a Boot Guard profile with a flash image, for the Boot Guard report tests.
#ifndef IBV_BOOT_GUARD_MACHINE_H
#define IBV_BOOT_GUARD_MACHINE_H

#include <ibv_test/machine.h>
#include <x86_board/flash_image.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace boot_guard_test {

inline x86_board::BoardConfig Fused(x86_board::BootGuardProfile profile) {
    x86_board::BoardConfig config;
    config.boot_guard = profile;
    return config;
}

// The bytes of a flash image at a physical address.
inline std::size_t FlashOffset(std::uint64_t address) {
    return static_cast<std::size_t>(address - x86_board::Flash::kBase);
}

// The BPM the FIT of an image points at, as the image holds it.
inline std::vector<std::uint8_t> BpmOf(const std::vector<std::uint8_t> &image) {
    const std::size_t entry = FlashOffset(x86_board::flash_layout::kFitBase) + 4 * 16;
    const std::size_t size = image[entry + 8] | (image[entry + 9] << 8) | (image[entry + 10] << 16);
    const std::size_t at = FlashOffset(x86_board::flash_layout::kBpmBase);
    return {image.begin() + static_cast<std::ptrdiff_t>(at),
            image.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

}  // namespace boot_guard_test

#endif
