// UTF-8 and UCS-2 for host code: firmware text is UCS-2, host files and terminals are UTF-8.
// Characters outside the basic plane become '?'.
#ifndef UEFI_HOST_TEXT_H
#define UEFI_HOST_TEXT_H

#include <string>
#include <string_view>

namespace uefi_host {

// Converts text between UTF-8 and UCS-2 one character at a time; both directions keep no state and
// return a new string.
inline std::u16string Ucs2FromUtf8(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        // A sequence cut off by the end of the input ends the conversion; what was converted
        // before it is still returned.
        if (i + n > utf8.size()) {
            break;
        }
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(cp > 0xFFFF ? u'?' : static_cast<char16_t>(cp));
        i += n;
    }
    return out;
}

inline std::string Utf8FromUcs2(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Units are encoded singly, without pairing surrogates, so three bytes are the most
            // one needs: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace uefi_host

#endif
