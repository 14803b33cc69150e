// I/O port and MMIO access. Both reach the machine's I/O and memory buses with the access width
// of the call.
#ifndef UEFI_HOST_IO_LIB_H
#define UEFI_HOST_IO_LIB_H

#include <Base.h>

UINT8 EFIAPI IoRead8(IN UINTN Port);
UINT16 EFIAPI IoRead16(IN UINTN Port);
UINT32 EFIAPI IoRead32(IN UINTN Port);
UINT8 EFIAPI IoWrite8(IN UINTN Port, IN UINT8 Value);
UINT16 EFIAPI IoWrite16(IN UINTN Port, IN UINT16 Value);
UINT32 EFIAPI IoWrite32(IN UINTN Port, IN UINT32 Value);
UINT8 EFIAPI IoOr8(IN UINTN Port, IN UINT8 OrData);
UINT8 EFIAPI IoAnd8(IN UINTN Port, IN UINT8 AndData);
UINT32 EFIAPI IoOr32(IN UINTN Port, IN UINT32 OrData);
UINT32 EFIAPI IoAnd32(IN UINTN Port, IN UINT32 AndData);

UINT8 EFIAPI MmioRead8(IN UINTN Address);
UINT16 EFIAPI MmioRead16(IN UINTN Address);
UINT32 EFIAPI MmioRead32(IN UINTN Address);
UINT64 EFIAPI MmioRead64(IN UINTN Address);
UINT8 EFIAPI MmioWrite8(IN UINTN Address, IN UINT8 Value);
UINT16 EFIAPI MmioWrite16(IN UINTN Address, IN UINT16 Value);
UINT32 EFIAPI MmioWrite32(IN UINTN Address, IN UINT32 Value);
UINT64 EFIAPI MmioWrite64(IN UINTN Address, IN UINT64 Value);
UINT32 EFIAPI MmioOr32(IN UINTN Address, IN UINT32 OrData);
UINT32 EFIAPI MmioAnd32(IN UINTN Address, IN UINT32 AndData);
UINT32 EFIAPI MmioAndThenOr32(IN UINTN Address, IN UINT32 AndData, IN UINT32 OrData);
// Length bytes from StartAddress on into Buffer, one read of the width each; returns Buffer.
// MmioReadBuffer32 wants StartAddress, Length and Buffer 4-byte aligned (NULL otherwise).
UINT8 *EFIAPI MmioReadBuffer8(IN UINTN StartAddress, IN UINTN Length, OUT UINT8 *Buffer);
UINT32 *EFIAPI MmioReadBuffer32(IN UINTN StartAddress, IN UINTN Length, OUT UINT32 *Buffer);

#endif
