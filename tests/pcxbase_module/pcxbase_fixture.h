// A machine with the PCIe controllers of 1 to 4 chips, the host kernel and ksafemem loaded, and
// helpers to reach pcxbase's exported functions and its log lines.
#ifndef PCXBASE_FIXTURE_H
#define PCXBASE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "vclock/clock.h"

class PcxbaseTest : public ::testing::Test {
  protected:
    explicit PcxbaseTest(unsigned chips = 2, const sim::PcieBoard &board = sim::default_pcie_board())
        : soc(sim::ChipVersion::Cs, chips, board), kernel(soc.bus(), PLATFORM_MODULE_DIR) {}

    void SetUp() override {
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("serlane_fake"), 0);  // pcxbase imports the SerDes lane functions
        hk::clear_log();
    }

    // Loads pcxbase and, when it loaded, lets its RAS thread finish the pass it starts with at load,
    // so that accesses a test makes at that virtual time are the only ones in the controller's log
    // (the next pass comes a second later).
    int load_pcxbase(const std::string &params) {
        int ret = kernel.insmod("pcxbase", params);
        if (ret == 0) {
            vclock::Clock::instance().sleep_for(vclock::kMs);
        }
        return ret;
    }

    // An exported function of a loaded module, by name.
    template <typename Fn>
    Fn *sym(const std::string &name) {
        void *p = kernel.symbol(name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<Fn *>(p);
    }

    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const hk::LogLine &l : hk::log_lines()) {
            out.push_back(l.text);
        }
        return out;
    }

    // The log line that starts with prefix and ends with suffix (the source line in between), or "".
    static std::string find_line(const std::string &prefix, const std::string &suffix = "") {
        for (const std::string &t : texts()) {
            if (t.rfind(prefix, 0) == 0 && t.size() >= prefix.size() + suffix.size() &&
                t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
                return t;
            }
        }
        return "";
    }

    // Nothing of pcxbase is left: not loaded, no window mapped, nothing allocated, no UIO node.
    void expect_nothing_left() {
        EXPECT_FALSE(kernel.loaded("pcxbase"));
        EXPECT_EQ(kernel.live_mappings(), 0u);
        EXPECT_EQ(kernel.live_allocations(), 0u);
        EXPECT_FALSE(kernel.node("/dev/uio0").has_value());
    }

    sim::ArmSoc soc;
    hk::Kernel kernel;
};

#endif
