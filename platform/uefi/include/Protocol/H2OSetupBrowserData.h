// The code base's setup browser data (private signature "SeBr", found through its protocol) and the
// two signal protocols the socket setup hooks look at; only the first 32-bit word of each signal
// protocol carries meaning here.
#ifndef UEFI_HOST_PROTOCOL_H2O_SETUP_BROWSER_DATA_H
#define UEFI_HOST_PROTOCOL_H2O_SETUP_BROWSER_DATA_H

#include <Uefi.h>

// {392744DA-DF68-4C3B-966B-F20F0F47BC23}
#define H2O_SETUP_BROWSER_DATA_PROTOCOL_GUID               \
    {                                                      \
        0x392744DA, 0xDF68, 0x4C3B, {                      \
            0x96, 0x6B, 0xF2, 0x0F, 0x0F, 0x47, 0xBC, 0x23 \
        }                                                  \
    }
// {EE472545-A710-4B1E-A3ED-801919CAFC80}: word 1 lets a setup page write the Setup variable.
#define SETUP_SAVE_GATE_PROTOCOL_GUID                      \
    {                                                      \
        0xEE472545, 0xA710, 0x4B1E, {                      \
            0xA3, 0xED, 0x80, 0x19, 0x19, 0xCA, 0xFC, 0x80 \
        }                                                  \
    }
// {E7A97370-00FF-4BBA-BBA0-D0BC200CCE98}: installed once the processor setup data is in place.
#define TURBO_CAP_SIGNAL_PROTOCOL_GUID                     \
    {                                                      \
        0xE7A97370, 0x00FF, 0x4BBA, {                      \
            0xBB, 0xA0, 0xD0, 0xBC, 0x20, 0x0C, 0xCE, 0x98 \
        }                                                  \
    }

#define H2O_SETUP_BROWSER_DATA_SIGNATURE SIGNATURE_32('S', 'e', 'B', 'r')

typedef struct {
    UINT32 Signature;
    UINT32 Reserved;
    UINT8 *SCBuffer;  // the browser's copy of the Setup variable, NULL while it has none
    UINTN SCBufferSize;
} H2O_SETUP_BROWSER_DATA;

typedef struct {
    UINT32 Word;
} SETUP_SIGNAL_PROTOCOL;

extern EFI_GUID gH2OSetupBrowserDataProtocolGuid;
extern EFI_GUID gSetupSaveGateProtocolGuid;
extern EFI_GUID gTurboCapSignalProtocolGuid;

#endif
