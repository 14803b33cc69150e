#include "host_io/quoted.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace host_io {

std::string quoted(std::string_view text) {
    const std::string_view shown = text.substr(0, kQuotedMost);
    std::string out = "\"";
    for (const char c : shown) {
        switch (c) {
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c >= ' ' && c <= '~') {
                    out.push_back(c);
                } else {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
                    out += hex;
                }
        }
    }
    out += "\"";
    if (shown.size() < text.size()) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

}  // namespace host_io
