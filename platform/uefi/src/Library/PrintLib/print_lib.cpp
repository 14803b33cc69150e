// The firmware print library: one engine for ASCII and UCS-2 formats and outputs.
#include <Library/PrintLib.h>
#include <Uefi/UefiBaseType.h>
#include <uefi_host/status_text.h>

#include <cstring>

namespace {

// Formats text by walking the format once, collecting flags, width and precision for each
// conversion, and sending the result through a bounded sink. Numbers are first turned into digits
// in a local buffer, then padded by the same routine as strings. The public functions check the
// buffer, convert its byte size to characters and choose the pairing of format and output
// character types. Output that does not fit is dropped, and the returned count covers only the
// stored characters, without the terminator.
template <typename Out>
class Sink {
  public:
    Sink(Out *buffer, UINTN capacity) : buffer_(buffer), capacity_(capacity) {}
    void Put(UINT32 c) {
        // The last position is kept for the terminator. With capacity 4, "abcdef" is stored as
        // "abc" and Finish returns 3. Written as a sum, the test also holds for capacity 0, where
        // a subtraction would wrap.
        if (count_ + 1 < capacity_) {
            buffer_[count_++] = static_cast<Out>(c);
        }
    }
    UINTN Finish() {
        if (capacity_ > 0) {
            buffer_[count_] = 0;
        }
        return count_;
    }

  private:
    Out *buffer_;
    UINTN capacity_;
    UINTN count_ = 0;
};

// Options of one conversion, reset for each '%'. has_precision separates an absent precision from
// a precision of 0.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool comma = false;
    bool is_long = false;
    UINTN width = 0;
    bool has_precision = false;
    UINTN precision = 0;
};

// Writes the characters of one converted argument with the field width applied.
template <typename Out, typename Ch>
void EmitText(Sink<Out> &sink, const Spec &spec, const Ch *text, UINTN length, bool numeric) {
    UINTN pad = spec.width > length ? spec.width - length : 0;
    // Zeros are used only for numbers and only on the left; padding to the right of a number with
    // zeros would change its value.
    bool zero_pad = numeric && spec.zero && !spec.left;
    UINTN start = 0;
    // The sign has to come before the zeros. "-42" in width 6 has a pad of 3, giving '-', "000",
    // "42", that is "-00042" and not "000-42".
    if (zero_pad && length > 0 && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) {
        sink.Put(static_cast<UINT32>(text[0]));
        start = 1;
    }
    if (!spec.left) {
        for (UINTN i = 0; i < pad; ++i) {
            sink.Put(zero_pad ? '0' : ' ');
        }
    }
    for (UINTN i = start; i < length; ++i) {
        // A signed char such as 0xE9 widens to 0xFFFFFFE9, so the mask brings it back to one
        // character value.
        sink.Put(static_cast<UINT32>(text[i]) & (sizeof(Ch) == 1 ? 0xFFu : 0xFFFFu));
    }
    if (spec.left) {
        for (UINTN i = 0; i < pad; ++i) {
            sink.Put(' ');
        }
    }
}

// Digits of Value in the radix, with sign, precision and thousands separators.
UINTN FormatNumber(char *out, UINT64 magnitude, bool negative, unsigned radix, bool upper, const Spec &spec) {
    char digits[64];
    UINTN n = 0;
    unsigned group = 0;
    // The loop runs at least once, so that 0 prints as "0".
    do {
        // The comma is added only when another digit follows, so there is never a leading one:
        // 1234567 is collected as "765,432,1" and comes out as "1,234,567", while 123 gets none.
        if (spec.comma && radix == 10 && group == 3) {
            digits[n++] = ',';
            group = 0;
        }
        unsigned d = static_cast<unsigned>(magnitude % radix);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        magnitude /= radix;
        ++group;
    } while (magnitude != 0);
    // Precision is a minimum length here: 42 with precision 5 becomes "00042". The array size caps
    // it at 64, and separators already placed count towards it.
    while (spec.has_precision && n < spec.precision && n < sizeof(digits)) {
        digits[n++] = '0';
    }
    UINTN len = 0;
    // A minus sign wins over '+', and '+' wins over a space. The last two apply only to decimal
    // output.
    if (negative) {
        out[len++] = '-';
    } else if (spec.plus && radix == 10) {
        out[len++] = '+';
    } else if (spec.space && radix == 10) {
        out[len++] = ' ';
    }
    while (n > 0) {
        out[len++] = digits[--n];
    }
    return len;
}

template <typename Ch>
UINTN StrLength(const Ch *s, UINTN max) {
    UINTN n = 0;
    // The limit is tested before the character is read, so a string with a precision needs no
    // terminator within that many characters.
    while (n < max && s[n] != 0) {
        ++n;
    }
    return n;
}

template <typename Fmt, typename Out>
UINTN Engine(Out *buffer, UINTN capacity, const Fmt *format, va_list args) {
    Sink<Out> sink(buffer, capacity);
    // A null format yields an empty, terminated string.
    if (format == nullptr) {
        return sink.Finish();
    }
    for (const Fmt *p = format; *p != 0; ++p) {
        if (*p != '%') {
            sink.Put(static_cast<UINT32>(*p));
            continue;
        }
        Spec spec;
        bool in_precision = false;
        bool done = false;
        ++p;
        // Flags, width and precision are consumed in a loop until a character that is none of
        // them, which is then the conversion letter. Each branch that continues must advance p, or
        // the loop would not end.
        while (!done && *p != 0) {
            switch (*p) {
                case '.':
                    in_precision = true;
                    spec.has_precision = true;
                    ++p;
                    break;
                case '-':
                    spec.left = true;
                    ++p;
                    break;
                case '+':
                    spec.plus = true;
                    ++p;
                    break;
                case ' ':
                    spec.space = true;
                    ++p;
                    break;
                case ',':
                    spec.comma = true;
                    ++p;
                    break;
                case 'l':
                case 'L':
                    spec.is_long = true;
                    ++p;
                    break;
                case '*': {
                    // The value comes from the argument list and must precede the argument being
                    // printed: "%*d" takes the width first, then the number.
                    UINTN v = static_cast<UINTN>(va_arg(args, int));
                    (in_precision ? spec.precision : spec.width) = v;
                    ++p;
                    break;
                }
                case '0':
                    // A leading 0 is a flag only while no width has been read. In "%08x" it sets
                    // zero and the width becomes 8; in "%10d" the digit loop below takes the 0 as
                    // part of 10.
                    if (!in_precision && spec.width == 0) {
                        spec.zero = true;
                        ++p;
                        break;
                    }
                    [[fallthrough]];
                default:
                    if (*p >= '1' && *p <= '9') {
                        UINTN v = 0;
                        while (*p >= '0' && *p <= '9') {
                            v = v * 10 + static_cast<UINTN>(*p - '0');
                            ++p;
                        }
                        (in_precision ? spec.precision : spec.width) = v;
                    } else {
                        done = true;
                    }
                    break;
            }
        }
        // The format ended inside a conversion. Leaving here prints nothing for it and keeps the
        // outer loop's increment from stepping past the terminator.
        if (*p == 0) {
            break;
        }
        // Large enough for the 64 digits FormatNumber can produce plus a sign.
        char number[96];
        switch (*p) {
            case 'a': {
                const CHAR8 *s = va_arg(args, const CHAR8 *);
                if (s == nullptr) {
                    s = "<null string>";
                }
                // For strings the precision is a maximum: "%.3a" of "abcdef" prints "abc".
                UINTN len = StrLength(s, spec.has_precision ? spec.precision : ~UINTN{0});
                EmitText(sink, spec, s, len, false);
                break;
            }
            case 's':
            case 'S': {
                // Both letters take a CHAR16 string whatever the format's own character type;
                // ASCII strings need 'a'.
                const CHAR16 *s = va_arg(args, const CHAR16 *);
                if (s == nullptr) {
                    const char *null_text = "<null string>";
                    EmitText(sink, spec, null_text, std::strlen(null_text), false);
                    break;
                }
                UINTN len = StrLength(s, spec.has_precision ? spec.precision : ~UINTN{0});
                EmitText(sink, spec, s, len, false);
                break;
            }
            case 'c': {
                // Characters arrive promoted to int. Holding one as CHAR16 lets EmitText treat it
                // as a string of length 1, with width applied.
                CHAR16 c = static_cast<CHAR16>(va_arg(args, int));
                EmitText(sink, spec, &c, 1, false);
                break;
            }
            case 'd':
            case 'i': {
                // The argument must be read with the width the caller passed, so a 64-bit value
                // needs the 'l' flag.
                INT64 v = spec.is_long ? va_arg(args, INT64) : static_cast<INT64>(va_arg(args, int));
                bool negative = v < 0;
                // Negating in unsigned arithmetic also covers the smallest INT64, whose positive
                // value has no signed form: 0x8000000000000000 inverts to 0x7FFF... and adding 1
                // gives 2^63.
                UINT64 magnitude = negative ? (~static_cast<UINT64>(v) + 1) : static_cast<UINT64>(v);
                UINTN len = FormatNumber(number, magnitude, negative, 10, false, spec);
                EmitText(sink, spec, number, len, true);
                break;
            }
            case 'u': {
                UINT64 v = spec.is_long ? va_arg(args, UINT64) : static_cast<UINT64>(va_arg(args, unsigned));
                UINTN len = FormatNumber(number, v, false, 10, false, spec);
                EmitText(sink, spec, number, len, true);
                break;
            }
            case 'x':
            case 'X': {
                // Without 'l' the value is read as 32 bits, so -1 prints as ffffffff and not as
                // sixteen digits.
                UINT64 v = spec.is_long ? va_arg(args, UINT64) : static_cast<UINT64>(va_arg(args, unsigned));
                Spec hex = spec;
                hex.comma = false;
                UINTN len = FormatNumber(number, v, false, 16, *p == 'X', hex);
                EmitText(sink, hex, number, len, true);
                break;
            }
            case 'p': {
                UINT64 v = reinterpret_cast<UINTN>(va_arg(args, void *));
                // A fresh Spec ignores the caller's flags and width, so pointers always take 16
                // digits: 0x1000 prints as 0000000000001000.
                Spec hex;
                hex.zero = true;
                hex.width = 16;
                UINTN len = FormatNumber(number, v, false, 16, true, hex);
                EmitText(sink, hex, number, len, true);
                break;
            }
            case 'r': {
                // The status is read as 64 bits without needing 'l'. A code with no known text is
                // printed as uppercase hex, still padded with spaces to the caller's width.
                EFI_STATUS status = va_arg(args, UINT64);
                const char *text = uefi_host::status_text(status);
                if (text != nullptr) {
                    EmitText(sink, spec, text, std::strlen(text), false);
                } else {
                    Spec hex;
                    UINTN len = FormatNumber(number, status, false, 16, true, hex);
                    EmitText(sink, spec, number, len, false);
                }
                break;
            }
            case 'g': {
                const GUID *g = va_arg(args, const GUID *);
                const char *null_text = "<null guid>";
                if (g == nullptr) {
                    EmitText(sink, spec, null_text, std::strlen(null_text), false);
                    break;
                }
                // The GUID text is 36 characters (8-4-4-4-12 with four dashes), so it fits with
                // its terminator. It is built by a nested print so that the caller's width can
                // apply to the whole text.
                CHAR8 text[40];
                AsciiSPrint(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g->Data1,
                            g->Data2, g->Data3, g->Data4[0], g->Data4[1], g->Data4[2], g->Data4[3],
                            g->Data4[4], g->Data4[5], g->Data4[6], g->Data4[7]);
                EmitText(sink, spec, text, std::strlen(text), false);
                break;
            }
            case 't': {
                const EFI_TIME *t = va_arg(args, const EFI_TIME *);
                // The initial text doubles as the output for a null pointer, and is overwritten
                // when a time is given.
                CHAR8 text[40] = "<null time>";
                if (t != nullptr) {
                    AsciiSPrint(text, sizeof(text), "%02d/%02d/%04d  %02d:%02d", t->Month, t->Day, t->Year,
                                t->Hour, t->Minute);
                }
                EmitText(sink, spec, text, std::strlen(text), false);
                break;
            }
            case '%':
                sink.Put('%');
                break;
            default:
                // An unknown conversion prints as itself.
                sink.Put('%');
                sink.Put(static_cast<UINT32>(*p));
                break;
        }
    }
    return sink.Finish();
}

}  // namespace

UINTN EFIAPI AsciiVSPrint(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR8 *FormatString,
                          IN VA_LIST Marker) {
    if (StartOfBuffer == nullptr || BufferSize == 0) {
        return 0;
    }
    va_list copy;
    // The engine consumes a copy, since on some ABIs passing va_list on would also advance the
    // caller's list.
    va_copy(copy, Marker);
    UINTN n = Engine<CHAR8, CHAR8>(StartOfBuffer, BufferSize, FormatString, copy);
    va_end(copy);
    return n;
}

UINTN EFIAPI AsciiSPrint(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR8 *FormatString, ...) {
    va_list args;
    va_start(args, FormatString);
    UINTN n = AsciiVSPrint(StartOfBuffer, BufferSize, FormatString, args);
    va_end(args);
    return n;
}

UINTN EFIAPI UnicodeVSPrint(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR16 *FormatString,
                            IN VA_LIST Marker) {
    if (StartOfBuffer == nullptr || BufferSize < sizeof(CHAR16)) {
        return 0;
    }
    va_list copy;
    va_copy(copy, Marker);
    // BufferSize is in bytes but the engine counts characters: 9 bytes give a capacity of 4, that
    // is three characters and the terminator.
    UINTN n = Engine<CHAR16, CHAR16>(StartOfBuffer, BufferSize / sizeof(CHAR16), FormatString, copy);
    va_end(copy);
    return n;
}

UINTN EFIAPI UnicodeSPrint(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize, IN CONST CHAR16 *FormatString,
                           ...) {
    va_list args;
    va_start(args, FormatString);
    UINTN n = UnicodeVSPrint(StartOfBuffer, BufferSize, FormatString, args);
    va_end(args);
    return n;
}

// Only the format is ASCII. The output is CHAR16, so the size is halved as in UnicodeVSPrint, and
// '%s' still expects a CHAR16 string.
UINTN EFIAPI UnicodeVSPrintAsciiFormat(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize,
                                       IN CONST CHAR8 *FormatString, IN VA_LIST Marker) {
    if (StartOfBuffer == nullptr || BufferSize < sizeof(CHAR16)) {
        return 0;
    }
    va_list copy;
    va_copy(copy, Marker);
    UINTN n = Engine<CHAR8, CHAR16>(StartOfBuffer, BufferSize / sizeof(CHAR16), FormatString, copy);
    va_end(copy);
    return n;
}

UINTN EFIAPI UnicodeSPrintAsciiFormat(OUT CHAR16 *StartOfBuffer, IN UINTN BufferSize,
                                      IN CONST CHAR8 *FormatString, ...) {
    va_list args;
    va_start(args, FormatString);
    UINTN n = UnicodeVSPrintAsciiFormat(StartOfBuffer, BufferSize, FormatString, args);
    va_end(args);
    return n;
}

UINTN EFIAPI AsciiSPrintUnicodeFormat(OUT CHAR8 *StartOfBuffer, IN UINTN BufferSize,
                                      IN CONST CHAR16 *FormatString, ...) {
    if (StartOfBuffer == nullptr || BufferSize == 0) {
        return 0;
    }
    va_list args;
    va_start(args, FormatString);
    // The engine runs directly on this function's own argument list, so no copy is needed. Each
    // output character is cut to 8 bits, so 0x0141 is stored as 0x41.
    UINTN n = Engine<CHAR16, CHAR8>(StartOfBuffer, BufferSize, FormatString, args);
    va_end(args);
    return n;
}
