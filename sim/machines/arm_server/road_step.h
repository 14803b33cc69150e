#ifndef ARM_SERVER_ROAD_STEP_H
#define ARM_SERVER_ROAD_STEP_H

#include <string>

// Whether a step failed: its call broke, or the reply the tool reads says "failed".
bool road_step_failed(bool call_ok, const std::string &reply);

// Ends one road step. The step failed when its call broke or when the reply the tool reads says
// "failed" (the commands report their own result only in the reply text). A failed step prints
// "arm-server: road ROAD: step STEP failed" and gives 1; a good one gives 0.
int finish_road_step(const char *road, const std::string &step, bool call_ok, const std::string &reply);

#endif
