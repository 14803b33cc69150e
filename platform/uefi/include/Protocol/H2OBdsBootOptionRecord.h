// The boot manager's record of a boot option (BIOS code base): what kind of device the option
// boots and its place in the boot order. The host decodes the kind byte and the order key; the
// rest of the 584 bytes belongs to the boot manager.
#ifndef UEFI_HOST_H2O_BDS_BOOT_OPTION_RECORD_H
#define UEFI_HOST_H2O_BDS_BOOT_OPTION_RECORD_H

#include <Uefi/UefiServices.h>

#include <stddef.h>

#define H2O_BOOT_OPTION_KIND_NETWORK 3

#pragma pack(push, 1)
typedef struct {
    UINT8 Kind;
    UINT8 Reserved1[15];
    UINT64 OrderKey;
    UINT8 Reserved24[560];
} H2O_BDS_BOOT_OPTION_RECORD;
#pragma pack(pop)
static_assert(offsetof(H2O_BDS_BOOT_OPTION_RECORD, Kind) == 0, "kind at 0");
static_assert(offsetof(H2O_BDS_BOOT_OPTION_RECORD, OrderKey) == 16, "order key at 16");
static_assert(offsetof(H2O_BDS_BOOT_OPTION_RECORD, Reserved24) == 24, "boot manager data at 24");
static_assert(sizeof(H2O_BDS_BOOT_OPTION_RECORD) == 584, "a record is 584 bytes");

typedef struct _H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL;

// Fills Record for option Boot####; EFI_NOT_FOUND (Record untouched) for an option it does not know.
typedef EFI_STATUS(EFIAPI *H2O_BDS_GET_BOOT_OPTION_RECORD)(IN H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL *This,
                                                           IN UINT16 OptionNumber,
                                                           OUT H2O_BDS_BOOT_OPTION_RECORD *Record);

struct _H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL {
    H2O_BDS_GET_BOOT_OPTION_RECORD GetBootOptionRecord;
};

extern EFI_GUID gH2OBdsBootOptionRecordProtocolGuid;

#endif
