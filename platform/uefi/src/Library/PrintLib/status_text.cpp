// The texts PrintLib's %r prints for the status codes it knows.
#include <uefi_host/status_text.h>

#include <cstdio>

namespace uefi_host {

// Maps a status code to the fixed text shown for it, and builds a printable string from that text
// and the hexadecimal code. The top bit, MAX_BIT, picks the table: codes without it index the
// warnings directly from 0, while codes with it index the errors from 1. status_name relies on the
// null that status_text returns for a code in neither table, and then prints the number alone. The
// returned texts are string literals, so callers never free them.
const char *status_text(EFI_STATUS status) {
    static const char *const kWarnings[] = {"Success",
                                            "Warning Unknown Glyph",
                                            "Warning Delete Failure",
                                            "Warning Write Failure",
                                            "Warning Buffer Too Small",
                                            "Warning Stale Data"};
    static const char *const kErrors[] = {"Load Error",           "Invalid Parameter",  "Unsupported",
                                          "Bad Buffer Size",      "Buffer Too Small",   "Not Ready",
                                          "Device Error",         "Write Protected",    "Out of Resources",
                                          "Volume Corrupt",       "Volume Full",        "No Media",
                                          "Media changed",        "Not Found",          "Access Denied",
                                          "No Response",          "No mapping",         "Time out",
                                          "Not started",          "Already started",    "Aborted",
                                          "ICMP Error",           "TFTP Error",         "Protocol Error",
                                          "Incompatible Version", "Security Violation", "CRC Error",
                                          "End of Media",         "Reserved (29)",      "Reserved (30)",
                                          "End of File",          "Invalid Language",   "Compromised Data"};
    if ((status & MAX_BIT) == 0) {
        return status < sizeof(kWarnings) / sizeof(kWarnings[0]) ? kWarnings[status] : nullptr;
    }
    // Error numbers start at 1 but the array at 0: MAX_BIT | 14 gives index 14 and kErrors[13],
    // "Not Found". MAX_BIT alone gives 0, which has no text.
    UINT64 index = status & ~MAX_BIT;
    if (index >= 1 && index <= sizeof(kErrors) / sizeof(kErrors[0])) {
        return kErrors[index - 1];
    }
    return nullptr;
}

std::string status_name(EFI_STATUS status) {
    // The longest code is "0x" plus 16 digits and the terminator, 19 bytes, so it is never cut.
    char code[24];
    std::snprintf(code, sizeof(code), "0x%llX", static_cast<unsigned long long>(status));
    const char *text = status_text(status);
    return text != nullptr ? std::string(text) + " (" + code + ")" : std::string(code);
}

}  // namespace uefi_host
