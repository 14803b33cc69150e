// Register layout of the 30G-class macro as its model sees it: address ranges and the driver's
// field map looked up by field id.
#ifndef SIM_SERDES30_FIELDS_H
#define SIM_SERDES30_FIELDS_H

#include <cstdint>

#include "tavsd_reg_tq7r2.h"

namespace sim::serdes30 {

constexpr std::uint32_t kRamBase = 0x18000;
constexpr std::uint32_t kRamEnd = 0x20000;
constexpr std::uint32_t kLaneBase = 0x4000;
constexpr std::uint32_t kLaneStride = 0x200;

inline const SERDES_REG_S &Field(u32 id) { return g_tavix_tq7_reg[id]; }
inline std::uint16_t Mask(u32 id) {
    const SERDES_REG_S &f = Field(id);
    return static_cast<std::uint16_t>(((1u << f.width) - 1u) << f.pos);
}

}  // namespace sim::serdes30

#endif
