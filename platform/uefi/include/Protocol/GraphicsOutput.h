// The pixel of the graphics output protocol (UEFI standard, section 12.9), as positioned print takes it.
#ifndef UEFI_HOST_PROTOCOL_GRAPHICS_OUTPUT_H
#define UEFI_HOST_PROTOCOL_GRAPHICS_OUTPUT_H

#include <Uefi.h>

typedef struct {
    UINT8 Blue;
    UINT8 Green;
    UINT8 Red;
    UINT8 Reserved;
} EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

#endif
