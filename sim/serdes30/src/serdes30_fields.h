// Register layout of the 30G-class macro as its model sees it: address ranges and the driver's
// field map looked up by field id.
#ifndef SIM_SERDES30_FIELDS_H
#define SIM_SERDES30_FIELDS_H

#include <cstdint>

#include "sim/serdes_field_map.h"
#include "tavsd_reg_tq7r2.h"

namespace sim::serdes30 {

using serdes_map::kLaneBase;
using serdes_map::kLaneStride;
using serdes_map::kRamBase;
using serdes_map::kRamEnd;

inline const SERDES_REG_S &Field(u32 id) {
    return g_tavix_tq7_reg[id];
}
inline std::uint16_t Mask(u32 id) {
    return serdes_map::Mask(Field(id));
}

}  // namespace sim::serdes30

#endif
