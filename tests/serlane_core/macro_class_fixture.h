// The serlane core linked into the test over the simulated SoC with one class's macro models (a
// bank of them) behind their macros: windows mapped and chip 0 initialised, as after a module load
// with chipn=1.
#ifndef SERLANE_MACRO_CLASS_FIXTURE_H
#define SERLANE_MACRO_CLASS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chip0_serdes.h"
#include "hostkernel/harness.h"
#include "serlane_fixture.h"
#include "sim/arm_soc.h"
#include "tavsd_registry.h"
#include "tavsd_save.h"

namespace serlane_test {

using RegWrites = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

template <class Bank>
class MacroClassTest : public CoreOverSoc {
  protected:
    explicit MacroClassTest(sim::ChipVersion v) : CoreOverSoc(v), bank(soc) {}

    auto &Macro(unsigned m) { return bank.macro(0, m); }

    // Takes the macro out of its global reset (the SoC pin), without powering anything.
    void ReleaseGlobalReset(unsigned m) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(m);
        u32 match = 0;
        ASSERT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_GRSTB_PIN, 0, &match, 3), 0u);
    }

    u32 Saved(u32 macro, TAVIX_SAVE_TYPE_E type, u32 offset) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(macro);
        u32 v = 0xDEAD;
        EXPECT_EQ(tavsd_get_save_uint32(&ctx, type, offset, &v), 0u);
        return v;
    }
    void Save(u32 macro, TAVIX_SAVE_TYPE_E type, u32 offset, u32 value) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(macro);
        ASSERT_EQ(tavsd_set_save_uint32(&ctx, type, offset, value), 0u);
    }

    // Writes the macro saw, in order, as (register address, value).
    RegWrites WritesOf(unsigned m) {
        RegWrites out;
        for (const hwbus::Access &a : Macro(m).log()) {
            if (a.is_write) {
                out.emplace_back(static_cast<std::uint32_t>(a.addr), static_cast<std::uint16_t>(a.value));
            }
        }
        return out;
    }

    Bank bank;
};

}  // namespace serlane_test

#endif
