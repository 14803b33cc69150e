// The ops fixture plus helpers for the product init records.
#ifndef SERLANE_BRINGUP_FIXTURE_H
#define SERLANE_BRINGUP_FIXTURE_H

#include <cstring>
#include <utility>
#include <vector>

#include "ops_fixture.h"

namespace serlane_bringup_test {

using serlane_ops_test::OpsTest;
using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Step calls as (step, macro), in call order.
inline std::vector<std::pair<u32, u32>> Steps(const std::vector<opsfake::Call> &calls) {
    std::vector<std::pair<u32, u32>> out;
    for (const auto &c : calls) {
        out.emplace_back(static_cast<u32>(c.args[0]), c.macro);
    }
    return out;
}

// The product's records of lanes first .. first + n - 1 of a chip.
inline std::vector<TAVIX_API_SERDES_INIT_S> Records(u32 first, u32 n, u32 chip = 0) {
    return std::vector<TAVIX_API_SERDES_INIT_S>(&g_tavix_serdes_init_value[chip][first],
                                                &g_tavix_serdes_init_value[chip][first + n]);
}

// Core power-up of a 16G macro at its pins: PWRDB 0x2A14 low, GRSTB 0x2A18 bit 0 low then high,
// PWRDB high.
inline Writes CorePowerUp16G() {
    return {{0x2A14, 0}, {0x2A18, 0}, {0x2A18, 1}, {0x2A14, 1}};
}

}  // namespace serlane_bringup_test

#endif
