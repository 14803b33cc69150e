/*
 * Builds repeatable byte images from a seed and a version text, and looks up named presets whose
 * fields feed the general builder. It writes in layers, pattern, text, then zeros, and each
 * overwrites what lies beneath.
 */
#include "sim/firmware_image.h"

#include <algorithm>

namespace sim {

const NamedFirmwareImage kTq7CalibImage{"tq7-calib", "TQ7LRR2 Calib A018 rev.1.0.2", 32768, 0x7C0A1B01u, 314};
const NamedFirmwareImage kTq7AdaptImage{"tq7-adapt", "TQ7LRR2 Adapt A018 rev.1.0.2", 32768, 0x7C0A1B02u, 314};
// The 16G class keeps its API words in the top 1 KiB of MCU RAM (image bytes from 0x7C00).
const NamedFirmwareImage kTq5Image{"tq5", "TQ5R2 API_v0.1.3 PCIE_SAS_App_rev.4.0.4", 32768, 0x5C0A1B05u,
                                   1024};

std::vector<std::uint8_t> make_firmware_image(std::string_view text, std::size_t size, std::uint32_t seed,
                                              std::size_t zero_tail) {
    std::vector<std::uint8_t> image(size, 0);
    // xorshift32: the same bytes on every host and every run.
    std::uint32_t x = seed != 0 ? seed : 1u;
    for (std::uint8_t &b : image) {
        // A zero state would stay zero through these shifts, hence the replacement of seed 0
        // above.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    if (kFirmwareVersionOffset < size) {
        // Longer text is cut to leave room for the NUL: size 16 keeps 3 characters. The guard
        // above stops this unsigned subtraction wrapping.
        std::size_t n = std::min(text.size(), size - kFirmwareVersionOffset - 1);
        std::copy_n(text.begin(), n, image.begin() + kFirmwareVersionOffset);
        image[kFirmwareVersionOffset + n] = 0;
    }
    // Coming last, a tail reaching back past byte 12 also erases text. The clamp makes an
    // oversized tail zero the whole image.
    std::fill(image.end() - static_cast<std::ptrdiff_t>(std::min(zero_tail, size)), image.end(), 0);
    return image;
}

std::vector<std::uint8_t> make_firmware_image(const NamedFirmwareImage &image) {
    return make_firmware_image(image.text, image.size, image.seed, image.zero_tail);
}

const NamedFirmwareImage *find_firmware_image(std::string_view name) {
    for (const NamedFirmwareImage *image : {&kTq7CalibImage, &kTq7AdaptImage, &kTq5Image}) {
        if (name == image->name) {
            return image;
        }
    }
    return nullptr;
}

}  // namespace sim
