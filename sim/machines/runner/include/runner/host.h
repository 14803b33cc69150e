// What a runner takes from its host: input files, which must be regular files, output files, which
// must be regular files or new, and a directory of its own under the temporary directory that goes
// with the run, also when a stop signal (SIGINT, SIGTERM, SIGHUP) or a closed output stream ends it.
#ifndef RUNNER_HOST_H
#define RUNNER_HOST_H

#include <cstddef>
#include <limits>
#include <string>

#include "runner/status.h"

namespace runner {

// Whether path is a regular file the runner can read; a failure says why not: "is a directory", "is
// a FIFO, not a regular file", "is a socket, not a regular file", "is a symbolic link to TARGET,
// which does not exist", "cannot be read: Permission denied". The file is opened without blocking,
// so a FIFO or a device is named, never waited on.
Status check_input_file(const std::string &path);
// Reads the whole file into contents, or its first limit bytes; a failure says why not, as
// check_input_file() does.
Status read_input_file(const std::string &path, std::string &contents,
                       std::size_t limit = std::numeric_limits<std::size_t>::max());
// Whether the runner may write path, a file named on its command line: a regular file or nothing yet
// (a missing directory is the open's to name); a failure says why not ("is a FIFO, not a regular
// file", "is a symbolic link, not a regular file", "is a directory"). A FIFO, a device, a socket or a
// symbolic link is never replaced or written through. Nothing is opened or made.
Status check_output_file(const std::string &path);
// Whether the runner may write new files in dir, a directory named on its command line: one (a
// symbolic link to one included) that takes new files; a failure says why not ("is a FIFO, not a
// directory", "cannot be written: No such file or directory"). Nothing is made.
Status check_output_dir(const std::string &dir);
// Opens path to be written from its start, created (mode 0644) when absent and cut to nothing: fd is
// the open file, or -1 after a failure that says why not (check_output_file's reasons, "cannot be
// written: Permission denied"). A FIFO or a device is named, never waited on for a reader.
Status open_output_file(const std::string &path, int &fd);

// First thing in a runner's main, before it opens anything or starts a thread: standard descriptors
// 0, 1 and 2 made sure of (host_io::take_standard_streams: a closed one is output that cannot be
// written, never a file of the run), the stop signals blocked, the host addresses fixed (the runner
// may run itself again) and take_stop_signals() called.
void start_run(const char *runner, char **argv);
// Takes the stop signals (every signal whose default action ends the process but the crash signals:
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
// SIGPWR, SIGSTKFLT, the real-time signals, and SIGPIPE: a reader that closed standard output or
// standard error) for the rest of the process, in a thread of its own: what main's thread and every
// thread it starts later block, that thread waits for; SIGPIPE and SIGXFSZ, which the kernel raises in
// the writing thread, that thread passes on. A signal that was ignored when the process started stays
// ignored. A stop parks the run's other threads where they are, removes the run's directory if one was
// made (RunDir) and the state's temporary files (StateTempFile), prints "NAME: failed: ended by SIGINT"
// on a line of its own and ends the process with exit status 128 + the signal's number, by the
// signal's default action for SIGQUIT, SIGXCPU and SIGXFSZ (a core where the host makes one). The line
// goes to standard output when the stop could take its lock, else to standard error (standard output
// closed, or held by a writer on a reader that stopped reading); the stop waits for neither stream for
// long. Standard output is line buffered from here on: a line printed in one call goes out whole
// before the stop's line. A crash signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) in
// a thread of the run ends it the same way, with "NAME: failed: crashed (SIGSEGV) in FILE" naming the
// module or image whose code it came in (host_io::loaded_name_at), then the signal's default action; a
// sanitizer that takes the signal itself reports first and exits with its own status after the stop,
// and one that dies of what it found itself ends the run with "NAME: failed: crashed
// (AddressSanitizer)". A crash signal is the run's own only when the kernel raised it for a fault (a
// code above zero) or the process sent it itself (SI_TKILL with its own pid); any other is sent, a stop
// signal: "NAME: failed: ended by SIGSEGV", the thread it came to going on until the stop parks it.
// The park signal (SIGURG) from outside parks nothing before a stop and none of the stop's own threads
// during one. Called again, it does nothing.
void take_stop_signals(const char *runner);

// The run's directory: NAME-XXXXXX in the temporary directory (TMPDIR, /tmp when it is not set, as
// the C library takes it). TMPDIR then names it, so the host layers' temporary files (module and
// image copies) go there too. It goes with a stop at any moment (take_stop_signals(), called here
// when it was not yet): once a stop began no directory is made. The temporary directory is held open
// from the start: the run's directory goes from where it was made, TMPDIR a link repointed meanwhile
// or not.
class RunDir {
  public:
    explicit RunDir(const char *runner);
    // Removes the directory with everything in it, with one descriptor to spare at most; when it cannot,
    // it is tried again at exit, after the host layers' clean-ups, and a line names it when it stays
    // ("NAME: DIR is left behind: Too many open files").
    ~RunDir();
    RunDir(const RunDir &) = delete;
    RunDir &operator=(const RunDir &) = delete;

    // Empty when none could be made; status() then says why ("TMPDIR /x: No such file or directory",
    // "TMPDIR is empty").
    const std::string &path() const { return path_; }
    const Status &status() const { return status_; }

  private:
    std::string path_;
    Status status_;
};

// A file written whole beside a state file, then renamed over it (the state's NV memory image): made
// from path_template, whose last six characters (XXXXXX) are made up as mkostemp() does, mode 0600, open
// for reading and writing. A stop while it is there removes it, with the run's directory; so does its
// end, unless it took the state file's place.
class StateTempFile {
  public:
    explicit StateTempFile(std::string path_template);
    ~StateTempFile();
    StateTempFile(const StateTempFile &) = delete;
    StateTempFile &operator=(const StateTempFile &) = delete;

    // The open file, or -1 when it could not be made: error() says why (an errno value).
    int fd() const { return fd_; }
    int error() const { return error_; }
    // Its name, the template's XXXXXX made up.
    const std::string &path() const { return path_; }
    // Closes the file: close()'s result.
    int close();
    // Renames it to file: whether it took its place (errno says why not).
    bool replace(const std::string &file);

  private:
    void release();

    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    int slot_ = -1;
};

// Test seams at the points of a run where a stop is hard to time from outside: each, when set, is
// called there. Null in a run.
namespace test {
// In start_run(), with the stop signals blocked, as the standard streams are about to be taken.
extern void (*on_taking_streams)();
// In RunDir, once the directory is made and before RunDir takes it as made.
extern void (*on_dir_made)();
}  // namespace test

}  // namespace runner

#endif
