// Kernel library routines whose semantics differ from libc: number parsing and character classes.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <linux/ctype.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/string.h>

namespace {

// Base detection as the kernel does it: "0x" -> 16 (only if a hex digit follows), "0" -> 8.
const char *parse_prefix(const char *s, unsigned int *base) {
    // Base 0 asks for detection: "0x1f" gives 16, "017" gives 8 and "42" gives 10, while "0xg"
    // falls back to 8. s[2] is read only once s[1] has proved to be an x, so a short string is not
    // read past its terminator.
    if (*base == 0) {
        if (s[0] == '0') {
            if (_tolower(s[1]) == 'x' && isxdigit(s[2])) {
                *base = 16;
            } else {
                *base = 8;
            }
        } else {
            *base = 10;
        }
    }
    // This also covers a caller who passed base 16, for whom the prefix is optional. The leading
    // "0" of an octal number is not skipped, so a plain "0" still counts as one digit.
    if (*base == 16 && s[0] == '0' && _tolower(s[1]) == 'x') {
        s += 2;
    }
    return s;
}

// Parses digits of base; returns how many were consumed and sets *overflow.
unsigned int parse_integer(const char *s, unsigned int base, unsigned long long *p, bool *overflow) {
    unsigned long long res = 0;
    unsigned int rv = 0;
    *overflow = false;
    // rv is both the index of the next character and the count of digits taken. The terminating
    // NUL is neither digit nor letter, so it ends the loop.
    for (;; ++rv) {
        unsigned int c = static_cast<unsigned char>(s[rv]);
        unsigned int lc = static_cast<unsigned char>(_tolower(static_cast<char>(c)));
        unsigned int val;
        if ('0' <= c && c <= '9') {
            val = c - '0';
        } else if ('a' <= lc && lc <= 'f') {
            val = lc - 'a' + 10;
        } else {
            break;
        }
        // A digit too large for the base ends the number rather than failing it: "19" in base 8
        // stops at the 9 with one digit consumed.
        if (val >= base) {
            break;
        }
        // Tested before the multiplication, which would wrap silently. In base 10 with next digit
        // 6 the limit is 1844674407370955160, so a res of 1844674407370955161 overflows; with
        // digit 5 it still fits. The loop goes on after an overflow, so the returned count covers
        // the whole run of digits.
        if (res > (~0ULL - val) / base) {
            *overflow = true;
        }
        res = res * base + val;
    }
    *p = res;
    return rv;
}

// The whole string must be the number, apart from one newline at the end: "12\n" passes, "12 " and
// "12\n\n" do not. *res is written only on success.
int kstrtoull_inner(const char *s, unsigned int base, unsigned long long *res) {
    s = parse_prefix(s, &base);
    unsigned long long v;
    bool overflow;
    unsigned int n = parse_integer(s, base, &v, &overflow);
    if (n == 0) {
        return -EINVAL;
    }
    // Checked before the tail of the string, so an oversized number followed by junk gives
    // -ERANGE, not -EINVAL.
    if (overflow) {
        return -ERANGE;
    }
    s += n;
    if (*s == '\n') {
        ++s;
    }
    if (*s != '\0') {
        return -EINVAL;
    }
    *res = v;
    return 0;
}

}  // namespace

// Declared here because the template below calls it ahead of its definition, with the C linkage it
// has there.
extern "C" int kstrtoull(const char *s, unsigned int base, unsigned long long *res);

namespace {

// Parses an unsigned number that must not exceed max.
template <typename T>
int kstrto_bounded(const char *s, unsigned int base, T *res, unsigned long long max) {
    unsigned long long tmp;
    int rv = kstrtoull(s, base, &tmp);
    if (rv < 0) {
        return rv;
    }
    // The number is parsed at full width and compared before the cast, so narrowing cannot drop
    // bits: "256" with max 0xff gives -ERANGE instead of 0.
    if (tmp > max) {
        return -ERANGE;
    }
    *res = static_cast<T>(tmp);
    return 0;
}

}  // namespace

extern "C" {

// Indexed by character code, so the order of the 256 entries is their meaning. Class bits combine:
// 'A' at 65 is _U | _X, and tab at 9 is _C | _S. Codes 128 to 159 belong to no class, and those
// from 160 up follow Latin-1.
const unsigned char _ctype[] = {
    _C,       _C,      _C,      _C,      _C,      _C,      _C,      _C, /* 0-7 */
    _C,       _C | _S, _C | _S, _C | _S, _C | _S, _C | _S, _C,      _C, /* 8-15 */
    _C,       _C,      _C,      _C,      _C,      _C,      _C,      _C, /* 16-23 */
    _C,       _C,      _C,      _C,      _C,      _C,      _C,      _C, /* 24-31 */
    _S | _SP, _P,      _P,      _P,      _P,      _P,      _P,      _P, /* 32-39 */
    _P,       _P,      _P,      _P,      _P,      _P,      _P,      _P, /* 40-47 */
    _D,       _D,      _D,      _D,      _D,      _D,      _D,      _D, /* 48-55 */
    _D,       _D,      _P,      _P,      _P,      _P,      _P,      _P, /* 56-63 */
    _P,       _U | _X, _U | _X, _U | _X, _U | _X, _U | _X, _U | _X, _U, /* 64-71 */
    _U,       _U,      _U,      _U,      _U,      _U,      _U,      _U, /* 72-79 */
    _U,       _U,      _U,      _U,      _U,      _U,      _U,      _U, /* 80-87 */
    _U,       _U,      _U,      _P,      _P,      _P,      _P,      _P, /* 88-95 */
    _P,       _L | _X, _L | _X, _L | _X, _L | _X, _L | _X, _L | _X, _L, /* 96-103 */
    _L,       _L,      _L,      _L,      _L,      _L,      _L,      _L, /* 104-111 */
    _L,       _L,      _L,      _L,      _L,      _L,      _L,      _L, /* 112-119 */
    _L,       _L,      _L,      _P,      _P,      _P,      _P,      _C, /* 120-127 */
    0,        0,       0,       0,       0,       0,       0,       0,
    0,        0,       0,       0,       0,       0,       0,       0, /* 128-143 */
    0,        0,       0,       0,       0,       0,       0,       0,
    0,        0,       0,       0,       0,       0,       0,       0, /* 144-159 */
    _S | _SP, _P,      _P,      _P,      _P,      _P,      _P,      _P,
    _P,       _P,      _P,      _P,      _P,      _P,      _P,      _P, /* 160-175 */
    _P,       _P,      _P,      _P,      _P,      _P,      _P,      _P,
    _P,       _P,      _P,      _P,      _P,      _P,      _P,      _P, /* 176-191 */
    _U,       _U,      _U,      _U,      _U,      _U,      _U,      _U,
    _U,       _U,      _U,      _U,      _U,      _U,      _U,      _U, /* 192-207 */
    _U,       _U,      _U,      _U,      _U,      _U,      _U,      _P,
    _U,       _U,      _U,      _U,      _U,      _U,      _U,      _L, /* 208-223 */
    _L,       _L,      _L,      _L,      _L,      _L,      _L,      _L,
    _L,       _L,      _L,      _L,      _L,      _L,      _L,      _L, /* 224-239 */
    _L,       _L,      _L,      _L,      _L,      _L,      _L,      _P,
    _L,       _L,      _L,      _L,      _L,      _L,      _L,      _L}; /* 240-255 */

// One leading '+' is allowed. A minus sign is no digit, so "-5" ends in -EINVAL, as does "++5".
int kstrtoull(const char *s, unsigned int base, unsigned long long *res) {
    if (s[0] == '+') {
        ++s;
    }
    return kstrtoull_inner(s, base, res);
}

int kstrtoll(const char *s, unsigned int base, long long *res) {
    unsigned long long tmp;
    if (s[0] == '-') {
        // Calls the inner parser rather than kstrtoull, which would skip a plus sign and so accept
        // "-+5".
        int rv = kstrtoull_inner(s + 1, base, &tmp);
        if (rv < 0) {
            return rv;
        }
        // The negation is done on the unsigned value. A magnitude too large for the signed type
        // comes out positive: 2^63 + 1 negates to 2^63 - 1 and is refused.
        if (static_cast<long long>(-tmp) > 0) {
            return -ERANGE;
        }
        *res = -static_cast<long long>(tmp);
        return 0;
    }
    int rv = kstrtoull(s, base, &tmp);
    if (rv < 0) {
        return rv;
    }
    // Values from 2^63 up turn negative in the cast, which is how they are recognised as out of
    // range.
    if (static_cast<long long>(tmp) < 0) {
        return -ERANGE;
    }
    *res = static_cast<long long>(tmp);
    return 0;
}

// There is no range check here; where long has 64 bits the cast loses nothing. On failure *res
// keeps its old value.
int kstrtoul(const char *s, unsigned int base, unsigned long *res) {
    unsigned long long tmp;
    int rv = kstrtoull(s, base, &tmp);
    if (rv == 0) {
        *res = static_cast<unsigned long>(tmp);
    }
    return rv;
}

int kstrtol(const char *s, unsigned int base, long *res) {
    long long tmp;
    int rv = kstrtoll(s, base, &tmp);
    if (rv == 0) {
        *res = static_cast<long>(tmp);
    }
    return rv;
}

int kstrtouint(const char *s, unsigned int base, unsigned int *res) {
    return kstrto_bounded(s, base, res, 0xffffffffULL);
}

int kstrtoint(const char *s, unsigned int base, int *res) {
    long long tmp;
    int rv = kstrtoll(s, base, &tmp);
    if (rv < 0) {
        return rv;
    }
    // Signed values cannot go through kstrto_bounded, which has no lower limit, so both ends are
    // tested here: "-2147483648" passes and "2147483648" gives -ERANGE.
    if (tmp < INT_MIN || tmp > INT_MAX) {
        return -ERANGE;
    }
    *res = static_cast<int>(tmp);
    return 0;
}

int kstrtou16(const char *s, unsigned int base, u16 *res) {
    return kstrto_bounded(s, base, res, 0xffff);
}

int kstrtou8(const char *s, unsigned int base, u8 *res) {
    return kstrto_bounded(s, base, res, 0xff);
}

// Only the first character counts, or the first two after an 'o', and the rest is ignored: "yes"
// and "10" are true, "off" and "0x1" are false. A lone "o" gives -EINVAL, and on failure *res is
// untouched.
int kstrtobool(const char *s, bool *res) {
    if (s == nullptr) {
        return -EINVAL;
    }
    switch (s[0]) {
        case 'y':
        case 'Y':
        case '1':
            *res = true;
            return 0;
        case 'n':
        case 'N':
        case '0':
            *res = false;
            return 0;
        case 'o':
        case 'O':
            if (s[1] == 'n' || s[1] == 'N') {
                *res = true;
                return 0;
            }
            if (s[1] == 'f' || s[1] == 'F') {
                *res = false;
                return 0;
            }
            break;
        default:
            break;
    }
    return -EINVAL;
}

// The lenient parser: it stops at the first character that does not fit, reports no error, and
// lets an oversized value wrap. With no digits it returns 0, and *endp is where digits were
// expected. It takes no sign itself.
unsigned long long simple_strtoull(const char *cp, char **endp, unsigned int base) {
    const char *s = parse_prefix(cp, &base);
    unsigned long long v;
    bool overflow;
    unsigned int n = parse_integer(s, base, &v, &overflow);
    if (endp != nullptr) {
        *endp = const_cast<char *>(s + n);
    }
    return v;
}

unsigned long simple_strtoul(const char *cp, char **endp, unsigned int base) {
    return static_cast<unsigned long>(simple_strtoull(cp, endp, base));
}

// The minus sign is handled here and the rest handed on, so *endp still points into the caller's
// string: "-12ab" gives -12 with *endp at "ab".
long long simple_strtoll(const char *cp, char **endp, unsigned int base) {
    if (*cp == '-') {
        return -static_cast<long long>(simple_strtoull(cp + 1, endp, base));
    }
    return static_cast<long long>(simple_strtoull(cp, endp, base));
}

long simple_strtol(const char *cp, char **endp, unsigned int base) {
    return static_cast<long>(simple_strtoll(cp, endp, base));
}

ssize_t strscpy(char *dest, const char *src, size_t count) {
    if (count == 0) {
        return -E2BIG;
    }
    // strnlen looks at no more than count bytes, so src needs no terminator within them. A result
    // equal to count means the text and its NUL do not fit: "abcd" with count 4 stores "abc" and
    // returns -E2BIG, while "abc" returns 3.
    size_t len = strnlen(src, count);
    if (len == count) {
        std::memcpy(dest, src, count - 1);
        dest[count - 1] = '\0';
        return -E2BIG;
    }
    std::memcpy(dest, src, len + 1);
    return static_cast<ssize_t>(len);
}

// Returns the full length of src, so a result of size or more tells the caller that the copy was
// cut. src must be terminated even when size is small, because strlen reads all of it.
size_t strlcpy(char *dest, const char *src, size_t size) {
    size_t ret = std::strlen(src);
    if (size != 0) {
        // One byte is kept for the terminator: "hello" with size 4 copies 3 characters and returns
        // 5.
        size_t len = ret >= size ? size - 1 : ret;
        std::memcpy(dest, src, len);
        dest[len] = '\0';
    }
    return ret;
}

char *skip_spaces(const char *str) {
    while (isspace(*str)) {
        ++str;
    }
    return const_cast<char *>(str);
}

// The tail is cut in place, but the leading blanks are only stepped over. The result may therefore
// point inside s, and a caller who must free the buffer has to keep the original pointer.
char *strim(char *s) {
    size_t size = std::strlen(s);
    if (size == 0) {
        return s;
    }
    char *end = s + size - 1;
    // The lower bound matters for an all-blank string: the walk ends before s, and the terminator
    // lands on s[0].
    while (end >= s && isspace(*end)) {
        --end;
    }
    *(end + 1) = '\0';
    return skip_spaces(s);
}

int vscnprintf(char *buf, size_t size, const char *fmt, va_list args) {
    if (size == 0) {
        return 0;
    }
    int i = std::vsnprintf(buf, size, fmt, args);
    if (i < 0) {
        return 0;
    }
    // vsnprintf returns the length the full text would have had; this returns what was stored. Ten
    // characters into a buffer of 8 give 7.
    return static_cast<size_t>(i) < size ? i : static_cast<int>(size - 1);
}

int scnprintf(char *buf, size_t size, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int i = vscnprintf(buf, size, fmt, ap);
    va_end(ap);
    return i;
}

}  // extern "C"
