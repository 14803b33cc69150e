// What a runner's check or step gives back: success, or why it failed ("is a directory", "cannot be
// read: Permission denied"), the text the caller puts into its failure line. A failure's line is
// printed once: a failure made here is not printed yet; runner::fail() and runner::report()
// (runner/failure.h) print it and give it back marked printed, and nothing prints a printed one again.
#ifndef RUNNER_STATUS_H
#define RUNNER_STATUS_H

#include <string>
#include <utility>

namespace runner {

class [[nodiscard]] Status {
  public:
    // Success.
    Status() = default;
    // A failure, with why it failed; its line is not printed yet.
    static Status failure(std::string why) {
        Status s;
        s.failed_ = true;
        s.why_ = std::move(why);
        return s;
    }

    bool ok() const { return !failed_; }
    // Why it failed; empty after a success.
    const std::string &why() const { return why_; }
    // Whether this failure's line is printed already.
    bool printed() const { return printed_; }

  private:
    friend Status report(const char *runner, const Status &status);

    bool failed_ = false;
    bool printed_ = false;
    std::string why_;
};

}  // namespace runner

#endif
