// Builds HII package arrays for tests: a forms package from opcodes and string packages per
// language, each array led by its UINT32 length as the build tools lay them out.
#ifndef UEFI_HII_TEST_IFR_BUILDER_H
#define UEFI_HII_TEST_IFR_BUILDER_H

#include <Uefi/UefiInternalFormRepresentation.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hii_test {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first whatever the host's byte order, so 0x1234 is stored as 34 12.
inline void Put16(Bytes &b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Put32(Bytes &b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Copies the GUID's 16 bytes as they lie in memory, so its integer fields keep the host's byte
// order.
inline void PutGuid(Bytes &b, const EFI_GUID &g) {
    const auto *p = reinterpret_cast<const std::uint8_t *>(&g);
    b.insert(b.end(), p, p + 16);
}

// One opcode: op, its body, scope bit.
inline Bytes Op(std::uint8_t op, const Bytes &body, bool scope = false) {
    // The second byte holds the opcode's length, these two header bytes included, in bits 6:0 and
    // the scope flag in bit 7. FormSet's 21-byte body gives 23 (0x17), or 0x97 with the scope
    // open. A body must stay within 125 bytes, or its length runs into the scope bit.
    Bytes b = {op, static_cast<std::uint8_t>((body.size() + 2) | (scope ? 0x80 : 0))};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Opens a scope, as Form does, so the caller must close it with a matching End().
inline Bytes FormSet(const EFI_GUID &guid, std::uint16_t title, std::uint16_t help) {
    Bytes body;
    PutGuid(body, guid);
    Put16(body, title);
    Put16(body, help);
    // A zero flags byte says that no class GUIDs follow the fixed fields.
    body.push_back(0);
    return Op(EFI_IFR_FORM_SET_OP, body, true);
}

inline Bytes Form(std::uint16_t id, std::uint16_t title) {
    Bytes body;
    Put16(body, id);
    Put16(body, title);
    return Op(EFI_IFR_FORM_OP, body, true);
}

// Gives only the 11 bytes of statement and question header, without an opcode; the caller appends
// its own fields and wraps the result in Op. Variable store 0 ties the question to no storage.
inline Bytes Question(std::uint16_t prompt, std::uint16_t help, std::uint16_t question, std::uint8_t flags) {
    Bytes body;
    Put16(body, prompt);
    Put16(body, help);
    Put16(body, question);
    Put16(body, 0);
    Put16(body, 0xFFFF);
    body.push_back(flags);
    return body;
}

inline Bytes Goto(std::uint16_t question, std::uint16_t prompt, std::uint16_t help, std::uint16_t form,
                  std::uint8_t flags = EFI_IFR_FLAG_CALLBACK) {
    Bytes body = Question(prompt, help, question, flags);
    Put16(body, form);
    return Op(EFI_IFR_REF_OP, body);
}

// A label is a GUID opcode: the GUID says whose extension it is, the next byte says which one, and
// the number comes last.
inline Bytes Label(std::uint16_t number) {
    Bytes body;
    PutGuid(body, EFI_GUID EFI_IFR_TIANO_GUID);
    body.push_back(EFI_IFR_EXTEND_OP_LABEL);
    Put16(body, number);
    return Op(EFI_IFR_GUID_OP, body);
}

inline Bytes End() {
    return Op(EFI_IFR_END_OP, {});
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline Bytes Package(std::uint8_t type, const Bytes &body) {
    Bytes b;
    // The package header packs a 24-bit length, its own 4 bytes included, below an 8-bit type: 10
    // body bytes of type 2 give 0x0200000E.
    Put32(b, static_cast<std::uint32_t>((body.size() + 4) | (static_cast<std::uint32_t>(type) << 24)));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A string package of language: strings 1, 2, ... in order (an empty optional entry skipped).
inline Bytes StringPackage(const std::string &language, const std::vector<std::u16string> &strings) {
    Bytes header(4 + 4 + 32 + 2, 0);  // HdrSize, StringInfoOffset, LanguageWindow, LanguageName
    // Both offsets count from the package header, hence the leading 4. For "en-US" that is 4 + 42
    // + 5 + 1 = 52, where the first string block starts.
    const std::uint32_t hdr_size = static_cast<std::uint32_t>(4 + header.size() + language.size() + 1);
    std::memcpy(&header[0], &hdr_size, 4);
    std::memcpy(&header[4], &hdr_size, 4);
    // Low byte of LanguageName, which follows two 4-byte fields and the 32-byte window: string 1
    // names the language.
    header[40] = 1;
    Bytes body = header;
    body.insert(body.end(), language.begin(), language.end());
    body.push_back(0);
    for (const auto &s : strings) {
        // Ids are implied by block order. An empty string still emits its type byte and
        // terminator, so it takes an id and the later ones keep theirs.
        body.push_back(EFI_HII_SIBT_STRING_UCS2);
        for (char16_t c : s) {
            Put16(body, c);
        }
        Put16(body, 0);
    }
    body.push_back(EFI_HII_SIBT_END);
    return Package(EFI_HII_PACKAGE_STRINGS, body);
}

// The array HiiAddPackages takes: its UINT32 length, then the packages.
inline Bytes Array(const Bytes &packages) {
    Bytes b;
    // The length counts its own 4 bytes, so an array without packages says 4.
    Put32(b, static_cast<std::uint32_t>(packages.size() + 4));
    b.insert(b.end(), packages.begin(), packages.end());
    return b;
}

}  // namespace hii_test

#endif
