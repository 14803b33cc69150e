#include "arm_server_run.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace roads {

RunResult run_command(const std::string &cmd)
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

RunResult run(const std::string &args)
{
    return run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/arm-server " + args + " 2>&1");
}

}  // namespace roads
