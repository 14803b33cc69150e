// libFuzzer target: a FIT and a Boot Policy Manifest in the board's flash, walked as the Boot Guard
// report module walks them: the FIT from its pointer, then the IBB element and both of its hashes
// over an exact-size copy of the manifest, so any read past the copy is caught.
//
// Input: byte 0 the FIT's length n, then n bytes of FIT (at the FIT's address), then the manifest
// (at its address, at most 64 KiB).
#include "BootGuardReportPei.h"
#include "flashed_machine.h"

#include <Library/IoLib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace layout = x86_board::flash_layout;

constexpr std::size_t kRegion = 0x10000;  // FIT and manifest area, erased before each input

std::uint8_t *FlashAt(boot_guard_test::FlashedMachine &m, std::uint64_t address) {
    return &m.board.flash().at(address);
}

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

void WalkManifest(const std::vector<std::uint8_t> &bpm) {
    const UINT8 *begin = bpm.data();
    const UINT8 *end = begin + bpm.size();
    for (UINT64 id : {BPM_IBB_ELEMENT_ID, BPM_TXT_ELEMENT_ID}) {
        for (UINTN instance : {0u, 1u, 254u}) {
            INTN at = BpmFindElement(begin, bpm.size(), id, instance);
            Check(at < 0 || static_cast<std::size_t>(at) + 12 <= bpm.size());
        }
    }
    UINTN element = 0;
    if (BpmFindBootIbbInstance(begin, bpm.size(), &element) < 0) {
        return;
    }
    Check(element < bpm.size() && begin[element + IBB_OFFSET_SET_TYPE] == IBB_SET_TYPE_BOOT);
    for (BOOLEAN post : {TRUE, FALSE}) {
        BPM_HASH hash{};
        if (!EFI_ERROR(BpmGetIbbHash(begin, bpm.size(), element, post, &hash))) {
            Check(hash.Digest >= begin && hash.Digest + hash.Size <= end);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    boot_guard_test::FlashedMachine &m = boot_guard_test::TheFlashedMachine();
    if (size == 0) {
        return 0;
    }
    std::size_t fit = data[0];
    ++data;
    --size;
    fit = fit < size ? fit : size;
    const std::size_t bpm = size - fit < 0xFF00 ? size - fit : 0xFF00;
    std::memset(FlashAt(m, layout::kFitBase), 0xFF, kRegion);
    std::memcpy(FlashAt(m, layout::kFitBase), data, fit);
    std::memcpy(FlashAt(m, layout::kBpmBase), data + fit, bpm);

    // The manifest as the FIT finds it, copied as the module copies it into its HOB.
    UINT32 address = 0;
    UINT32 length = 0;
    if (!EFI_ERROR(FindBpmThroughFit(&address, &length)) && length <= kRegion) {
        std::vector<std::uint8_t> copy(length);
        MmioReadBuffer8(address, length, copy.data());
        WalkManifest(copy);
    }
    // And the input's manifest on its own.
    WalkManifest(std::vector<std::uint8_t>(data + fit, data + fit + bpm));
    return 0;
}
