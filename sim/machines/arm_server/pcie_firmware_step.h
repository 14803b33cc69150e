#ifndef ARM_SERVER_PCIE_FIRMWARE_STEP_H
#define ARM_SERVER_PCIE_FIRMWARE_STEP_H

#include <string>

#include "hwbus/bus.h"
#include "runner/status.h"

// What the firmware leaves for the PCIe port reset road: the SerDes lanes of chip 0's root ports 0
// (macro 5) and 4 (macro 6), lanes 0 to 7 of each, running in PCIe use mode. The firmware's own
// SerDes code is outside the system; its bring-up is played by the SerDes driver's use-mode switch
// in a pre-boot kernel that is gone, with its log, before the platform's kernel boots, so only the
// hardware state stays for serlane's load-time sync to find. A failure, after a line naming what
// failed, is the firmware step's.
runner::Status run_pcie_firmware_step(hwbus::Bus &bus, const std::string &module_dir);

#endif
