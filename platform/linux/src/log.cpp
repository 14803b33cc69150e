// printk: the kernel log, captured line by line with its level.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "vclock/clock.h"
#include <linux/printk.h>

namespace {

// A line's virtual time as the kernel log shows it: "[    0.012345] ".
std::string stamp(vclock::Nanos time) {
    char out[40];
    // The part below a microsecond is dropped, not rounded: 1 s and 2,500 ns print as "[
    // 1.000002] ".
    std::snprintf(out, sizeof(out), "[%5llu.%06llu] ", static_cast<unsigned long long>(time / vclock::kSec),
                  static_cast<unsigned long long>(time % vclock::kSec / vclock::kUs));
    return out;
}

// The mutex guards all the other fields, and the methods ending in _locked expect it to be held.
// lines and times grow together, so one index fits both. partial holds text that no newline has
// ended yet, and counts only while has_partial is set.
struct Log {
    std::mutex mutex;
    std::vector<hk::LogLine> lines;
    std::vector<vclock::Nanos> times;  // of each line, when its first text was printed
    std::string partial;
    vclock::Nanos partial_time = 0;
    int partial_level = MESSAGE_LOGLEVEL_DEFAULT;
    bool has_partial = false;
    std::FILE *echo = nullptr;

    void finish_locked(int level, const std::string &text, vclock::Nanos time) {
        lines.push_back({level, text});
        times.push_back(time);
        if (echo != nullptr) {
            std::fprintf(echo, "%s%s\n", stamp(time).c_str(), text.c_str());
            // Flushed line by line, so an echoed line has left the buffer even if the process dies
            // right after.
            std::fflush(echo);
        }
    }
    void flush_partial_locked() {
        if (has_partial) {
            finish_locked(partial_level, partial, partial_time);
            partial.clear();
            has_partial = false;
        }
    }
};

// Allocated once and never destroyed, so code that runs during process exit can still log.
Log &the_log() {
    static Log *log = new Log;
    return *log;
}

}  // namespace

// Splits the formatted text into lines for the log. The result is the formatted length, level
// prefixes included, or the negative value vsnprintf gave.
extern "C" int vprintk(const char *fmt, va_list args) {
    char buf[1024];
    // Formatting uses up a va_list. The first try works on a copy so that args is still fresh if
    // the text has to be formatted again.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof(buf), fmt, copy);
    va_end(copy);
    std::string text;
    // n leaves out the terminator: 1023 characters fit in buf, 1024 do not. The string is sized
    // one larger for the NUL, then trimmed back.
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
    // A prefix is the byte 1 and one more character. Prefixes may follow each other, in which case
    // the last digit sets the level; other characters are dropped without effect.
    while (pos + 1 < text.size() && text[pos] == '\001') {
        char c = text[pos + 1];
        if (c >= '0' && c <= '7') {
            level = c - '0';
        } else if (c == 'c') {
            cont = true;
        }
        pos += 2;
    }
    const vclock::Nanos now = vclock::Clock::instance().now_unlocked();
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    // Only KERN_CONT continues an unfinished line; anything else starts a new one.
    if (cont && log.has_partial) {
        // A continuation takes the level of the line it extends, whatever level it carries itself.
        level = log.partial_level;
    } else {
        log.flush_partial_locked();
    }
    // A line is stamped when its first text is printed, as the kernel stamps a record.
    vclock::Nanos line_time = log.has_partial ? log.partial_time : now;
    // pos may equal the size after a final newline; the search then finds nothing and the loop
    // ends with no empty line added. "a\nb" finishes "a" and keeps "b" as the partial line.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            if (pos < text.size()) {
                log.partial += text.substr(pos);
                log.partial_level = level;
                log.partial_time = line_time;
                log.has_partial = true;
            }
            break;
        }
        log.partial += text.substr(pos, nl - pos);
        log.has_partial = false;
        log.finish_locked(level, log.partial, line_time);
        log.partial.clear();
        // Only the first line can carry the time of an earlier partial; those after it began in
        // this call.
        line_time = now;
        pos = nl + 1;
    }
    return n;
}

extern "C" int printk(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprintk(fmt, ap);
    va_end(ap);
    return n;
}

extern "C" void dump_stack(void) {
    printk("Call trace: (host kernel)\n");
}

namespace hk {

// Returns a copy with the unfinished line as its last entry. That line is not closed in the log,
// so a later KERN_CONT can still extend it.
std::vector<LogLine> log_lines() {
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    std::vector<LogLine> out = log.lines;
    if (log.has_partial) {
        out.push_back({log.partial_level, log.partial});
    }
    return out;
}

std::string log_text() {
    std::string out;
    for (const LogLine &l : log_lines()) {
        out += l.text;
        out += '\n';
    }
    return out;
}

std::string dmesg_text() {
    std::vector<LogLine> lines;
    std::vector<vclock::Nanos> times;
    {
        Log &log = the_log();
        // Lines and times are copied under one lock so that they match index by index. The
        // formatting then runs without holding up printk.
        std::lock_guard<std::mutex> g(log.mutex);
        lines = log.lines;
        times = log.times;
        if (log.has_partial) {
            lines.push_back({log.partial_level, log.partial});
            times.push_back(log.partial_time);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += stamp(times[i]);
        out += lines[i].text;
        out += '\n';
    }
    return out;
}

// The echo setting survives. partial_level and partial_time can stay stale, as both are written
// again before has_partial is next set.
void clear_log() {
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    log.lines.clear();
    log.times.clear();
    log.partial.clear();
    log.has_partial = false;
}

// The log does not close the stream, so f must stay open until another is set. Null turns the echo
// off.
void set_log_echo(std::FILE *f) {
    Log &log = the_log();
    std::lock_guard<std::mutex> g(log.mutex);
    log.echo = f;
}

}  // namespace hk
