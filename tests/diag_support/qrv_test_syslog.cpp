// Captures the syslog lines of the code under test: these definitions in the test program come
// before the C library's for every caller in the process (libqrv_diag_agent included).
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "qrv_test_support.h"

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_logLines;
std::string g_lastFormat;

void Capture(int priority, const char *fmt, va_list ap) {
    char buf[2048];
    vsnprintf(buf, sizeof(buf), fmt, ap);
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_lastFormat = fmt;
    // Every line of the channel goes out at LOG_ERR (3).
    g_logLines.push_back((priority & 7) == 3 ? std::string(buf)
                                             : "<prio " + std::to_string(priority) + ">" + buf);
}

}  // namespace

extern "C" {
void syslog(int priority, const char *fmt, ...);
void __syslog_chk(int priority, int flag, const char *fmt, ...);
}

extern "C" void syslog(int priority, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Capture(priority, fmt, ap);
    va_end(ap);
}

extern "C" void __syslog_chk(int priority, int, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Capture(priority, fmt, ap);
    va_end(ap);
}

namespace qrvtest {

std::vector<std::string> LogLines() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_logLines;
}

std::string LastSyslogFormat() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_lastFormat;
}

void ClearLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.clear();
}

bool LogContains(const std::string &part) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    for (const auto &l : g_logLines) {
        if (l.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace qrvtest
