// The 30G-class macro model on its own, driven through its bus face as the driver would.
#ifndef SERDES30_FIXTURE_H
#define SERDES30_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "sim/firmware_image.h"
#include "sim/serdes30_macro.h"
#include "window_driver.h"

namespace serdes30_test {

using sim::Serdes30Firmware;
using sim::Serdes30Macro;
using namespace serdes_window_test;  // kMs, kUs, the MCU control registers

constexpr std::uint32_t kCpCsr13 = 0x3FFFA;
constexpr std::uint32_t kCsDebugCsr4 = 0x0188;
constexpr std::uint32_t kCsSpare1 = 0x01DC;
inline std::uint32_t Api0(unsigned lane) {
    return 0x1FFC2 - 36 * lane;
}
inline std::uint32_t Api14(unsigned lane) {
    return 0x1FFDE - 36 * lane;
}
inline std::uint32_t Dsclk0(unsigned lane) {
    return 0x4100 + 512 * lane;
}

class Serdes30MacroTest : public ::testing::Test, public serdes_window_test::WindowDriver {
  protected:
    Serdes30MacroTest() : macro("m", 8, 0x0200) { macro.set_grstb_pin(true); }

    // The MCU held (with its inhibits) while its image is written.
    void Load(const std::vector<std::uint8_t> &image) {
        Write(kCpCsr8, 0x000A);
        WriteImage(image);
    }
    void Release() { Write(kCpCsr8, 0x000B); }

    Serdes30Macro macro;

    sim::SerdesWindow &window() override { return macro; }
};

}  // namespace serdes30_test

#endif
