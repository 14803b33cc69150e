// arm-server's firmware step: the host firmware runs SocAcpiFixup over the SoC's bus before the
// kernel boots, and the installed tables are reported (and dumped on request).
#ifndef ARM_SERVER_ACPI_FIRMWARE_STEP_H
#define ARM_SERVER_ACPI_FIRMWARE_STEP_H

#include <memory>
#include <string>
#include <vector>

#include "hwbus/bus.h"
#include "runner/options.h"
#include "runner/status.h"
#include "sim/arm_firmware_machine.h"

// A core that failed its self-test.
struct FailedCore {
    unsigned socket;
    unsigned die;  // of the socket
    unsigned cluster;
    unsigned core;
};

struct AcpiStepOptions {
    sim::ArmFirmwareOptions firmware;
    std::vector<FailedCore> failed_cores;
    std::string dump_dir;
};

// The firmware step's options, as rows of the runner's option table that fill o.
void add_acpi_options(std::vector<runner::Option> &table, AcpiStepOptions &o);

// Whether the tables can be dumped to dir: a directory that takes new files, every file of it a
// table could be written to a regular file; a failure says why not ("D/00-DSDT.dat is a FIFO, not a
// regular file"). A missing dir is refused, not made.
runner::Status check_acpi_dump_dir(const std::string &dir);

// Runs the step; a failure, after a line naming what failed, when the driver did not install its
// tables or a table could not be dumped. The machine stays alive in *machine because its devices
// stay on the bus for the kernel.
runner::Status run_acpi_firmware_step(hwbus::Bus &bus, const AcpiStepOptions &o,
                                      const std::string &firmware_dir,
                                      std::unique_ptr<sim::ArmFirmwareMachine> *machine);

#endif
