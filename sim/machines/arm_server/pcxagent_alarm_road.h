#ifndef ARM_SERVER_PCXAGENT_ALARM_ROAD_H
#define ARM_SERVER_PCXAGENT_ALARM_ROAD_H

#include "runner/status.h"

// The PCI agent's alarm and event files, as management services share them: the root port taken
// under management with its io-expand alarm file (0x1C, 0x1D type 1) written and read back, and a
// commonapi record releasing a service waiting in operation 0x31, then read from the file. Prints
// one line per step; a failure names the failed step, after its lines.
runner::Status run_pcxagent_alarm_road();

#endif
