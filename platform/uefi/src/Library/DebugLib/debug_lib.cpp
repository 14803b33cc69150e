// DebugLib: every line goes to the machine's debug log with its level.
#include "internal.h"

#include <Library/DebugLib.h>
#include <Library/PrintLib.h>

#include <cstdio>

VOID EFIAPI DebugVPrint(IN UINTN ErrorLevel, IN CONST CHAR8 *Format, IN VA_LIST VaListMarker) {
    CHAR8 buffer[MAX_DEBUG_MESSAGE_LENGTH];
    AsciiVSPrint(buffer, sizeof(buffer), Format, VaListMarker);
    if (auto *p = uefi_host::Platform::current_or_null()) {
        p->add_debug_line(ErrorLevel, buffer);
    } else {
        std::fputs(buffer, stderr);
    }
}

VOID EFIAPI DebugPrint(IN UINTN ErrorLevel, IN CONST CHAR8 *Format, ...) {
    va_list args;
    va_start(args, Format);
    DebugVPrint(ErrorLevel, Format, args);
    va_end(args);
}

VOID EFIAPI DebugAssert(IN CONST CHAR8 *FileName, IN UINTN LineNumber, IN CONST CHAR8 *Description) {
    CHAR8 buffer[MAX_DEBUG_MESSAGE_LENGTH];
    AsciiSPrint(buffer, sizeof(buffer), "ASSERT [%a] %a(%d): %a\n", "host", FileName,
                static_cast<int>(LineNumber), Description);
    if (auto *p = uefi_host::Platform::current_or_null()) {
        p->add_assertion(buffer);
        p->add_debug_line(DEBUG_ERROR, buffer);
    } else {
        std::fputs(buffer, stderr);
    }
}
