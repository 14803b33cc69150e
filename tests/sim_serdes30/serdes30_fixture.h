// The 30G-class macro model on its own, driven through its bus face as the driver would.
#ifndef SERDES30_FIXTURE_H
#define SERDES30_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "sim/firmware_image.h"
#include "sim/serdes30_macro.h"

namespace serdes30_test {

using sim::Serdes30Firmware;
using sim::Serdes30Macro;
using vclock::kMs;
using vclock::kUs;

constexpr std::uint32_t kCpCsr8 = 0x3FFF0;
constexpr std::uint32_t kCpCsr9 = 0x3FFF2;
constexpr std::uint32_t kCpCsr13 = 0x3FFFA;
constexpr std::uint32_t kCsDebugCsr4 = 0x0188;
constexpr std::uint32_t kCsSpare1 = 0x01DC;
constexpr std::uint32_t kRamBase = 0x18000;
inline std::uint32_t Api0(unsigned lane) { return 0x1FFC2 - 36 * lane; }
inline std::uint32_t Api14(unsigned lane) { return 0x1FFDE - 36 * lane; }
inline std::uint32_t Dsclk0(unsigned lane) { return 0x4100 + 512 * lane; }

class Serdes30MacroTest : public ::testing::Test {
  protected:
    Serdes30MacroTest() : macro("m", 8, 0x0200) { macro.set_grstb_pin(true); }

    // Bus face: register address A at byte offset 2A, one 32-bit access.
    std::uint16_t Read(std::uint32_t addr) { return static_cast<std::uint16_t>(macro.read(2ull * addr, 4)); }
    void Write(std::uint32_t addr, std::uint16_t v) { macro.write(2ull * addr, 4, v); }
    void Sleep(vclock::Nanos d) { vclock::Clock::instance().sleep_for(d); }

    void Load(const std::vector<std::uint8_t> &image) {
        Write(kCpCsr8, 0x000A);
        for (std::uint32_t i = 0; i < 16384; ++i) {
            std::uint16_t w = 0;
            if (2 * i < image.size()) {
                w = static_cast<std::uint16_t>(image[2 * i] | (2 * i + 1 < image.size() ? image[2 * i + 1] << 8 : 0));
            }
            Write(kRamBase + 2 * i, w);
        }
    }
    void Release() { Write(kCpCsr8, 0x000B); }

    Serdes30Macro macro;
};

}  // namespace serdes30_test

#endif
