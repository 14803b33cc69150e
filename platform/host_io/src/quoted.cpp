/*
 * Renders bytes for messages as printable ASCII. The first function wraps a text in quotes,
 * escaping byte by byte and cutting it at kQuotedMost; the second splits a text at each ": " and
 * passes only the parts holding unprintable bytes through the first, so readable parts stay as
 * they are.
 */
#include "host_io/quoted.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

namespace host_io {
namespace {

// The bytes escaped by a name of their own.
constexpr struct {
    char byte;
    const char *escape;
} kNamed[] = {{'\0', "\\0"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}, {'"', "\\\""}, {'\\', "\\\\"}};

}  // namespace

std::string quoted(std::string_view text) {
    const std::string_view shown = text.substr(0, kQuotedMost);
    std::string out = "\"";
    for (const char c : shown) {
        const auto *named =
            std::find_if(std::begin(kNamed), std::end(kNamed), [c](const auto &n) { return n.byte == c; });
        if (named != std::end(kNamed)) {
            out += named->escape;
        } else if (c >= ' ' && c <= '~') {
            out.push_back(c);
        } else {
            // Backslash, x, two digits and the terminator fill the five bytes; the cast keeps a
            // byte such as 0x80 from being sign-extended to eight digits.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    out += "\"";
    if (shown.size() < text.size()) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

std::string quoted_if_raw(std::string_view text) {
    constexpr std::string_view separator = ": ";
    std::string out;
    for (std::size_t at = 0;;) {
        // With no separator left, find gives npos, which min turns into the text's end, so the
        // last part ends the loop.
        const std::size_t end = std::min(text.find(separator, at), text.size());
        const std::string_view part = text.substr(at, end - at);
        const bool raw = std::any_of(part.begin(), part.end(), [](char c) { return c < ' ' || c > '~'; });
        out += raw ? quoted(part) : std::string(part);
        if (end == text.size()) {
            return out;
        }
        out += separator;
        at = end + separator.size();
    }
}

}  // namespace host_io
