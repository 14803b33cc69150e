#include "arm_server_run.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>

namespace roads {

namespace {

// The length of the kernel log's time stamp at the start of text, or 0.
std::size_t stamp_length(const std::string &text, std::size_t at) {
    static const std::regex stamp(R"(^\[ *[0-9]+\.[0-9]{6}\] )");
    std::smatch m;
    auto begin = text.begin() + static_cast<std::ptrdiff_t>(at);
    std::size_t eol = text.find('\n', at);
    auto end = eol == std::string::npos ? text.end() : text.begin() + static_cast<std::ptrdiff_t>(eol);
    return std::regex_search(begin, end, m, stamp) ? static_cast<std::size_t>(m.length(0)) : 0;
}

std::string without_stamps(const std::string &text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        at += stamp_length(text, at);
        std::size_t eol = text.find('\n', at);
        std::size_t next = eol == std::string::npos ? text.size() : eol + 1;
        out.append(text, at, next - at);
        at = next;
    }
    return out;
}

}  // namespace

RunResult run_command(const std::string &cmd) {
    RunResult r{-1, {}, {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.printed.append(buf.data(), n);
    }
    r.out = without_stamps(r.printed);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

RunResult run(const std::string &args) {
    return run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/arm-server " + args + " 2>&1");
}

}  // namespace roads
