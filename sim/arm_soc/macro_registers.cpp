// Reset values of the SoC-level registers around a SerDes macro (configuration window) and of the
// macro registers the driver core reads before any macro model runs.
#include "sim/arm_soc.h"

#include <cstdint>

namespace sim {

namespace {

// Configuration window (byte offsets).
constexpr std::uint64_t kLifeclk2digSel = 0x2A08;
constexpr std::uint64_t kCoreClkSelExt = 0x2A0C;
constexpr std::uint64_t kCoreClkSel = 0x2A10;
constexpr std::uint64_t kPin14 = 0x2A14;       // 16G: PWRDB
constexpr std::uint64_t kPin18 = 0x2A18;       // 30G: PWRDB, 16G: GRSTB
constexpr std::uint64_t kPin1C = 0x2A1C;       // 30G: GRSTB
constexpr std::uint64_t kLaneRstb = 0x2A20;    // 16G: one bit per lane
constexpr std::uint64_t kRefclkLoss = 0x6400;  // bits 3:2, status
constexpr std::uint64_t kIcgEn = 0x500;
constexpr std::uint64_t kIcgDis = 0x504;

// SerDes window: register 0x1000 (byte offset 0x2000), the 30G clock-slice digital version.
constexpr std::uint64_t kCsDigitalHwVersion = 0x2000;
constexpr std::uint32_t kCsDigitalHwVersionEs = 0x0100;
constexpr std::uint32_t kCsDigitalHwVersionCs = 0x0200;

constexpr unsigned kTq7MacroNum = 4;

}  // namespace

void apply_macro_reset_values(RegisterFile &serdes, RegisterFile &cfg, unsigned macro, ChipVersion v) {
    const bool tq7 = macro < kTq7MacroNum;

    // Clock selects come up 0; the driver sets its defaults at load.
    cfg.set_reset(kLifeclk2digSel, 0);
    cfg.set_reset(kCoreClkSelExt, 0);
    cfg.set_reset(kCoreClkSel, 0);
    // Power-down and reset pins are active low and asserted out of reset.
    cfg.set_reset(kPin14, 0);
    cfg.set_reset(kPin18, 0);
    cfg.set_reset(kPin1C, 0);
    cfg.set_reset(kLaneRstb, 0);
    // No reference-clock loss; the status bits cannot be written.
    cfg.set_reset(kRefclkLoss, 0);
    cfg.set_read_only(kRefclkLoss, 0xFFFFFFFFu);
    cfg.set_reset(kIcgEn, 0);
    cfg.set_reset(kIcgDis, 0);

    if (tq7) {
        serdes.set_reset(kCsDigitalHwVersion,
                         v == ChipVersion::Es ? kCsDigitalHwVersionEs : kCsDigitalHwVersionCs);
        serdes.set_read_only(kCsDigitalHwVersion, 0xFFFFFFFFu);
    }
}

}  // namespace sim
