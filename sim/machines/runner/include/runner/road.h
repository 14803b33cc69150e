// A runner's road: what a user process does through the deliverables' devices, step by step, each
// step one line "NAME: road ROAD: STEP: DETAIL" on standard output. A step whose call or check did
// not succeed fails the road: its failure line ("NAME: failed: road ROAD: STEP") follows at once,
// before anything the road's clean-up prints, and the road ends with that failure.
#ifndef RUNNER_ROAD_H
#define RUNNER_ROAD_H

#include <string>

#include "runner/status.h"

namespace runner {

struct Road {
    const char *runner;  // "arm-server"
    const char *name;    // "pcxagent"

    // One step: prints its line; a step that did not succeed (ok false) fails, its failure line
    // printed, and its failure says "road ROAD: STEP".
    Status step(const std::string &step, bool ok, const std::string &detail) const;
    // The end of a step that printed its own lines: as step(), without the step's line.
    Status end_step(const std::string &step, bool ok) const;
};

}  // namespace runner

#endif
