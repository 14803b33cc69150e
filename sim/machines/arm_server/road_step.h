#ifndef ARM_SERVER_ROAD_STEP_H
#define ARM_SERVER_ROAD_STEP_H

#include <string>

// The runner's name in every line it prints.
inline constexpr const char *kArmServer = "arm-server";

// Ends one road step: it failed when its call or check did not succeed (ok false). A failed step
// prints "arm-server: failed: road ROAD: STEP" and gives 1; a good one gives 0.
int finish_road_step(const char *road, const std::string &step, bool ok);

#endif
