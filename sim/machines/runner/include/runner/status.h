// What a runner's check or step gives back: success, or why it failed ("is a directory", "cannot be
// read: Permission denied"), the text the caller puts into its failure line.
#ifndef RUNNER_STATUS_H
#define RUNNER_STATUS_H

#include <string>
#include <utility>

namespace runner {

class [[nodiscard]] Status {
  public:
    // Success.
    Status() = default;
    // A failure, with why it failed.
    static Status failure(std::string why) {
        Status s;
        s.failed_ = true;
        s.why_ = std::move(why);
        return s;
    }

    bool ok() const { return !failed_; }
    // Why it failed; empty after a success.
    const std::string &why() const { return why_; }

  private:
    bool failed_ = false;
    std::string why_;
};

}  // namespace runner

#endif
