// Unified register access to the processor sockets' configuration registers.
#ifndef UEFI_HOST_USRA_CSR_LIB_H
#define UEFI_HOST_USRA_CSR_LIB_H

#include <Base.h>

UINT32 EFIAPI UsraCsrRead32(IN UINT8 Socket, IN UINT32 RegisterAddress);
VOID EFIAPI UsraCsrWrite32(IN UINT8 Socket, IN UINT32 RegisterAddress, IN UINT32 Value);

#endif
