// One run at a time on a state directory: a run holds an exclusive lock on the directory itself for
// its whole life. The kernel drops the lock with the process, so a killed run leaves nothing behind
// and the next run goes on.
#ifndef X86_SERVER_STATE_LOCK_H
#define X86_SERVER_STATE_LOCK_H

#include <string>

#include "runner/status.h"

namespace x86_server {

class StateLock {
  public:
    StateLock() = default;
    ~StateLock();
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;

    // Takes the lock of dir without waiting; a failure says why not ("is held by another run",
    // "cannot be locked: Permission denied").
    runner::Status take(const std::string &dir);

  private:
    int fd_ = -1;
};

}  // namespace x86_server

#endif
