// The serlane core linked into the test over the simulated SoC with the 16G-class macro models
// behind macros 4 to 10: windows mapped and chip 0 initialised, as after a module load with chipn=1.
#ifndef SERLANE_TQ5_FIXTURE_H
#define SERLANE_TQ5_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chip0_serdes.h"
#include "chip_serdes_api.h"
#include "faulty_access.h"
#include "hostkernel/harness.h"
#include "macro_class_fixture.h"
#include "sim/arm_soc.h"
#include "sim/serdes16_bank.h"
#include "tavsd_registry.h"
#include "tavsd_tq5r2.h"

namespace serlane_tq5_test {

// Register addresses the tests look at.
constexpr std::uint32_t kMcuRamBase = 0x18000;
constexpr std::uint32_t kCpCsr8 = 0x3FFF0;
constexpr std::uint32_t kCpCsr9 = 0x3FFF2;
constexpr std::uint32_t kCpCsr10 = 0x3FFF4;
constexpr std::uint32_t kCpCsr15 = 0x3FFFE;
inline std::uint32_t LaneApi(unsigned csr, unsigned lane) {
    return 0x1FFC2 + 2 * csr - 36 * lane;
}
inline std::uint32_t LaneReg(std::uint32_t lane0_addr, unsigned lane) {
    return lane0_addr + 512 * lane;
}

using Writes = serlane_test::RegWrites;

using serlane_test::FaultyAccess;

class Tq5Test : public serlane_test::MacroClassTest<sim::Serdes16Bank> {
  protected:
    explicit Tq5Test(sim::ChipVersion v = sim::ChipVersion::Cs) : MacroClassTest(v) {}

    // The macro's SoC pins as its power-up leaves them: out of global reset and powered.
    void PinsUp(unsigned m) {
        ReleaseGlobalReset(m);
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(m);
        u32 match = 0;
        ASSERT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_PWRDB_PIN, 0, &match, 1), 0u);
    }
    // Every lane's reset pin (LRSTB) released, as a macro power-down's pulses leave them: a lane
    // reset's pulse then has a falling edge.
    void ReleaseLaneResets(unsigned m) {
        CHIP_SERDES_INFO_ALL_S ctx = Ctx(m);
        u32 match = 0;
        for (u32 l = 0; l < Macro(m).lanes(); ++l) {
            ASSERT_EQ(tavsd_set_top_set_uint32(&ctx, TAVIX_TOP_SET_MACRO_LRSTB_PIN, l, &match, 1), 0u);
        }
    }
};

// Macro 5 brought up from the product records of its lanes (36 to 43): firmware running, every
// lane calibrated and adapting.
class Tq5BroughtUp : public Tq5Test {
  protected:
    void SetUp() override {
        Tq5Test::SetUp();
        ASSERT_EQ(chip0_serdes_get_init_value(0, 0, CHIP0_SERDES_ALL_LANE_NUM, g_tavix_serdes_init_value[0]),
                  0u);
        ASSERT_EQ(chip_serdes_par_init(0, 8, &g_tavix_serdes_init_value[0][36]), 0u);
        ctx = Ctx(5);
        hk::clear_log();
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

}  // namespace serlane_tq5_test

#endif
