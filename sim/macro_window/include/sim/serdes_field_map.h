// What both SerDes macro models take from their class's register-field map (the driver's
// SERDES_REG_S table) and from the MCU RAM layout they share. Included by the models' own sources,
// which see the driver's register headers.
#ifndef SIM_SERDES_FIELD_MAP_H
#define SIM_SERDES_FIELD_MAP_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim/firmware_image.h"
#include "sim/serdes_window.h"
#include "tavsd_reg.h"

namespace sim::serdes_map {

constexpr std::uint32_t kRamBase = 0x18000;  // MCU RAM: the image, then the firmware's API words
constexpr std::uint32_t kRamEnd = 0x20000;
constexpr std::uint32_t kLaneBase = 0x4000;  // lane registers, one block a lane
constexpr std::uint32_t kLaneStride = 0x200;

inline std::uint16_t Mask(const SERDES_REG_S &f) {
    return static_cast<std::uint16_t>(((1u << f.width) - 1u) << f.pos);
}

// Every register's reset value, by register address / 2: a per-lane register repeats for each of
// the macro's lane slots.
inline std::vector<std::uint16_t> ResetValues(const SERDES_REG_S *map, u32 count, unsigned lanes) {
    std::vector<std::uint16_t> reset(SerdesWindow::kRegSpace / 2, 0);
    for (u32 i = 0; i < count; ++i) {
        const SERDES_REG_S &e = map[i];
        if (e.reg_flag != 1) {
            continue;
        }
        const unsigned copies = e.offset == 0 ? 1 : lanes;
        for (unsigned l = 0; l < copies; ++l) {
            const std::uint32_t addr =
                e.reg_addr + static_cast<std::uint32_t>(e.offset * static_cast<int>(l));
            reset[addr / 2] = e.default1;
        }
    }
    return reset;
}

// The version text of the image in MCU RAM: 32 words from the image's text offset, low byte first.
inline std::string VersionText(const std::vector<std::uint16_t> &regs) {
    char text[65] = {};
    for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint16_t w = regs[(kRamBase + kFirmwareVersionOffset + 2 * k) / 2];
        text[2 * k] = static_cast<char>(w & 0xFF);
        text[2 * k + 1] = static_cast<char>(w >> 8);
    }
    return text;
}

// The MCU's error flags only clear, and only where 0 is written; the other bits take the write.
inline std::uint16_t ClearOnlyWhereZero(std::uint16_t before, std::uint16_t written, std::uint16_t flags) {
    return static_cast<std::uint16_t>((written & ~flags) | (before & written & flags));
}

}  // namespace sim::serdes_map

#endif
