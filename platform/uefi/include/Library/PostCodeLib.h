// The code base's post-code service: progress codes to the POST code port 0x80.
#ifndef UEFI_HOST_POST_CODE_LIB_H
#define UEFI_HOST_POST_CODE_LIB_H

#include <Base.h>

#define POST_CODE_PORT 0x80

// Writes the low byte of Value to port 0x80; returns Value.
UINT32 EFIAPI PostCode(IN UINT32 Value);

#endif
