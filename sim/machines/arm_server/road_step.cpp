#include "road_step.h"

#include <cstdio>

bool road_step_failed(bool call_ok, const std::string &reply)
{
    return !call_ok || reply.find("failed") != std::string::npos;
}

int finish_road_step(const char *road, const std::string &step, bool call_ok, const std::string &reply)
{
    if (!road_step_failed(call_ok, reply)) {
        return 0;
    }
    std::printf("arm-server: road %s: step %s failed\n", road, step.c_str());
    return 1;
}
