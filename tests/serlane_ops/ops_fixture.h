// The serlane core linked into the test over the host kernel and the simulated SoC, with the
// recording fake in both model-table entries: windows of all four chips mapped and chip 0
// initialised, as after a module load with chipn=1.
#ifndef SERLANE_OPS_FIXTURE_H
#define SERLANE_OPS_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "chip0_lane_ops.h"
#include "hostkernel/harness.h"
#include "ops_fake_model.h"
#include "sim/arm_soc.h"
#include "tavsd_registry.h"

namespace serlane_ops_test {

class OpsTest : public ::testing::Test {
  protected:
    explicit OpsTest(sim::ChipVersion v = sim::ChipVersion::Cs, u32 chips = 1)
        : soc(v), kernel(soc.bus(), PLATFORM_MODULE_DIR), chips_(chips) {}

    void SetUp() override {
        CHIP_VER_E ver = CHIP_VER_END;
        ASSERT_EQ(chip0_serdes_get_chip_ver(&ver), 0u);
        ASSERT_EQ(chip0_serdes_base_addr_init(ver), 0u);
        for (u32 c = 0; c < chips_; ++c) {
            ASSERT_EQ(chip0_serdes_software_init(c, 0, nullptr, 0), 0u);
        }
        // After the chips' init, which registers the real model tables.
        model = std::make_unique<opsfake::Model>();
        model->clear_calls();
        hk::clear_log();
        ClearAccessLogs();
    }

    void TearDown() override {
        for (u32 c = 0; c < chips_; ++c) {
            (void)chip0_serdes_software_uninit(c);
        }
        chip0_serdes_base_addr_free();
        model.reset();
        EXPECT_EQ(kernel.live_allocations(), 0u);
        EXPECT_EQ(kernel.live_mappings(), 0u);
    }

    void ClearAccessLogs() {
        for (unsigned c = 0; c < sim::kChips; ++c) {
            for (unsigned m = 0; m < sim::kMacros; ++m) {
                soc.serdes(c, m).clear_log();
                soc.cfg(c, m).clear_log();
            }
        }
    }

    // Writes to the configuration window of a macro, as (byte offset, value), in order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> CfgWrites(unsigned macro, unsigned chip = 0) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
        for (const auto &a : soc.cfg(chip, macro).log()) {
            if (a.is_write) {
                out.emplace_back(a.addr, static_cast<std::uint32_t>(a.value));
            }
        }
        return out;
    }

    size_t AllWrites() {
        size_t n = 0;
        for (unsigned c = 0; c < sim::kChips; ++c) {
            for (unsigned m = 0; m < sim::kMacros; ++m) {
                for (const auto &a : soc.serdes(c, m).log()) {
                    n += a.is_write ? 1 : 0;
                }
                for (const auto &a : soc.cfg(c, m).log()) {
                    n += a.is_write ? 1 : 0;
                }
            }
        }
        return n;
    }

    static u32 Saved(u32 macro, TAVIX_SAVE_TYPE_E item, u32 index, u32 chip = 0) {
        u32 v = 0xDEADBEEF;
        EXPECT_EQ(chip0_get_save_uint32(chip, macro, item, index, &v), 0u);
        return v;
    }
    static void Save(u32 macro, TAVIX_SAVE_TYPE_E item, u32 index, u32 value, u32 chip = 0) {
        ASSERT_EQ(chip0_set_save_uint32(chip, macro, item, index, value), 0u);
    }

    static std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto &l : hk::log_lines()) {
            out.push_back(l.text);
        }
        return out;
    }
    static bool LogHas(const std::string &needle) { return hk::log_text().find(needle) != std::string::npos; }
    // Check lines carry the implementation's source line; patterns match it with \d+.
    static bool LogMatches(const std::string &pattern) {
        return std::regex_search(hk::log_text(), std::regex(pattern));
    }
    static std::string ChkErr(const std::string &func, const std::string &call_re, u32 ret) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "0x%x", ret);
        return "Serdes chk err " + func + " \\d+: " + call_re + " ret " + hex;
    }

    static bool BusyFree(u32 chip, u32 macro) {
        return atomic_read(&g_chip0_macro_use[chip][macro].hw_macro_sema) == 0 &&
               atomic_read(&g_chip0_macro_use[chip][macro].hw_eye_sema) == 0;
    }

    sim::ArmSoc soc;
    hk::Kernel kernel;
    std::unique_ptr<opsfake::Model> model;

  private:
    u32 chips_;
};

}  // namespace serlane_ops_test

#endif
