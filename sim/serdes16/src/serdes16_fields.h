// Register addressing and field access inside the 16G macro model, from the driver's field map.
#ifndef SIM_SERDES16_FIELDS_H
#define SIM_SERDES16_FIELDS_H

#include <cstdint>

#include "sim/serdes_field_map.h"
#include "tavsd_reg_tq5r2.h"
#include "vclock/clock.h"

namespace sim::serdes16_fields {

using serdes_map::kLaneBase;
using serdes_map::kLaneStride;
using serdes_map::kRamBase;
using serdes_map::kRamEnd;
constexpr std::int32_t kApiStride = -36;
constexpr vclock::Nanos kNever = INT64_MAX;

inline const SERDES_REG_S &Field(u32 id) { return g_tavix_tq5r2_reg[id]; }
inline std::uint16_t Mask(u32 id) { return serdes_map::Mask(Field(id)); }
inline std::uint32_t Addr(u32 id) { return Field(id).reg_addr; }
inline std::uint32_t LaneApiAddr(u32 id, unsigned lane) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(Addr(id)) + kApiStride * static_cast<std::int32_t>(lane));
}
inline bool Bit(std::uint16_t v, u32 id) { return (v & Mask(id)) != 0; }
inline std::uint16_t Put(std::uint16_t v, u32 id, bool on) {
    return static_cast<std::uint16_t>(on ? (v | Mask(id)) : (v & ~Mask(id)));
}

}  // namespace sim::serdes16_fields

#endif
