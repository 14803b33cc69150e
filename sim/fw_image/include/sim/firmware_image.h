// Test images for the microcontrollers of the simulated SerDes macros. A real image is firmware; the
// simulated macros only need something of the right size that carries the right version text, whose
// content they can recognise again after a load.
//
// Layout of every image: a fixed pseudo-random pattern (from a seed), the NUL-terminated version
// text at byte 12, and zeros in the last zero_tail bytes (where a firmware keeps its API words).
#ifndef SIM_FIRMWARE_IMAGE_H
#define SIM_FIRMWARE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sim {

constexpr std::size_t kFirmwareVersionOffset = 12;

std::vector<std::uint8_t> make_firmware_image(std::string_view text, std::size_t size, std::uint32_t seed,
                                              std::size_t zero_tail);

// The images the 30G-class macros are built with: 32768 bytes each, the top 157 MCU RAM words zero.
struct NamedFirmwareImage {
    const char *name;  // the generator's name for it
    std::string_view text;
    std::size_t size;
    std::uint32_t seed;
    std::size_t zero_tail;
};
extern const NamedFirmwareImage kTq7CalibImage;
extern const NamedFirmwareImage kTq7AdaptImage;
// The one image of the 16G-class macros: 32768 bytes, zero from byte 0x7C00.
extern const NamedFirmwareImage kTq5Image;

std::vector<std::uint8_t> make_firmware_image(const NamedFirmwareImage &image);
// nullptr when no image has that name.
const NamedFirmwareImage *find_firmware_image(std::string_view name);

}  // namespace sim

#endif
