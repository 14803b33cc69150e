/*
 * Runs a blocking call on its own thread and bounds the wait in virtual time. The thread sets
 * returned_ under the clock's lock and notifies; end() waits for that flag, signals the task if
 * time runs out, then joins.
 */
#include "road_wait.h"

#include <mutex>
#include <utility>

#include "hostkernel/harness.h"

RoadWait::RoadWait(std::string task, std::function<void()> call)
    : task_(std::move(task)), thread_(task_, [this, call = std::move(call)] {
          call();
          vclock::Clock &clock = vclock::Clock::instance();
          {
              std::lock_guard<std::mutex> g(clock.lock());
              returned_ = true;
          }
          clock.notify();
      }) {}

RoadWait::~RoadWait() {
    // After an explicit end() the thread is already joined and must not be joined again.
    if (!ended_) {
        (void)end();
    }
}

bool RoadWait::end() {
    vclock::Clock &clock = vclock::Clock::instance();
    const bool in_time = clock.wait_until([this] { return returned_; }, clock.now() + kRoadWaitBound,
                                          [this] { return "the return of " + task_ + "'s call"; });
    if (!in_time) {
        // The driver's wait is interruptible, as a service's blocking call is: the signal ends it.
        (void)hk::send_signal(task_);
    }
    thread_.join();
    ended_ = true;
    return in_time;
}
