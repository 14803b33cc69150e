#ifndef ARM_SERVER_PCXAGENT_ROAD_H
#define ARM_SERVER_PCXAGENT_ROAD_H

#include "runner/status.h"

// The PCI agent road, as a management service uses /dev/pcxagent: a configuration read of the DMA
// function, a refused width, a shared-memory block allocated, mapped (and a mapping too long
// refused) and shared between two processes. Prints one line per step; a failure names the failed
// step, after its lines.
runner::Status run_pcxagent_road();

#endif
