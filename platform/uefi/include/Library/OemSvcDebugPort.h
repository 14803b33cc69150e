// The code base's debug serial-port record handed to the OEM service hooks.
#ifndef UEFI_HOST_OEM_SVC_DEBUG_PORT_H
#define UEFI_HOST_OEM_SVC_DEBUG_PORT_H

#include <Uefi/UefiBaseType.h>

#pragma pack(push, 1)
typedef struct {
    BOOLEAN MemoryMapped;  // byte 0: the port is reached through MMIO
    UINT8 Reserved[3];
    UINT64 BaseAddress;  // byte 4: I/O port or MMIO base
    UINT32 BaudRate;
} OEM_SERIAL_PORT_RECORD;
#pragma pack(pop)
static_assert(offsetof(OEM_SERIAL_PORT_RECORD, MemoryMapped) == 0, "record layout");
static_assert(offsetof(OEM_SERIAL_PORT_RECORD, BaseAddress) == 4, "base address at byte 4");
static_assert(offsetof(OEM_SERIAL_PORT_RECORD, BaudRate) == 12, "record layout");
static_assert(sizeof(OEM_SERIAL_PORT_RECORD) == 16, "record is 16 bytes");

#endif
