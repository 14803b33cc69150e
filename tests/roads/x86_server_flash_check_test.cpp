// The line x86-server prints for a --flash image its firmware cannot use: what the FIT and manifest
// walk finds wrong with each kind of damage, and nothing for a good image.
#include "flash_check.h"

#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/flash_image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace layout = x86_board::flash_layout;

// Turns a memory address into an index of the image, whose first byte sits at the flash base. The
// address must not be below that base: the unsigned subtraction would wrap to a huge index, and
// nothing here checks bounds.
std::size_t At(std::uint64_t address) {
    return static_cast<std::size_t>(address - x86_board::Flash::kBase);
}

// Stores the value lowest byte first, whatever the host's byte order or the address's alignment:
// 0xFFFFFFF8 becomes F8 FF FF FF.
void Put32(std::vector<std::uint8_t> &image, std::uint64_t address, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image[At(address) + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Lowest byte first, as in Put32; only the two bytes at the address change.
void Put16(std::vector<std::uint8_t> &image, std::uint64_t address, std::uint16_t value) {
    image[At(address)] = static_cast<std::uint8_t>(value);
    image[At(address) + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An entry's 24-bit size field (the header's: its entry count), 8 bytes in.
void PutSize(std::vector<std::uint8_t> &image, std::uint64_t entry, std::uint32_t size) {
    // Three bytes only, so the byte after the field keeps its value and a size of 0x1000000 or
    // more would lose its top bits. 0xFFF01 is stored as 01 FF 0F.
    for (int i = 0; i < 3; ++i) {
        image[At(entry + 8) + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    }
}

// The FIT header's type byte; bit 7 says its checksum is valid, bits 0 to 6 are the type.
constexpr std::uint64_t kFitHeaderType = layout::kFitBase + 14;

// The FIT's fifth entry points at the manifest; the manifest's IBB element starts 20 bytes in.
constexpr std::uint64_t kBpmEntry = layout::kFitBase + 4 * 16;
constexpr std::uint64_t kIbb = layout::kBpmBase + 20;

// One image and the verdict expected for it. The options shape the image while it is built, spoil
// then edits its finished bytes (nullptr leaves them as built), and problem is the exact text of
// the refusal, empty when the image must be accepted.
struct FlashCheckCase {
    const char *name;
    x86_board::FlashImageOptions options;
    std::function<void(std::vector<std::uint8_t> &)> spoil;
    const char *problem;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FlashCheckCase. Without it a failure would show the parameter as raw bytes instead of its name.
void PrintTo(const FlashCheckCase &c, std::ostream *os) {
    *os << c.name;
}

class X86ServerFlashCheckTest : public ::testing::TestWithParam<FlashCheckCase> {};

// Builds the image, damages it, loads it into a board's flash and runs the check on that flash
// directly, with no boot and no child process.
TEST_P(X86ServerFlashCheckTest, NamesWhatTheImageLacks) {
    const FlashCheckCase &c = GetParam();
    // The board is constructed on the platform, so the platform is declared first and destroyed
    // last.
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    std::vector<std::uint8_t> image = x86_board::BuildFlashImage(c.options);
    // Calling an empty std::function throws, so the cases without an edit have to skip it.
    if (c.spoil) {
        c.spoil(image);
    }
    // The image is moved from here: each edit has to come before this line.
    board.flash().load(std::move(image));
    const runner::Status usable = x86_server::check_flash_image(board.flash());
    EXPECT_EQ(usable.why(), c.problem);
    // The status has to agree with its text: ok exactly when no problem is expected.
    EXPECT_EQ(usable.ok(), std::string(c.problem).empty());
}

// Sets the count the FIT header announces, which includes the header itself. A count of 4
// therefore ends the walk just before the manifest's entry, the fifth.
x86_board::FlashImageOptions FitCount(std::uint32_t count) {
    x86_board::FlashImageOptions o;
    o.fit_count = count;
    return o;
}

// Gives the IBB element another set type. The check looks for type 0, so 1 leaves it with no
// element to use.
x86_board::FlashImageOptions SetType(std::uint8_t type) {
    x86_board::FlashImageOptions o;
    o.ibb_set_type = type;
    return o;
}

// Several cases sit right at a limit. Counts 0 and 17 are the nearest ones outside 1 to 16. A FIT
// pointer of 0xFFFFFFF8 leaves 8 bytes before the flash ends at 4 GiB, too few for a 16-byte
// header. A manifest at 0xFFF00100 may hold 0x100000000 - 0xFFF00100 = 0xFFF00 bytes, and 0xFFF01
// is refused. The digest cases write 0xFFFF into 16-bit fields of the IBB element, far beyond a
// manifest of 0x111 bytes. Case names become test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Images, X86ServerFlashCheckTest,
    ::testing::Values(
        FlashCheckCase{"Good", {}, nullptr, ""},
        FlashCheckCase{
            "Sm3ZeroDigestsTampered", {x86_board::kTpmAlgSm3, true, std::nullopt, 0, true}, nullptr, ""},
        FlashCheckCase{"AllZero",
                       {},
                       [](auto &f) { std::fill(f.begin(), f.end(), 0); },
                       "the FIT pointer 0x00000000 lies outside the flash"},
        FlashCheckCase{"FitPointerPastTheFlash",
                       {},
                       [](auto &f) { Put32(f, layout::kFitPointer, 0xFFFFFFF8); },
                       "the FIT pointer 0xFFFFFFF8 lies outside the flash"},
        FlashCheckCase{"FitSignature",
                       {},
                       [](auto &f) { f[At(layout::kFitBase)] = 'X'; },
                       "no FIT header at 0xFFF00000, where the FIT pointer points"},
        // The checksum bit is no part of the type: still a header, and still read.
        FlashCheckCase{"FitHeaderWithItsChecksumBit", {}, [](auto &f) { f[At(kFitHeaderType)] |= 0x80; }, ""},
        FlashCheckCase{"FitCountZeroWithTheChecksumBit", FitCount(0),
                       [](auto &f) { f[At(kFitHeaderType)] |= 0x80; },
                       "the FIT header at 0xFFF00000 announces 0 entries, not 1 to 16"},
        FlashCheckCase{"FitCountZero", FitCount(0), nullptr,
                       "the FIT header at 0xFFF00000 announces 0 entries, not 1 to 16"},
        FlashCheckCase{"FitCountSeventeen", FitCount(17), nullptr,
                       "the FIT header at 0xFFF00000 announces 17 entries, not 1 to 16"},
        FlashCheckCase{"FitEndsBeforeTheManifest", FitCount(4), nullptr,
                       "the FIT at 0xFFF00000 has no Boot Policy Manifest entry"},
        FlashCheckCase{"ManifestAddressZero",
                       {},
                       [](auto &f) { Put32(f, kBpmEntry, 0); },
                       "the FIT's Boot Policy Manifest entry has address 0"},
        FlashCheckCase{"ManifestOutsideTheFlash",
                       {},
                       [](auto &f) { Put32(f, kBpmEntry, 0x1000); },
                       "the Boot Policy Manifest at 0x00001000 (0x111 bytes) lies outside the flash"},
        // The manifest's last byte on the flash's last byte, and one byte past it.
        FlashCheckCase{"ManifestEndingAtTheFlashsLastByte",
                       {},
                       [](auto &f) { PutSize(f, kBpmEntry, 0x100000000 - layout::kBpmBase); },
                       ""},
        FlashCheckCase{"ManifestEndingOneBytePastTheFlash",
                       {},
                       [](auto &f) { PutSize(f, kBpmEntry, 0x100000000 - layout::kBpmBase + 1); },
                       "the Boot Policy Manifest at 0xFFF00100 (0xFFF01 bytes) lies outside the flash"},
        FlashCheckCase{"ManifestSignature",
                       {},
                       [](auto &f) { f[At(layout::kBpmBase) + 2] = 'X'; },
                       "no Boot Policy Manifest 2.1 or 2.2 header at 0xFFF00100"},
        FlashCheckCase{"NoBootIbbElement", SetType(1), nullptr,
                       "the Boot Policy Manifest has no IBB element of set type 0"},
        FlashCheckCase{"FvBackupDigestPastTheManifest",
                       {},
                       [](auto &f) { Put16(f, kIbb + 62, 0xFFFF); },
                       "the IBB element's FvBackup digest lies beyond the Boot Policy Manifest"},
        FlashCheckCase{"FvMainDigestPastTheManifest",
                       {},
                       [](auto &f) { Put16(f, kIbb + 142, 0xFFFF); },
                       "the IBB element's FvMain digest lies beyond the Boot Policy Manifest"}),
    [](const ::testing::TestParamInfo<FlashCheckCase> &i) { return std::string(i.param.name); });

}  // namespace
