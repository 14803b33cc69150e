// sscanf_s: the format is rewritten so that every %s, %c and %[ carries a width that fits the size
// given after its pointer, then the plain scanner runs with the collected pointers.
#include "safemem.h"

#include <cstdio>
#include <cstring>

namespace {

// Scans text in two passes: the format is first copied piece by piece into a Rewrite, with bounded
// widths put in, and then sscanf runs once on the result. rewrite_conversion pulls the variadic
// arguments in format order, keeps the pointers and drops the sizes that the plain scanner does
// not know. A failure in the first pass returns before any destination is written.
constexpr int kMaxArgs = 32;
constexpr size_t kMaxFormat = 1024;

struct Rewrite {
    char fmt[kMaxFormat];
    size_t len = 0;
    void *args[kMaxArgs] = {};
    int nargs = 0;
    int assigning = 0;

    bool put(const char *s, size_t n) {
        // Keeps one byte for the terminator, so at most 1023 characters fit.
        if (len + n >= sizeof(fmt)) {
            return false;
        }
        std::memcpy(fmt + len, s, n);
        len += n;
        fmt[len] = '\0';
        return true;
    }
    bool arg(void *p) {
        // A null destination fails the whole call, as does a 33rd pointer.
        if (nargs == kMaxArgs || p == nullptr) {
            return false;
        }
        args[nargs++] = p;
        return true;
    }
};

bool is_length_char(char c) {
    return std::strchr("hljztLq", c) != nullptr;
}

// Rewrites one conversion starting after '%'; *pp is advanced past it.
bool rewrite_conversion(Rewrite &rw, const char **pp, va_list &ap) {
    const char *p = *pp;
    bool suppress = false;
    if (*p == '*') {
        suppress = true;
        ++p;
    }
    unsigned long width = 0;
    bool has_width = false;
    while (*p >= '0' && *p <= '9') {
        width = width * 10 + static_cast<unsigned long>(*p - '0');
        has_width = true;
        ++p;
    }
    const char *length = p;
    while (is_length_char(*p)) {
        ++p;
    }
    size_t length_len = static_cast<size_t>(p - length);
    char conv = *p;
    if (conv == '\0') {
        return false;
    }
    const char *set_begin = p;
    if (conv == '[') {
        ++p;
        if (*p == '^') {
            ++p;
        }
        // A ']' directly after '[' or '[^' is a member of the set, not its end, as in "%[^]x]".
        if (*p == ']') {
            ++p;
        }
        while (*p != '\0' && *p != ']') {
            ++p;
        }
        if (*p != ']') {
            return false;
        }
    }
    ++p;
    *pp = p;

    bool sized = conv == 's' || conv == 'c' || conv == '[';
    char head[48];
    if (!suppress && sized) {
        void *dst = va_arg(ap, void *);
        unsigned int size = va_arg(ap, unsigned int);
        if (size == 0) {
            return false;
        }
        // %s and %[ append a terminator, so they lose one byte of the size; %c appends none. With
        // size 10, a bare %s becomes %9s, and an explicit %20s is refused rather than narrowed.
        unsigned long room = conv == 'c' ? size : size - 1;
        if (!has_width) {
            width = conv == 'c' ? 1 : room;
        }
        // A size of 1 leaves no room for text in %s or %[, so the width is 0 and the call fails.
        if (width == 0 || width > room || !rw.arg(dst)) {
            return false;
        }
        int n = std::snprintf(head, sizeof(head), "%%%lu", width);
        ++rw.assigning;
        return rw.put(head, static_cast<size_t>(n)) && rw.put(length, length_len) &&
               rw.put(set_begin, static_cast<size_t>(p - set_begin));
    }
    if (!suppress) {
        if (!rw.arg(va_arg(ap, void *))) {
            return false;
        }
        // sscanf stores through %n but leaves it out of its result, so counting it would make the
        // final comparison fail.
        if (conv != 'n') {
            ++rw.assigning;
        }
    }
    int n = has_width ? std::snprintf(head, sizeof(head), "%%%s%lu", suppress ? "*" : "", width)
                      : std::snprintf(head, sizeof(head), "%%%s", suppress ? "*" : "");
    return rw.put(head, static_cast<size_t>(n)) && rw.put(length, length_len) &&
           rw.put(set_begin, static_cast<size_t>(p - set_begin));
}

}  // namespace

extern "C" int sscanf_s(const char *buffer, const char *format, ...) {
    if (buffer == nullptr || format == nullptr) {
        return -1;
    }
    Rewrite rw;
    rw.fmt[0] = '\0';
    va_list ap;
    va_start(ap, format);
    const char *p = format;
    bool ok = true;
    while (ok && *p != '\0') {
        if (*p != '%') {
            ok = rw.put(p, 1);
            ++p;
            continue;
        }
        ++p;
        if (*p == '%') {
            ok = rw.put("%%", 2);
            ++p;
            continue;
        }
        ok = rewrite_conversion(rw, &p, ap);
    }
    va_end(ap);
    if (!ok || rw.assigning == 0) {
        return -1;
    }
    void **a = rw.args;
    // All 32 slots are passed because the call needs a fixed argument list; sscanf ignores those
    // beyond what the format uses.
    int got = std::sscanf(buffer, rw.fmt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                          a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22],
                          a[23], a[24], a[25], a[26], a[27], a[28], a[29], a[30], a[31]);
    // Input that runs out early gives EOF or a smaller count, hence -1, though earlier
    // destinations may already hold new values.
    return got == rw.assigning ? 0 : -1;
}
