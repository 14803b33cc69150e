// The TPM of the DXE phase: the FIFO transport at the interface registers (0xFED40000, locality 0)
// and the TCG (TPM 1.2 or TCM) or TCG2 (TPM 2.0) protocol over it, installed when a TPM answers.
#include "Tcg/tpm_tis.h"
#include "Core/Dxe/dxe_core.h"

#include <Protocol/Tcg2Protocol.h>
#include <Protocol/TcgService.h>
#include <uefi_host/platform.h>

#include <vector>

// Moves commands to the TPM byte by byte through memory-mapped registers of the current Platform;
// both protocol tables end in the same TisSubmitCommand. InstallTpmServices looks for a device,
// claims the locality and only then publishes one table, chosen by the interface id.
// TisSubmitCommand does not claim the locality itself, so a caller needs a successful
// TisRequestUse before it. A command passes through ready, FIFO write, go, FIFO read and ready
// again.
EFI_GUID gEfiTcgProtocolGuid = {0xF541796D, 0xA62E, 0x4954, {0xA7, 0x75, 0x95, 0x84, 0xF6, 0x1B, 0x9C, 0xDD}};
EFI_GUID gEfiTcg2ProtocolGuid = {
    0x607F766C, 0x7455, 0x42BE, {0x93, 0x0B, 0xE4, 0xD7, 0x6D, 0xB2, 0x72, 0x0F}};

namespace uefi_host {

namespace {

constexpr std::uint64_t kTpmBase = 0xFED40000;
constexpr std::uint64_t kAccess = 0x000;
constexpr std::uint64_t kStatus = 0x018;
constexpr std::uint64_t kDataFifo = 0x024;
constexpr std::uint64_t kInterfaceId = 0x030;
constexpr std::uint8_t kAccessValid = 0x80;
constexpr std::uint8_t kAccessActiveLocality = 0x20;
constexpr std::uint8_t kAccessRequestUse = 0x02;
constexpr std::uint8_t kStsCommandReady = 0x40;
constexpr std::uint8_t kStsGo = 0x20;
constexpr std::uint8_t kStsDataAvail = 0x10;
// Limits each wait by a number of register reads, not by time, so a device that never answers ends
// in an error instead of a hang.
constexpr unsigned kPolls = 1000;
// Tag (2 bytes), size (4) and command or response code (4).
constexpr std::size_t kHeaderSize = 10;

std::uint8_t Read8(std::uint64_t offset) {
    return static_cast<std::uint8_t>(Platform::current().mmio().read(kTpmBase + offset, 1));
}

void Write8(std::uint64_t offset, std::uint8_t value) {
    Platform::current().mmio().write(kTpmBase + offset, 1, value);
}

// All the requested bits must be set in the same read; one of several is not enough.
bool WaitStatus(std::uint8_t bits) {
    for (unsigned i = 0; i < kPolls; ++i) {
        if ((Read8(kStatus) & bits) == bits) {
            return true;
        }
    }
    return false;
}

EFI_STATUS EFIAPI TcgStatusCheck(IN EFI_TCG_PROTOCOL *, OUT VOID *, OUT UINT32 *, OUT EFI_PHYSICAL_ADDRESS *,
                                 OUT EFI_PHYSICAL_ADDRESS *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI NotProvided() {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI TcgPassThroughToTpm(IN EFI_TCG_PROTOCOL *, IN UINT32 InputSize, IN UINT8 *Input,
                                      IN UINT32 OutputSize, IN UINT8 *Output) {
    return TisSubmitCommand(Input, InputSize, Output, OutputSize);
}

EFI_STATUS EFIAPI Tcg2SubmitCommand(IN EFI_TCG2_PROTOCOL *, IN UINT32 InputSize, IN UINT8 *Input,
                                    IN UINT32 OutputSize, IN UINT8 *Output) {
    return TisSubmitCommand(Input, InputSize, Output, OutputSize);
}

// Only the raw command path does work in either table; the remaining entries report
// EFI_UNSUPPORTED.
EFI_TCG_PROTOCOL g_tcg = {TcgStatusCheck, NotProvided, NotProvided, TcgPassThroughToTpm, NotProvided};
EFI_TCG2_PROTOCOL g_tcg2 = {NotProvided, NotProvided, NotProvided, Tcg2SubmitCommand,
                            NotProvided, NotProvided, NotProvided};

}  // namespace

bool TisPresent() {
    return Read8(kAccess) != 0xFF;
}

// All ones is ruled out first as an absent register. Otherwise the low four bits give the
// interface type, and 0 is the FIFO.
bool TisIsPtp() {
    const std::uint64_t id = Platform::current().mmio().read(kTpmBase + kInterfaceId, 4);
    return id != 0xFFFFFFFF && (id & 0xF) == 0;
}

EFI_STATUS TisRequestUse() {
    const std::uint8_t access = Read8(kAccess);
    if (access == 0xFF) {
        return EFI_NOT_FOUND;
    }
    // The other access bits mean nothing until the valid bit is set.
    if ((access & kAccessValid) == 0) {
        return EFI_NOT_READY;
    }
    // Writing the request does not grant the locality; the loop below waits for the active bit to
    // confirm it.
    Write8(kAccess, kAccessRequestUse);
    for (unsigned i = 0; i < kPolls; ++i) {
        if ((Read8(kAccess) & kAccessActiveLocality) != 0) {
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_READY;
}

EFI_STATUS TisSubmitCommand(const UINT8 *input, UINT32 input_size, UINT8 *output, UINT32 output_size) {
    if (input == nullptr || output == nullptr || input_size < kHeaderSize) {
        return EFI_INVALID_PARAMETER;
    }
    // The caller may pass one buffer for both: the command is copied before the answer lands.
    std::vector<std::uint8_t> command(input, input + input_size);
    Write8(kStatus, kStsCommandReady);
    if (!WaitStatus(kStsCommandReady)) {
        return EFI_DEVICE_ERROR;
    }
    for (std::uint8_t b : command) {
        Write8(kDataFifo, b);
    }
    Write8(kStatus, kStsGo);
    if (!WaitStatus(kStsDataAvail)) {
        return EFI_DEVICE_ERROR;
    }
    std::vector<std::uint8_t> response;
    // The device ends the response by clearing the data bit, so the length is found by draining
    // the FIFO and checked against the header afterwards.
    while ((Read8(kStatus) & kStsDataAvail) != 0) {
        response.push_back(Read8(kDataFifo));
    }
    // Done before the checks, so the TPM is released from this response even when it is rejected
    // below.
    Write8(kStatus, kStsCommandReady);
    // A response must be as long as its own header says.
    if (response.size() < kHeaderSize ||
        (static_cast<std::size_t>(response[2]) << 24 | static_cast<std::size_t>(response[3]) << 16 |
         static_cast<std::size_t>(response[4]) << 8 | response[5]) != response.size()) {
        // The size field is big-endian in bytes 2 to 5: 00 00 00 0A means 10, the shortest
        // response accepted.
        return EFI_DEVICE_ERROR;
    }
    // Nothing is copied in this case, and the response has already been drained, so it can't be
    // fetched again with a larger buffer.
    if (response.size() > output_size) {
        return EFI_BUFFER_TOO_SMALL;
    }
    std::copy(response.begin(), response.end(), output);
    return EFI_SUCCESS;
}

void InstallTpmServices(DxeCore &dxe) {
    // The TCG driver takes locality 0 when it starts; it keeps it for the commands of the boot.
    if (!TisPresent() || EFI_ERROR(TisRequestUse())) {
        return;
    }
    EFI_HANDLE handle = nullptr;
    // Just one of the two protocols is published, so a driver can tell the TPM family by which one
    // it finds.
    if (TisIsPtp()) {
        dxe.db.Install(&handle, gEfiTcg2ProtocolGuid, &g_tcg2);
    } else {
        dxe.db.Install(&handle, gEfiTcgProtocolGuid, &g_tcg);
    }
}

}  // namespace uefi_host
