// The 30G-class macro models put behind macros 0 to 3 of every chip of an ArmSoc, wired to the
// PWRDB and GRSTB pins of their configuration windows. While the bank lives the SoC's plain
// register files of those windows are off the bus; it puts them back when it goes.
#ifndef SIM_SERDES30_BANK_H
#define SIM_SERDES30_BANK_H

#include <array>
#include <memory>

#include "sim/arm_soc.h"
#include "sim/serdes30_macro.h"

namespace sim {

constexpr unsigned kSerdes30Macros = 4;

class Serdes30Bank {
  public:
    explicit Serdes30Bank(ArmSoc &soc);
    ~Serdes30Bank();
    Serdes30Bank(const Serdes30Bank &) = delete;
    Serdes30Bank &operator=(const Serdes30Bank &) = delete;

    Serdes30Macro &macro(unsigned chip, unsigned macro) { return *models_.at(chip).at(macro); }

  private:
    ArmSoc &soc_;
    std::array<std::array<std::unique_ptr<Serdes30Macro>, kSerdes30Macros>, kChips> models_;
};

}  // namespace sim

#endif
