// Debug output. Lines go to the machine's debug log with their error level; an assertion that
// fails is recorded there too and the module carries on, as a release build with the debug port
// attached would print it.
#ifndef UEFI_HOST_DEBUG_LIB_H
#define UEFI_HOST_DEBUG_LIB_H

#include <Base.h>

#define DEBUG_INIT 0x00000001u
#define DEBUG_WARN 0x00000002u
#define DEBUG_LOAD 0x00000004u
#define DEBUG_FS 0x00000008u
#define DEBUG_POOL 0x00000010u
#define DEBUG_PAGE 0x00000020u
#define DEBUG_INFO 0x00000040u
#define DEBUG_DISPATCH 0x00000080u
#define DEBUG_VARIABLE 0x00000100u
#define DEBUG_BM 0x00000400u
#define DEBUG_BLKIO 0x00001000u
#define DEBUG_NET 0x00004000u
#define DEBUG_UNDI 0x00010000u
#define DEBUG_LOADFILE 0x00020000u
#define DEBUG_EVENT 0x00080000u
#define DEBUG_GCD 0x00100000u
#define DEBUG_CACHE 0x00200000u
#define DEBUG_VERBOSE 0x00400000u
// The OEM progress level of the board's own modules.
#define DEBUG_OEM 0x00800000u
#define DEBUG_ERROR 0x80000000u

#define EFI_D_INIT DEBUG_INIT
#define EFI_D_WARN DEBUG_WARN
#define EFI_D_LOAD DEBUG_LOAD
#define EFI_D_INFO DEBUG_INFO
#define EFI_D_VERBOSE DEBUG_VERBOSE
#define EFI_D_OEM DEBUG_OEM
#define EFI_D_ERROR DEBUG_ERROR

// The longest line DebugPrint formats; longer text is cut.
#define MAX_DEBUG_MESSAGE_LENGTH 0x100

VOID EFIAPI DebugPrint(IN UINTN ErrorLevel, IN CONST CHAR8 *Format, ...);
VOID EFIAPI DebugVPrint(IN UINTN ErrorLevel, IN CONST CHAR8 *Format, IN VA_LIST VaListMarker);
VOID EFIAPI DebugAssert(IN CONST CHAR8 *FileName, IN UINTN LineNumber, IN CONST CHAR8 *Description);

#define DEBUG(Expression)      \
    do {                       \
        DebugPrint Expression; \
    } while (FALSE)

#define ASSERT(Expression)                                \
    do {                                                  \
        if (!(Expression)) {                              \
            DebugAssert(__FILE__, __LINE__, #Expression); \
        }                                                 \
    } while (FALSE)

#define ASSERT_EFI_ERROR(StatusParameter)                                         \
    do {                                                                          \
        if (RETURN_ERROR(StatusParameter)) {                                      \
            DebugAssert(__FILE__, __LINE__, "!EFI_ERROR (" #StatusParameter ")"); \
        }                                                                         \
    } while (FALSE)

#endif
