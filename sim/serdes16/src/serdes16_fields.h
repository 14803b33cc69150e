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

inline const SERDES_REG_S &Field(u32 id) {
    return g_tavix_tq5r2_reg[id];
}
inline std::uint16_t Mask(u32 id) {
    return serdes_map::Mask(Field(id));
}
inline std::uint32_t Addr(u32 id) {
    return Field(id).reg_addr;
}
inline std::uint32_t LaneApiAddr(u32 id, unsigned lane) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(Addr(id)) +
                                      kApiStride * static_cast<std::int32_t>(lane));
}
inline bool Bit(std::uint16_t v, u32 id) {
    return (v & Mask(id)) != 0;
}
// A field's value in a register value, and a register value with the field set to one.
inline std::uint16_t Get(std::uint16_t v, u32 id) {
    return static_cast<std::uint16_t>((v & Mask(id)) >> Field(id).pos);
}
inline std::uint16_t Set(std::uint16_t v, u32 id, std::uint32_t field) {
    return static_cast<std::uint16_t>((v & ~Mask(id)) | ((field << Field(id).pos) & Mask(id)));
}
// An 8-bit two's complement code, saturating.
inline std::uint16_t Code8(int v) {
    return static_cast<std::uint16_t>((v < -128 ? -128 : v > 127 ? 127 : v) & 0xFF);
}
inline std::uint16_t Put(std::uint16_t v, u32 id, bool on) {
    return static_cast<std::uint16_t>(on ? (v | Mask(id)) : (v & ~Mask(id)));
}

}  // namespace sim::serdes16_fields

#endif
