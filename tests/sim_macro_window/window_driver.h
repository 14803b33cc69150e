// A SerDes macro model driven through its bus face as the driver drives it: register address A at
// byte offset 2A with one 32-bit access, waits on the virtual clock, and an MCU image written word
// by word over all of MCU RAM (zeros past the image's end), as the core's image load does.
#ifndef SIM_MACRO_WINDOW_WINDOW_DRIVER_H
#define SIM_MACRO_WINDOW_WINDOW_DRIVER_H

#include <cstdint>
#include <vector>

#include "sim/serdes_window.h"
#include "vclock/clock.h"

namespace serdes_window_test {

using vclock::kMs;
using vclock::kUs;

// MCU control registers both classes share: the MCU's reset and inhibits, its error flags.
constexpr std::uint32_t kCpCsr8 = 0x3FFF0;
constexpr std::uint32_t kCpCsr9 = 0x3FFF2;

class WindowDriver {
  public:
    virtual ~WindowDriver() = default;

    std::uint16_t Read(std::uint32_t addr) {
        return static_cast<std::uint16_t>(window().read(2ull * addr, 4));
    }
    void Write(std::uint32_t addr, std::uint16_t v) { window().write(2ull * addr, 4, v); }
    static void Sleep(vclock::Nanos d) { vclock::Clock::instance().sleep_for(d); }

    void WriteImage(const std::vector<std::uint8_t> &image) {
        for (std::uint32_t i = 0; i < kRamWords; ++i) {
            std::uint16_t w = 0;
            if (2 * i < image.size()) {
                w = static_cast<std::uint16_t>(image[2 * i] |
                                               (2 * i + 1 < image.size() ? image[2 * i + 1] << 8 : 0));
            }
            Write(kRamBase + 2 * i, w);
        }
    }

  protected:
    static constexpr std::uint32_t kRamBase = 0x18000;
    static constexpr std::uint32_t kRamWords = 16384;
    virtual sim::SerdesWindow &window() = 0;
};

}  // namespace serdes_window_test

#endif
