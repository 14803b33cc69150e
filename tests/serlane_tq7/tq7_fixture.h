// The serlane core linked into the test over the simulated SoC with the 30G-class macro models
// behind macros 0 to 3: windows mapped and chip 0 initialised, as after a module load with chipn=1.
#ifndef SERLANE_TQ7_FIXTURE_H
#define SERLANE_TQ7_FIXTURE_H

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "chip0_serdes.h"
#include "hostkernel/harness.h"
#include "macro_class_fixture.h"
#include "sim/arm_soc.h"
#include "sim/serdes30_bank.h"
#include "tavsd_registry.h"
#include "tavsd_tq7r2.h"

namespace serlane_tq7_test {

// Register addresses the tests look at.
constexpr std::uint32_t kMcuRamBase = 0x18000;
constexpr std::uint32_t kCpCsr8 = 0x3FFF0;
constexpr std::uint32_t kCsCsr58 = 0x0074;  // DPMFINETUNEEN [14]
constexpr std::uint32_t kRxCsr12 = 0x4098;  // RXRATEMODE [12:10], TAP1EN [5], TAP1POL [4]
inline std::uint32_t LaneApi0(unsigned lane) {
    return 0x1FFC2 - 36 * lane;
}
inline std::uint32_t LaneApi14(unsigned lane) {
    return 0x1FFDE - 36 * lane;
}
inline std::uint32_t DsclkCsr0(unsigned lane) {
    return 0x4100 + 512 * lane;
}
// The kernel log lines that start with prefix, one per line, their source line numbers shown as N.
inline std::string LogLinesOf(const std::string &prefix) {
    std::string out;
    for (const hk::LogLine &l : hk::log_lines()) {
        if (l.text.rfind(prefix, 0) == 0) {
            out += std::regex_replace(l.text, std::regex(" \\d+: "), " N: ") + "\n";
        }
    }
    return out;
}

class Tq7Test : public serlane_test::MacroClassTest<sim::Serdes30Bank> {
  protected:
    explicit Tq7Test(sim::ChipVersion v = sim::ChipVersion::Cs) : MacroClassTest(v) {}

    serlane_test::RegWrites Writes(unsigned m) { return WritesOf(m); }
};

}  // namespace serlane_tq7_test

#endif
