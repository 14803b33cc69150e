// Runs the built x86-server with arguments and keeps its exit status and output lines.
#ifndef ROADS_X86_SERVER_RUN_H
#define ROADS_X86_SERVER_RUN_H

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct RunnerOutput {
    int status = -1;
    std::vector<std::string> lines;
};

inline RunnerOutput X86Server(const std::string &args) {
    RunnerOutput r;
    const std::string cmd = std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
        out.append(buf, n);
    }
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        r.lines.push_back(line);
    }
    return r;
}

#endif
