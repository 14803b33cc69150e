/*
 * Turns a road step's outcome into its result; success prints nothing.
 */
#include "road_step.h"

#include "runner/failure.h"

int finish_road_step(const char *road, const std::string &step, bool ok) {
    if (ok) {
        return 0;
    }
    return runner::fail(kArmServer, std::string("road ") + road + ": " + step);
}
