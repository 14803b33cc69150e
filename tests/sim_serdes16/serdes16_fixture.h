// The 16G-class macro model on its own, over its bus face: register addresses, a powered and
// out-of-reset macro, and the steps the driver takes to load and release its firmware.
#ifndef TESTS_SIM_SERDES16_FIXTURE_H
#define TESTS_SIM_SERDES16_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "sim/firmware_image.h"
#include "sim/serdes16_macro.h"
#include "window_driver.h"

namespace serdes16_test {

using sim::Serdes16Macro;
using namespace serdes_window_test;  // kMs, kUs, the MCU control registers

constexpr std::uint32_t kCsCsr0 = 0x0000;
constexpr std::uint32_t kCsCsr1 = 0x0002;
constexpr std::uint32_t kCsCsr2 = 0x0004;
constexpr std::uint32_t kCsCsr3 = 0x0006;
constexpr std::uint32_t kCsCsr4 = 0x0008;
constexpr std::uint16_t kPlan13Csr0 = 0x8A98, kPlan13Csr1 = 0x8430;
constexpr std::uint32_t kCsCsr5 = 0x000A;
constexpr std::uint32_t kCsCsr8 = 0x0010;
constexpr std::uint32_t kCsCsr17 = 0x0022;
constexpr std::uint32_t kCsDebugCsr4 = 0x0188;
constexpr std::uint32_t kTopApi = 0x1FFFE;
constexpr std::uint32_t kCsApi0 = 0x1FFE6;
constexpr std::uint32_t kCsApi1 = 0x1FFE8;
constexpr std::uint16_t kAllPwrSeqDone = 1u << 6;
inline std::uint32_t Lane(std::uint32_t addr, unsigned lane) {
    return addr + 512 * lane;
}
inline std::uint32_t Api(unsigned csr, unsigned lane) {
    return 0x1FFC2 + 2 * csr - 36 * lane;
}
constexpr std::uint32_t kDsTxCsr0 = 0x4000, kDsTxCsr12 = 0x4018, kDsTxCsr26 = 0x4034, kDsTxCsr35 = 0x4046,
                        kDsTxCsr48 = 0x4060, kDsRxCsr0 = 0x4080, kDsRxCsr40 = 0x40D0, kRxExtCsr15 = 0x419E,
                        kDsclkCsr0 = 0x4100, kDsclkCsr3 = 0x4106, kDsclkCsr30 = 0x413C, kDsclkCsr31 = 0x413E;

// A powered macro out of reset with the helpers its tests share; case tables reach them too.
class Serdes16Bench : public serdes_window_test::WindowDriver {
  public:
    Serdes16Bench() : macro("m", 8) {
        macro.set_grstb_pin(true);
        macro.set_pwrdb_pin(true);
        macro.set_lrstb_pins(0xFF);
    }

    // The MCU held while its image is written.
    void Load(const std::vector<std::uint8_t> &image) {
        Write(kCpCsr8, 0);
        WriteImage(image);
    }
    void LoadKnown() { Load(sim::make_firmware_image(sim::kTq5Image)); }
    void Release() { Write(kCpCsr8, 1); }
    // A PLL's divider words (PLL0 layout for PLL0; CS_CSR3/4 for PLL1), powered.
    void SetPll(unsigned pll, std::uint16_t csr0, std::uint16_t csr1) {
        Write(pll == 0 ? kCsCsr0 : kCsCsr3, csr0);
        Write(pll == 0 ? kCsCsr1 : kCsCsr4, csr1);
        Write(pll == 0 ? kCsCsr8 : kCsCsr17, 0x8000);
    }
    // A lane powered (DSPWRDNB, RXTXPWRDNB) on the clock spine of PLL spine.
    void PowerLane(unsigned lane, unsigned spine) {
        Write(Lane(kDsclkCsr30, lane), 0xC000);
        Write(Lane(kDsclkCsr0, lane), spine ? 0x2000 : 0x0000);
    }
    // Bleeders of a lane off (DSCLK, CDR, TX driver regulators).
    void BleedersOff(unsigned lane) {
        Write(Lane(kDsclkCsr3, lane), 0);
        Write(Lane(kDsRxCsr40, lane), 0);
        Write(Lane(kDsTxCsr35, lane), 0);
    }

    Serdes16Macro macro;

  protected:
    sim::SerdesWindow &window() override { return macro; }
};

class Serdes16MacroTest : public ::testing::Test, public Serdes16Bench {};

}  // namespace serdes16_test

#endif
