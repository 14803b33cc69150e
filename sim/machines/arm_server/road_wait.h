#ifndef ARM_SERVER_ROAD_WAIT_H
#define ARM_SERVER_ROAD_WAIT_H

#include <functional>
#include <string>

#include "vclock/clock.h"

// How long a road waits for an event a device call blocks on (an extern-API release, a slot event):
// one second of virtual time, far more than the models take to deliver one.
inline constexpr vclock::Nanos kRoadWaitBound = vclock::kSec;
inline constexpr const char *kRoadWaitBoundText = "1 s";

// A device call that blocks until an event comes, made on a thread of its own so the road can bound
// the wait: a call that has not returned in its time is ended as a user ends a hung one, with a
// signal to its process (task, the process's name), which wakes the driver's interruptible wait.
class RoadWait {
  public:
    // Starts call, which makes its system calls as the process named task.
    RoadWait(std::string task, std::function<void()> call);
    // Ends as end() does.
    ~RoadWait();
    RoadWait(const RoadWait &) = delete;
    RoadWait &operator=(const RoadWait &) = delete;

    // Waits up to kRoadWaitBound of virtual time from now for the call to return; true when it did.
    // One that did not is sent the signal and waited for again: it is back when this returns.
    bool end();

  private:
    std::string task_;
    bool returned_ = false;  // guarded by the clock's lock
    bool ended_ = false;
    vclock::Thread thread_;
};

#endif
