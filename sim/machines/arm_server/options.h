// arm-server's options: what a run is asked to do, and the table that reads them from the command
// line and prints --help.
#ifndef ARM_SERVER_OPTIONS_H
#define ARM_SERVER_OPTIONS_H

#include <string>
#include <vector>

#include "acpi_firmware_step.h"
#include "runner/options.h"
#include "serdes16_road.h"
#include "sim/arm_soc.h"

namespace arm_server {

struct Options {
    unsigned chips = 1;
    sim::ChipVersion version = sim::ChipVersion::Cs;
    std::string module_dir;
    AcpiStepOptions acpi;
    std::vector<ToolCommand> tool;  // run on a fresh boot instead of the roads
    bool pcie_reset_road = false;   // --road pcie-reset: that road alone, on the board firmware left for it
};

// The option table over o.
runner::Runner option_table(Options &o);

}  // namespace arm_server

#endif
