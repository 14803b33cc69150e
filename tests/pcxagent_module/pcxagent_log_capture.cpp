// Stands in for the logging module's entry points so module sources can be tested on their own.
#include "pcxagent_log_capture.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace pcxagent_test {
namespace {

std::mutex g_mutex;
std::vector<CapturedLine> g_lines;
// Must match the marker PCIEINF_KnlLog searches for: changing one without the other leaves
// suffixes on the captured lines.
char g_pid_name[] = "pm";

}  // namespace

std::vector<CapturedLine> captured_lines() {
    // Held while the return value is copied, so a concurrent append cannot disturb the snapshot.
    std::lock_guard<std::mutex> g(g_mutex);
    return g_lines;
}

void clear_captured_lines() {
    std::lock_guard<std::mutex> g(g_mutex);
    g_lines.clear();
}

}  // namespace pcxagent_test

extern "C" int PCIEINF_KnlLog(std::uint32_t mid, std::uint32_t level, std::uint32_t site, const char *fmt,
                              ...) {
    (void)mid;
    (void)site;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    std::string line(text);
    // The last match is cut, so an earlier "[pm][" in the message survives: "[a][pm][f,1][c,2]"
    // becomes "[a]". Text without the marker is kept whole.
    std::size_t cut = line.rfind("[pm][");
    if (cut != std::string::npos) {
        line.resize(cut);
    }
    std::lock_guard<std::mutex> g(pcxagent_test::g_mutex);
    pcxagent_test::g_lines.emplace_back(level, line);
    return 0;
}

extern "C" char *PCIEINT_KnlGetPidName(std::uint32_t mid) {
    (void)mid;
    return pcxagent_test::g_pid_name;
}
