// printk: the kernel log, captured line by line with its level.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include <linux/printk.h>

namespace {

struct Log {
    std::mutex mutex;
    std::vector<hk::LogLine> lines;
    std::string partial;
    int partial_level = MESSAGE_LOGLEVEL_DEFAULT;
    bool has_partial = false;
    std::FILE *echo = nullptr;

    void finish_locked(int level, const std::string &text)
    {
        lines.push_back({level, text});
        if (echo != nullptr) {
            std::fprintf(echo, "%s\n", text.c_str());
            std::fflush(echo);
        }
    }
    void flush_partial_locked()
    {
        if (has_partial) {
            finish_locked(partial_level, partial);
            partial.clear();
            has_partial = false;
        }
    }
};

Log &the_log()
{
    static Log *log = new Log;
    return *log;
}

}  // namespace

extern "C" int vprintk(const char *fmt, va_list args)
{
    char buf[1024];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof(buf), fmt, copy);
    va_end(copy);
    std::string text;
    if (n >= static_cast<int>(sizeof(buf))) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, args);
        text.resize(static_cast<std::size_t>(n));
    } else if (n > 0) {
        text.assign(buf, static_cast<std::size_t>(n));
    }

    int level = MESSAGE_LOGLEVEL_DEFAULT;
    bool cont = false;
    std::size_t pos = 0;
    while (pos + 1 < text.size() && text[pos] == '\001') {
        char c = text[pos + 1];
        if (c >= '0' && c <= '7') {
            level = c - '0';
        } else if (c == 'c') {
            cont = true;
        }
        pos += 2;
    }
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    // Only KERN_CONT continues an unfinished line; anything else starts a new one.
    if (cont && log.has_partial) {
        level = log.partial_level;
    } else {
        log.flush_partial_locked();
    }
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            if (pos < text.size()) {
                log.partial += text.substr(pos);
                log.partial_level = level;
                log.has_partial = true;
            }
            break;
        }
        log.partial += text.substr(pos, nl - pos);
        log.has_partial = false;
        log.finish_locked(level, log.partial);
        log.partial.clear();
        pos = nl + 1;
    }
    return n;
}

extern "C" int printk(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vprintk(fmt, ap);
    va_end(ap);
    return n;
}

extern "C" void dump_stack(void)
{
    printk("Call trace: (host kernel)\n");
}

namespace hk {

std::vector<LogLine> log_lines()
{
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    std::vector<LogLine> out = log.lines;
    if (log.has_partial) {
        out.push_back({log.partial_level, log.partial});
    }
    return out;
}

std::string log_text()
{
    std::string out;
    for (const LogLine &l : log_lines()) {
        out += l.text;
        out += '\n';
    }
    return out;
}

void clear_log()
{
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    log.lines.clear();
    log.partial.clear();
    log.has_partial = false;
}

void set_log_echo(std::FILE *f)
{
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    log.echo = f;
}

}  // namespace hk
