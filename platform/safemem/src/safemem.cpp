// Bounds-checked memory and string functions (see safemem.h for the contract).
#include "safemem.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Wraps memory, string and print calls so that each checks its destination before writing and
// reports failure by return value. The functions first reject an unusable destination through
// bad_dest and leave it untouched, then clear or empty it on later errors. strcpy_s runs through
// strncpy_s, and both variadic printers run through vsnprintf_s. Overlap is tested on half-open
// ranges, so blocks that merely touch, such as 4 bytes at 100 and 4 at 104, do not overlap.
bool overlaps(const void *a, size_t alen, const void *b, size_t blen) {
    auto pa = reinterpret_cast<uintptr_t>(a);
    auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + blen && pb < pa + alen;
}

bool bad_dest(const void *dest, size_t destMax, size_t limit) {
    return dest == nullptr || destMax == 0 || destMax > limit;
}

}  // namespace

extern "C" int memcpy_s(void *dest, size_t destMax, const void *src, size_t count) {
    if (bad_dest(dest, destMax, SAFEMEM_MEM_MAX_LEN)) {
        return SAFEMEM_EINVAL;
    }
    if (src == nullptr) {
        std::memset(dest, 0, destMax);
        return SAFEMEM_EINVAL_AND_RESET;
    }
    if (count > destMax) {
        std::memset(dest, 0, destMax);
        return SAFEMEM_ERANGE_AND_RESET;
    }
    // Must come before the overlap test, which would otherwise reject a copy of a block onto
    // itself.
    if (count == 0 || dest == src) {
        return SAFEMEM_EOK;
    }
    if (overlaps(dest, count, src, count)) {
        std::memset(dest, 0, destMax);
        return SAFEMEM_EOVERLAP_AND_RESET;
    }
    std::memcpy(dest, src, count);
    return SAFEMEM_EOK;
}

extern "C" int memset_s(void *dest, size_t destMax, int c, size_t count) {
    if (bad_dest(dest, destMax, SAFEMEM_MEM_MAX_LEN)) {
        return SAFEMEM_EINVAL;
    }
    if (count > destMax) {
        std::memset(dest, c, destMax);
        return SAFEMEM_ERANGE_AND_RESET;
    }
    std::memset(dest, c, count);
    return SAFEMEM_EOK;
}

extern "C" int strncpy_s(char *strDest, size_t destMax, const char *strSrc, size_t count) {
    if (bad_dest(strDest, destMax, SAFEMEM_STRING_MAX_LEN)) {
        return SAFEMEM_EINVAL;
    }
    if (strSrc == nullptr) {
        strDest[0] = '\0';
        return SAFEMEM_EINVAL_AND_RESET;
    }
    // count also bounds the read, so strSrc needs no terminator within its first count characters.
    size_t len = strnlen(strSrc, count);
    if (len + 1 > destMax) {
        strDest[0] = '\0';
        return SAFEMEM_ERANGE_AND_RESET;
    }
    // Unlike memcpy_s, a string copied onto itself counts as overlap here and is emptied.
    if (overlaps(strDest, len + 1, strSrc, len + 1)) {
        strDest[0] = '\0';
        return SAFEMEM_EOVERLAP_AND_RESET;
    }
    std::memcpy(strDest, strSrc, len);
    strDest[len] = '\0';
    return SAFEMEM_EOK;
}

extern "C" int strcpy_s(char *strDest, size_t destMax, const char *strSrc) {
    if (bad_dest(strDest, destMax, SAFEMEM_STRING_MAX_LEN)) {
        return SAFEMEM_EINVAL;
    }
    if (strSrc == nullptr) {
        strDest[0] = '\0';
        return SAFEMEM_EINVAL_AND_RESET;
    }
    // The scan stops at destMax. With destMax 4, "abc" gives 3 and fits with its terminator, while
    // "abcd" gives 4 and strncpy_s refuses it.
    return strncpy_s(strDest, destMax, strSrc, strnlen(strSrc, destMax));
}

extern "C" int vsnprintf_s(char *strDest, size_t destMax, size_t count, const char *format, va_list argList) {
    if (bad_dest(strDest, destMax, SAFEMEM_STRING_MAX_LEN)) {
        return -1;
    }
    if (format == nullptr) {
        strDest[0] = '\0';
        return -1;
    }
    bool cut_allowed = count < destMax;
    // count + 1 cannot wrap, since count is below destMax here. With destMax 8 and count 3, room
    // is 4, so "hello" leaves "hel" and returns -1.
    size_t room = cut_allowed ? count + 1 : destMax;
    int len = std::vsnprintf(strDest, room, format, argList);
    if (len < 0) {
        strDest[0] = '\0';
        return -1;
    }
    if (static_cast<size_t>(len) >= room) {
        if (!cut_allowed) {
            strDest[0] = '\0';
        }
        return -1;
    }
    return len;
}

extern "C" int snprintf_s(char *strDest, size_t destMax, size_t count, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int ret = vsnprintf_s(strDest, destMax, count, format, ap);
    va_end(ap);
    return ret;
}

extern "C" int sprintf_s(char *strDest, size_t destMax, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    // Passing destMax as count rules out cutting, so a text that is too long empties the
    // destination.
    int ret = vsnprintf_s(strDest, destMax, destMax, format, ap);
    va_end(ap);
    return ret;
}
