#ifndef ARM_SERVER_PCIE_RESET_ROAD_H
#define ARM_SERVER_PCIE_RESET_ROAD_H

#include "runner/status.h"

// The PCIe port reset road on chip 0, through the pcxreset_knl caller of pcxbase: root port 0
// reset, port 4 powered off, port 4 reset again. A root user process runs each step through
// /sys/pcxreset and prints its result and the port's status word from the port record in map 4 of
// /dev/uio0; after the reset it compares port 0's fill-back registers (through map 0) with the
// values the record saved at load, after the power-off it prints port 4's SerDes lanes' power (macro
// 6 lanes 0 to 7, through /dev/serdestool_dev) and subsystem-control words 0x39C and 0x3BC. A
// failure names the failed step (a call that fails, a register that differs), after its line.
runner::Status run_pcie_reset_road();

#endif
