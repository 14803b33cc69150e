#ifndef ARM_SERVER_PCXEP_ROAD_H
#define ARM_SERVER_PCXEP_ROAD_H

#include "runner/status.h"
#include "sim/pcie_ctrl.h"

// The endpoint window road: pcxep_dma mapped from page 1 (a 32-bit load is one read on chip 0's
// controller), a mapping too long refused, and the lock device held by one open. One line per
// step; a failure names the failed step, after its lines.
runner::Status run_pcxep_road(sim::PcieController &chip0);

#endif
