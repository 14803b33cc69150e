// Variable-write architectural protocol (PI volume 2): installed, with no interface, once variables
// can be written. The host's variable store can be written from the start of DXE, so it is there
// before any driver runs.
#ifndef UEFI_HOST_PROTOCOL_VARIABLE_WRITE_H
#define UEFI_HOST_PROTOCOL_VARIABLE_WRITE_H

#include <Uefi/UefiBaseType.h>

extern EFI_GUID gEfiVariableWriteArchProtocolGuid;

#endif
