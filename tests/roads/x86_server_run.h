// Runs the built x86-server with arguments and collects its exit status and output lines.
#ifndef X86_SERVER_RUN_H
#define X86_SERVER_RUN_H

#include <map>
#include <string>
#include <vector>

struct RunnerOutput {
    int status = -1;
    std::vector<std::string> lines;
};

RunnerOutput X86Server(const std::string &args);
// Any shell command, its standard error with its output.
RunnerOutput RunCommand(const std::string &command);
// The bmc-event lines, the seconds of "Total time" shown as N; the Boot Guard report that every
// boot sends is left out (its own tests check it).
std::vector<std::string> Events(const RunnerOutput &r);

// A file's size and its data regions (holes skipped), so that sparse disk images compare quickly.
std::string FileContents(const std::string &path);
// Every entry under dir: a directory as "dir", a symbolic link as "link -> TARGET", a FIFO, socket
// or device as "special", a file as its FileContents.
std::map<std::string, std::string> DirSnapshot(const std::string &dir);

#endif
