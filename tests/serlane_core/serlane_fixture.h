// The serlane core linked into the test, over the host kernel and the simulated SoC: windows of all
// four chips mapped and chip 0 initialised, as after a module load with chipn=1.
#ifndef SERLANE_FIXTURE_H
#define SERLANE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "chip0_serdes.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "tavsd_registry.h"

namespace serlane_test {

inline CHIP_VER_E ChipVer(sim::ChipVersion v) {
    switch (v) {
        case sim::ChipVersion::Es:
            return CHIP_VER_ES;
        case sim::ChipVersion::CsLite:
            return CHIP_VER_CS_LITE;
        default:
            return CHIP_VER_CS;
    }
}

// The core over a SoC with chip 0 initialised, and what every core test checks at its end: nothing
// left allocated or mapped.
class CoreOverSoc : public ::testing::Test {
  protected:
    explicit CoreOverSoc(sim::ChipVersion v) : soc(v), kernel(soc.bus(), PLATFORM_MODULE_DIR) {}

    void SetUp() override {
        // The registry as a fresh load leaves it: a case that bound another chip's slot (the driver
        // keeps a slot bound once used) leaves nothing to the next.
        std::memset(g_chip_diff_info, 0, sizeof(g_chip_diff_info));
        std::memset(g_chip_diff_info_str, 0, sizeof(g_chip_diff_info_str));
        ASSERT_EQ(chip0_serdes_base_addr_init(ChipVer(soc.version())), 0u);
        ASSERT_EQ(chip0_serdes_software_init(0, 0, nullptr, 0), 0u);
        hk::clear_log();
    }

    void TearDown() override {
        (void)chip0_serdes_software_uninit(0);
        chip0_serdes_base_addr_free();
        EXPECT_EQ(kernel.live_allocations(), 0u);
        EXPECT_EQ(kernel.live_mappings(), 0u);
    }

    static CHIP_SERDES_INFO_ALL_S Ctx(u32 macro, u32 ds = 0, u32 chip = 0) {
        return CHIP_SERDES_INFO_ALL_S{&g_chip0_serdes_info, chip, macro, ds};
    }

    static bool LogHas(const std::string &needle) { return hk::log_text().find(needle) != std::string::npos; }

    // Argument-check and failed-call lines carry the source line, which is the implementation's.
    static bool LogMatches(const std::string &pattern) {
        return std::regex_search(hk::log_text(), std::regex(pattern));
    }

    sim::ArmSoc soc;
    hk::Kernel kernel;
};

// A field of a register-field map by its name, with the register address (lane 0) and bit range
// the driver's description gives.
struct NamedField {
    const char *name;
    u32 addr, high, low;
};

// Each named field is found in the map by its name and sits where the description puts it.
template <std::size_t N>
void ExpectNamedFields(const SERDES_REG_S *map, u32 num, const NamedField (&fields)[N]) {
    for (const NamedField &f : fields) {
        const SERDES_REG_S *e = nullptr;
        for (u32 i = 0; i < num && e == nullptr; ++i) {
            if (std::string(map[i].name_) == f.name) {
                e = &map[i];
            }
        }
        ASSERT_NE(e, nullptr) << f.name;
        EXPECT_EQ(e->reg_addr, f.addr) << f.name;
        EXPECT_EQ(e->pos, f.low) << f.name;
        EXPECT_EQ(e->pos + e->width - 1, f.high) << f.name;
    }
}

class SerlaneCore : public CoreOverSoc {
  protected:
    explicit SerlaneCore(sim::ChipVersion v = sim::ChipVersion::Cs) : CoreOverSoc(v) {}

    void SetUp() override {
        CoreOverSoc::SetUp();
        // What the load-time sync read from the bare register files is not under test here: every
        // macro's block starts empty and the register files' logs start after it.
        std::memset(g_chip_diff_info[0]->soft_rst_save_addr, 0, SOFT_RSVD_MEM_SIZE);
        for (unsigned m = 0; m < 11; ++m) {
            soc.serdes(0, m).clear_log();
            soc.cfg(0, m).clear_log();
        }
    }

    // The saved-state block of one macro of chip 0.
    static u8 *Block(u32 macro) {
        return g_chip_diff_info[0]->soft_rst_save_addr + macro * SOFT_RSVD_MACRO_SIZE;
    }
};

}  // namespace serlane_test

#endif
