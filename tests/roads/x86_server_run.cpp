#include "x86_server_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>

RunnerOutput X86Server(const std::string &args) {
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

std::vector<std::string> Events(const RunnerOutput &r) {
    static const std::regex seconds("Total time: [0-9]+ s");
    std::vector<std::string> out;
    for (const auto &line : r.lines) {
        if (line.rfind("bmc-event ", 0) == 0 && line.find("BIOS,Boot Guard ") == std::string::npos) {
            out.push_back(std::regex_replace(line, seconds, "Total time: N s"));
        }
    }
    return out;
}

