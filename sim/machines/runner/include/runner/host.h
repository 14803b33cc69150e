// What a runner takes from its host: input files, which must be regular files, output files, which
// must be regular files or new, and a directory of its own under the temporary directory that goes
// with the run, also when a stop signal (SIGINT, SIGTERM, SIGHUP) ends it.
#ifndef RUNNER_HOST_H
#define RUNNER_HOST_H

#include <string>

namespace runner {

// "" when path is a regular file the runner can read, else why not: "is a directory", "is a FIFO,
// not a regular file", "cannot be read: Permission denied". The file is opened without blocking,
// so a FIFO or a device is named, never waited on.
std::string input_file_problem(const std::string &path);
// The whole file in out; "" or why not, as input_file_problem() says it.
std::string read_input_file(const std::string &path, std::string &out);
// Whether the runner may write path, a file named on its command line: "" when it is a regular
// file or nothing yet (a missing directory is the open's to name), else why not ("is a FIFO, not a
// regular file", "is a symbolic link, not a regular file", "is a directory"). A FIFO, a device, a
// socket or a symbolic link is never replaced or written through. Nothing is opened or made.
std::string output_file_problem(const std::string &path);
// Whether the runner may write new files in dir, a directory named on its command line: "" when it
// is one (a symbolic link to one included) that takes new files, else why not ("is a FIFO, not a
// directory", "cannot be written: No such file or directory"). Nothing is made.
std::string output_dir_problem(const std::string &dir);
// Opens path to be written from its start, created (mode 0644) when absent and cut to nothing: fd is
// the open file, or -1 with why not (output_file_problem's reasons, "cannot be written: Permission
// denied"). A FIFO or a device is named, never waited on for a reader.
std::string open_output_file(const std::string &path, int &fd);

// The run's directory: NAME-XXXXXX in the temporary directory (TMPDIR, /tmp when it is not set, as
// the C library takes it). TMPDIR then names it, so the host layers' temporary files (module and
// image copies) go there too. The stop signals (SIGINT, SIGTERM, SIGHUP) are taken by a thread of
// the run, which removes the directory, prints "NAME: failed: ended by SIGINT" on a line of its own
// and ends the process with exit status 128 + the signal's number; so make it before any other
// thread starts, which then inherits the blocked signals.
class RunDir {
  public:
    explicit RunDir(const char *runner);
    // Removes the directory with everything in it.
    ~RunDir();
    RunDir(const RunDir &) = delete;
    RunDir &operator=(const RunDir &) = delete;

    // Empty when none could be made; error() then says why ("TMPDIR /x: No such file or directory",
    // "TMPDIR is empty").
    const std::string &path() const { return path_; }
    const std::string &error() const { return error_; }

  private:
    std::string path_;
    std::string error_;
};

}  // namespace runner

#endif
