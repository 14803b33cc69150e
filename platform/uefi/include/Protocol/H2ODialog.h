// The code base's dialog protocol: ConfirmDialog shows a text and waits for a key.
#ifndef UEFI_HOST_PROTOCOL_H2O_DIALOG_H
#define UEFI_HOST_PROTOCOL_H2O_DIALOG_H

#include <Uefi.h>

// {3634B8F9-D032-4F21-A989-31ADF05F0012}
#define H2O_DIALOG_PROTOCOL_GUID                           \
    {                                                      \
        0x3634B8F9, 0xD032, 0x4F21, {                      \
            0xA9, 0x89, 0x31, 0xAD, 0xF0, 0x5F, 0x00, 0x12 \
        }                                                  \
    }

// Values for DialogOperation. They are consecutive numbers and not bits, so they cannot be
// combined.
#define DlgYesNo 0
#define DlgYesNoCancel 1
#define DlgOk 2
#define DlgOkCancel 3

// Compare this with UnicodeChar, not ScanCode: a key that yields a character reports a ScanCode of
// zero.
#define CHAR_CARRIAGE_RETURN 0x000D

typedef struct {
    UINT16 ScanCode;
    CHAR16 UnicodeChar;
} EFI_INPUT_KEY;

// Takes no This pointer, unlike most protocol calls. The arguments after String are variadic and
// not type-checked, so each must have exactly the type the callee expects.
typedef EFI_STATUS(EFIAPI *H2O_CONFIRM_DIALOG)(IN UINT32 DialogOperation, IN BOOLEAN HotKey,
                                               IN UINT32 MaximumStringSize, IN OUT CHAR16 *StringBuffer,
                                               OUT EFI_INPUT_KEY *KeyValue, IN CHAR16 *String, ...);

typedef struct {
    H2O_CONFIRM_DIALOG ConfirmDialog;
} H2O_DIALOG_PROTOCOL;

extern EFI_GUID gH2ODialogProtocolGuid;

#endif
