// Runs a command as a user would and keeps its exit status and output.
#ifndef ROADS_RUNNER_H
#define ROADS_RUNNER_H

#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <string>

namespace roads {

struct RunResult {
    int status;
    std::string out;
};

inline RunResult run_command(const std::string &cmd)
{
    RunResult r{-1, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.out.append(buf.data(), n);
    }
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// arm-server from the build tree with args, standard error folded into the output.
inline RunResult run(const std::string &args)
{
    return run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/arm-server " + args + " 2>&1");
}

}  // namespace roads

#endif
