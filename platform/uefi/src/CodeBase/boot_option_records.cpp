// The boot manager's boot-option records, as the machine describes its boot options.
#include "CodeBase/boot_option_records.h"
#include "Core/Dxe/dxe_core.h"

#include <Protocol/H2OBdsBootOptionRecord.h>

#include <cstring>

// Serves boot-option records by option number: the machine's description encodes each one through
// set, and the protocol's single function copies the stored bytes out. Records are raw byte
// vectors of the protocol structure's size.
EFI_GUID gH2OBdsBootOptionRecordProtocolGuid = {
    0xEA926057, 0x52F6, 0x407F, {0xA7, 0xC1, 0xDA, 0xA3, 0xA5, 0x1F, 0x59, 0x00}};

namespace uefi_host {

namespace {

EFI_STATUS EFIAPI GetBootOptionRecord(IN H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL *, IN UINT16 OptionNumber,
                                      OUT H2O_BDS_BOOT_OPTION_RECORD *Record) {
    if (Record == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    const std::vector<std::uint8_t> *record = CurrentBootOptions().find(OptionNumber);
    if (record == nullptr) {
        return EFI_NOT_FOUND;
    }
    // The copy needs no length check because set, the only writer of the map, gives each record
    // exactly this size.
    std::memcpy(Record, record->data(), sizeof(*Record));
    return EFI_SUCCESS;
}

H2O_BDS_BOOT_OPTION_RECORD_PROTOCOL gBootOptionRecords = {GetBootOptionRecord};

}  // namespace

void InstallBootOptionRecords(DxeCore &dxe) {
    EFI_HANDLE handle = nullptr;
    dxe.db.Install(&handle, gH2OBdsBootOptionRecordProtocolGuid, &gBootOptionRecords);
}

void BootOptionRecords::set(std::uint16_t number, std::uint8_t kind, std::uint64_t order_key) {
    std::vector<std::uint8_t> record(sizeof(H2O_BDS_BOOT_OPTION_RECORD), 0);
    record[0] = kind;
    // The key is stored little-endian in bytes 16 to 23: 0x0102 puts 02 at 16 and 01 at 17.
    for (unsigned i = 0; i < 8; ++i) {
        record[16 + i] = static_cast<std::uint8_t>(order_key >> (8 * i));
    }
    records_[number] = std::move(record);
}

}  // namespace uefi_host
