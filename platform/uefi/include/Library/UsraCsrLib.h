// Unified register access to the processor sockets' configuration registers.
#ifndef UEFI_HOST_USRA_CSR_LIB_H
#define UEFI_HOST_USRA_CSR_LIB_H

#include <Base.h>

UINT32 EFIAPI UsraCsrRead32(IN UINT8 Socket, IN UINT32 RegisterAddress);
VOID EFIAPI UsraCsrWrite32(IN UINT8 Socket, IN UINT32 RegisterAddress, IN UINT32 Value);

// A memory-controller register of one DDR channel, named by its register id; the channel's
// instance sits USRA_CHANNEL_STRIDE above channel 0's.
#define USRA_CHANNEL_STRIDE 0x8000u
UINT32 EFIAPI UsraCsrReadChannel32(IN UINT8 Socket, IN UINT8 Channel, IN UINT32 RegisterId);
VOID EFIAPI UsraCsrWriteChannel32(IN UINT8 Socket, IN UINT8 Channel, IN UINT32 RegisterId, IN UINT32 Value);

#endif
