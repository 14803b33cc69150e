// A runner of the build tree as a user at a terminal runs it: standard error on a terminal of its
// own (a pty), standard output on the same terminal or on a pipe (runner | less).
#ifndef ROADS_TERMINAL_RUN_H
#define ROADS_TERMINAL_RUN_H

#include <sys/types.h>

#include <string>

namespace roads {

class TerminalRun {
  public:
    // Starts NAME ARGS of the build tree's bin/ with TMPDIR set to tmpdir (unless empty) and env
    // ("NAME=value", unless empty) in its environment.
    TerminalRun(const std::string &command, bool output_on_terminal, const std::string &tmpdir = "",
                const std::string &env = "");
    // Kills the run if it is still going.
    ~TerminalRun();
    TerminalRun(const TerminalRun &) = delete;
    TerminalRun &operator=(const TerminalRun &) = delete;

    // Reads the terminal until it shows text past what an earlier wait found; false when the run
    // ended first.
    bool wait_for(const std::string &text);
    // Reads what the terminal has now, without waiting.
    void read_terminal();
    // Reads what the pipe holds now, without waiting.
    void read_pipe();
    // Reads both to their end and waits for the run: its exit status, -1 when it did not exit.
    int finish();

    pid_t pid() const { return pid_; }
    // What the terminal showed, its "\r\n" as "\n".
    const std::string &terminal() const { return terminal_; }
    // What came through the pipe.
    const std::string &output() const { return output_; }

  private:
    bool read_some(int fd, std::string &into, bool wait);

    pid_t pid_ = -1;
    int terminal_fd_ = -1;
    int pipe_fd_ = -1;
    std::string terminal_;
    std::string output_;
    std::size_t found_ = 0;
};

}  // namespace roads

#endif
