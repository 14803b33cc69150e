/*
 * Prints a step's outcome with its detail to standard output, then turns it into a Status: empty
 * on success, otherwise fail()'s, naming the road and step.
 */
#include "runner/road.h"

#include <cstdio>

#include "runner/failure.h"

namespace runner {

Status Road::step(const std::string &step, bool ok, const std::string &detail) const {
    std::printf("%s: road %s: %s: %s\n", runner, name, step.c_str(), detail.c_str());
    return end_step(step, ok);
}

Status Road::end_step(const std::string &step, bool ok) const {
    if (ok) {
        return {};
    }
    return fail(runner, std::string("road ") + name + ": " + step);
}

}  // namespace runner
