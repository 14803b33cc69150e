// The TPM command libraries: locality requests on the FIFO interface, and TPM 1.2 and TPM 2.0
// commands (big-endian on the wire) through the TCG and TCG2 protocols.
#include "Tcg/tpm_tis.h"

#include <Library/Tpm12CommandLib.h>
#include <Library/Tpm2CommandLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/Tcg2Protocol.h>
#include <Protocol/TcgService.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Builds TPM commands as big-endian byte strings, sends them through the protocol for the device's
// generation and checks the replies before any field is used. Command adds the header, Submit
// locates the protocol and validates the response, and Tpm2GetProperty layers a single-property
// query on both. The exported functions supply codes and parameters and convert the results. The
// two request-use functions send no command; they check the interface type and then ask for use of
// the TPM. Submit needs gBS to be set.
constexpr std::uint16_t kTpm12RequestTag = 0x00C1;
constexpr std::uint16_t kTpm12ResponseTag = 0x00C4;
constexpr std::uint32_t kTpm12ContinueSelfTest = 0x53;
constexpr std::uint16_t kTpm2NoSessions = 0x8001;
constexpr std::uint32_t kTpm2GetCapability = 0x17A;
constexpr std::uint32_t kTpm2SelfTest = 0x143;
constexpr std::uint32_t kTpm2CapProperties = 6;
constexpr std::size_t kResponseRoom = 512;
// GetCapability of one property: header, moreData, capability, count, property, value.
constexpr std::size_t kPropertyResponseSize = 10 + 1 + 4 + 4 + 4 + 4;

void PutBe(std::vector<std::uint8_t> &b, std::uint64_t v, unsigned width) {
    // Counts down from width - 1 to 0, so the highest byte goes first: 0x17A at width 4 becomes 00
    // 00 01 7A. Testing before the decrement keeps the unsigned counter from wrapping inside the
    // loop.
    for (unsigned i = width; i-- > 0;) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

std::uint32_t Be32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::vector<std::uint8_t> Command(std::uint16_t tag, std::uint32_t code,
                                  const std::vector<std::uint8_t> &params = {}) {
    std::vector<std::uint8_t> c;
    PutBe(c, tag, 2);
    // The size field counts the 10-byte header too (2 tag, 4 size, 4 code), so a capability query
    // with three 4-byte parameters says 22.
    PutBe(c, 10 + params.size(), 4);
    PutBe(c, code, 4);
    c.insert(c.end(), params.begin(), params.end());
    return c;
}

// Sends through the protocol of the device's kind; the response must carry the expected tag,
// return code 0 and at least min_size bytes (by its own size field).
EFI_STATUS Submit(bool tpm2, std::vector<std::uint8_t> command, std::uint16_t response_tag,
                  std::size_t min_size, std::vector<std::uint8_t> *response) {
    // Zeroing the buffer means a reply that was never written fails the tag check below instead of
    // being read as leftover data.
    response->assign(kResponseRoom, 0);
    EFI_STATUS status;
    if (tpm2) {
        EFI_TCG2_PROTOCOL *tcg2 = nullptr;
        if (EFI_ERROR(
                gBS->LocateProtocol(&gEfiTcg2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&tcg2)))) {
            return EFI_NOT_FOUND;
        }
        status = tcg2->SubmitCommand(tcg2, static_cast<UINT32>(command.size()), command.data(), kResponseRoom,
                                     response->data());
    } else {
        EFI_TCG_PROTOCOL *tcg = nullptr;
        if (EFI_ERROR(gBS->LocateProtocol(&gEfiTcgProtocolGuid, nullptr, reinterpret_cast<VOID **>(&tcg)))) {
            return EFI_NOT_FOUND;
        }
        status = tcg->PassThroughToTpm(tcg, static_cast<UINT32>(command.size()), command.data(),
                                       kResponseRoom, response->data());
    }
    if (EFI_ERROR(status)) {
        return status;
    }
    const std::uint8_t *r = response->data();
    const std::uint32_t size = Be32(r + 2);
    // The header holds the tag at 0, the size at 2 and the return code at 6. The upper bound on
    // size keeps the resize below from growing the buffer past what was received, and min_size
    // lets callers index fixed offsets without further checks.
    if ((r[0] << 8 | r[1]) != response_tag || Be32(r + 6) != 0 || size < min_size || size > kResponseRoom) {
        return EFI_DEVICE_ERROR;
    }
    response->resize(size);
    return EFI_SUCCESS;
}

EFI_STATUS Tpm2GetProperty(std::uint32_t property, std::uint8_t value_bytes[4]) {
    std::vector<std::uint8_t> params;
    PutBe(params, kTpm2CapProperties, 4);
    PutBe(params, property, 4);
    // Asks for exactly one property, which gives the fixed reply layout that the offsets below
    // depend on.
    PutBe(params, 1, 4);
    std::vector<std::uint8_t> r;
    EFI_STATUS status = Submit(true, Command(kTpm2NoSessions, kTpm2GetCapability, params), kTpm2NoSessions,
                               kPropertyResponseSize, &r);
    if (EFI_ERROR(status)) {
        return status;
    }
    // The property tag sits at 10 + 1 + 4 + 4 = 19 and its value at 23. A TPM lacking the
    // requested property may answer with the next higher one, so the tag must match before the
    // value is used.
    if (Be32(&r[19]) != property) {
        return EFI_DEVICE_ERROR;
    }
    // The value stays in wire order because the callers differ: the manufacturer ID is kept as raw
    // bytes, the firmware versions are converted with Be32.
    std::memcpy(value_bytes, &r[23], 4);
    return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI Tpm12RequestUseTpm(VOID) {
    if (!uefi_host::TisPresent()) {
        return EFI_NOT_FOUND;
    }
    // Presence is checked first, so no device gives EFI_NOT_FOUND and a PTP interface gives
    // EFI_UNSUPPORTED. Tpm2RequestUseTpm makes the opposite choice, so at most one of the two goes
    // on to request use.
    if (uefi_host::TisIsPtp()) {
        return EFI_UNSUPPORTED;
    }
    return uefi_host::TisRequestUse();
}

EFI_STATUS EFIAPI Tpm2RequestUseTpm(VOID) {
    if (!uefi_host::TisPresent()) {
        return EFI_NOT_FOUND;
    }
    if (!uefi_host::TisIsPtp()) {
        return EFI_UNSUPPORTED;
    }
    return uefi_host::TisRequestUse();
}

EFI_STATUS EFIAPI Tpm12ContinueSelfTest(VOID) {
    std::vector<std::uint8_t> r;
    // The reply carries no data of interest, so a bare 10-byte header with return code 0 is
    // enough.
    return Submit(false, Command(kTpm12RequestTag, kTpm12ContinueSelfTest), kTpm12ResponseTag, 10, &r);
}

EFI_STATUS EFIAPI Tpm2GetCapabilityManufactureID(OUT UINT32 *ManufactureId) {
    if (ManufactureId == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    std::uint8_t bytes[4];
    EFI_STATUS status = Tpm2GetProperty(TPM_PT_MANUFACTURER, bytes);
    if (!EFI_ERROR(status)) {
        // The four characters as the TPM sent them.
        std::memcpy(ManufactureId, bytes, 4);
    }
    return status;
}

EFI_STATUS EFIAPI Tpm2GetCapabilityFirmwareVersion(OUT UINT32 *FirmwareVersion1,
                                                   OUT UINT32 *FirmwareVersion2) {
    if (FirmwareVersion1 == nullptr || FirmwareVersion2 == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // Both halves are read into locals first, so a failure of the second query leaves both outputs
    // unchanged. Bytes 00 07 00 02 become 0x00070002.
    std::uint8_t one[4];
    std::uint8_t two[4];
    EFI_STATUS status = Tpm2GetProperty(TPM_PT_FIRMWARE_VERSION_1, one);
    if (EFI_ERROR(status)) {
        return status;
    }
    status = Tpm2GetProperty(TPM_PT_FIRMWARE_VERSION_2, two);
    if (EFI_ERROR(status)) {
        return status;
    }
    *FirmwareVersion1 = Be32(one);
    *FirmwareVersion2 = Be32(two);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Tpm2SelfTest(IN UINT8 FullTest) {
    std::vector<std::uint8_t> r;
    // FullTest is passed on unchanged as the single parameter byte, making an 11-byte command.
    return Submit(true, Command(kTpm2NoSessions, kTpm2SelfTest, {FullTest}), kTpm2NoSessions, 10, &r);
}
