#ifndef ARM_SERVER_PCXAGENT_ROAD_H
#define ARM_SERVER_PCXAGENT_ROAD_H

// The PCI agent road, as a management service uses /dev/pcxagent: a configuration read of the DMA
// function, a refused width, a shared-memory block allocated, mapped (and a mapping too long
// refused) and shared between two processes. Prints one line per step; 0, or 1 after the failed
// step's line.
int run_pcxagent_road();

#endif
