// The 16G-class macro models put behind macros 4 to 10 of every chip of an ArmSoc, wired to the
// PWRDB, GRSTB and LRSTB pins of their configuration windows. While the bank lives the SoC's plain
// register files of those windows are off the bus; it puts them back when it goes.
#ifndef SIM_SERDES16_BANK_H
#define SIM_SERDES16_BANK_H

#include <array>
#include <memory>

#include "sim/arm_soc.h"
#include "sim/serdes16_macro.h"

namespace sim {

constexpr unsigned kSerdes16First = 4;
constexpr unsigned kSerdes16Macros = 7;

class Serdes16Bank {
  public:
    explicit Serdes16Bank(ArmSoc &soc);
    ~Serdes16Bank();
    Serdes16Bank(const Serdes16Bank &) = delete;
    Serdes16Bank &operator=(const Serdes16Bank &) = delete;

    // macro is the SoC's macro id, 4 to 10.
    Serdes16Macro &macro(unsigned chip, unsigned macro) {
        return *models_.at(chip).at(macro - kSerdes16First);
    }

    // Wires a chip's PCIe link training to these macros: a root port's lanes count as powered
    // while every SerDes lane it maps to (by its link-mode strap) is powered, and a change of lane
    // power re-evaluates the chip's links. Undone when the bank goes.
    void drive_pcie_lane_power(unsigned chip);
    // Whether every SerDes lane of a root port (port in chip) is powered.
    bool pcie_lanes_powered(unsigned chip, unsigned port);

  private:
    ArmSoc &soc_;
    std::array<bool, kChips> drives_pcie_{};
    std::array<std::array<std::unique_ptr<Serdes16Macro>, kSerdes16Macros>, kChips> models_;
};

}  // namespace sim

#endif
