/*
 * Checks a flash image in two stages, stopping at the first fault with a worded failure. The FIT
 * pointer is read over the memory bus and must land in the flash before the firmware's own walk
 * follows it to the Boot Policy Manifest. The manifest's range is then checked too, and a copy of
 * its bytes is searched for the boot IBB element and its two digests.
 */
#include "flash_check.h"

#include "BootGuardReportPei.h"

#include <Library/IoLib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace x86_server {

namespace {

using x86_board::Flash;

std::string hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The order of the tests keeps the unsigned arithmetic from wrapping: size is bounded before kSize
// - size, and address before address - kBase. A range of exactly kSize bytes passes only at kBase.
bool in_flash(std::uint64_t address, std::uint64_t size) {
    return address >= Flash::kBase && size <= Flash::kSize && address - Flash::kBase <= Flash::kSize - size;
}

// Why the firmware's FIT walk found no manifest (status): the pointer, the header or its entries.
std::string fit_problem(EFI_STATUS status, UINT32 fit) {
    if (status == EFI_NOT_FOUND) {
        return "the FIT at " + hex(fit, 8) + " has no Boot Policy Manifest entry";
    }
    if (status == EFI_ABORTED) {
        return "the FIT's Boot Policy Manifest entry has address 0";
    }
    // Neither status above applies, so the header is read again to tell a bad header from a bad
    // count. The caller has already checked that one entry at fit lies within the flash.
    FIT_ENTRY header{};
    MmioReadBuffer8(fit, sizeof(header), reinterpret_cast<UINT8 *>(&header));
    if (header.Address != FIT_SIGNATURE || (header.Type & 0x7F) != FIT_TYPE_HEADER) {
        return "no FIT header at " + hex(fit, 8) + ", where the FIT pointer points";
    }
    // The count is 24 bits, low byte first: bytes 02 01 00 give 2 + 256 = 258.
    const unsigned count = header.Size[0] | (header.Size[1] << 8) | (header.Size[2] << 16);
    return "the FIT header at " + hex(fit, 8) + " announces " + std::to_string(count) +
           " entries, not 1 to " + std::to_string(FIT_MAX_ENTRIES);
}

// Whether the manifest copy has a boot IBB element and digests the firmware can check; a failure
// says what it lacks.
runner::Status check_manifest(const std::vector<std::uint8_t> &bpm, UINT32 address) {
    // The header must be found at offset 0, the very start of the copy; any other result is a
    // failure.
    if (BpmFindElement(bpm.data(), bpm.size(), BPM_STRUCTURE_ID, 0) != 0) {
        return runner::Status::failure("no Boot Policy Manifest 2.1 or 2.2 header at " + hex(address, 8));
    }
    UINTN element = 0;
    if (BpmFindBootIbbInstance(bpm.data(), bpm.size(), &element) < 0) {
        return runner::Status::failure("the Boot Policy Manifest has no IBB element of set type 0");
    }
    // The FvBackup digest is tried first, so it is the one named when both are missing.
    for (const BOOLEAN post_ibb : {TRUE, FALSE}) {
        BPM_HASH hash{};
        if (EFI_ERROR(BpmGetIbbHash(bpm.data(), bpm.size(), element, post_ibb, &hash))) {
            return runner::Status::failure(std::string("the IBB element's ") +
                                           (post_ibb ? "FvBackup" : "FvMain") +
                                           " digest lies beyond the Boot Policy Manifest");
        }
    }
    return {};
}

}  // namespace

runner::Status check_flash_image(Flash &flash) {
    const UINT32 fit = MmioRead32(FIT_POINTER_ADDRESS);
    if (!in_flash(fit, sizeof(FIT_ENTRY))) {
        return runner::Status::failure("the FIT pointer " + hex(fit, 8) + " lies outside the flash");
    }
    UINT32 address = 0;
    UINT32 size = 0;
    if (const EFI_STATUS status = FindBpmThroughFit(&address, &size); EFI_ERROR(status)) {
        return runner::Status::failure(fit_problem(status, fit));
    }
    if (!in_flash(address, size)) {
        return runner::Status::failure("the Boot Policy Manifest at " + hex(address, 8) + " (" +
                                       hex(size, 1) + " bytes) lies outside the flash");
    }
    // The bytes are indexed from the flash base, hence the subtraction; the range check above has
    // to come first, or these iterators could run past the image.
    const auto begin = flash.bytes().begin() + static_cast<std::ptrdiff_t>(address - Flash::kBase);
    return check_manifest({begin, begin + size}, address);
}

}  // namespace x86_server
