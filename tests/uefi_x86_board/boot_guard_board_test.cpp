// The board's Boot Guard pieces through their bus face: the fused status in MSR 0x13A and ME register
// 0x64, the flash window, and the flash image the builder lays out.
#include <Library/PciLib.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/flash_image.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using x86_board::BootGuardProfile;
using x86_board::Flash;
namespace layout = x86_board::flash_layout;

// The macro packs bus, device, function and register into one address: 22 << 15 | 0x64 = 0xB0064.
constexpr std::uint64_t kMeStatus = PCI_LIB_ADDRESS(0, 22, 0, 0x64);

// Turns a flash address into an offset in the image. The address must not lie below Flash::kBase,
// or the unsigned subtraction wraps to a huge index.
std::size_t At(std::uint64_t address) {
    return static_cast<std::size_t>(address - Flash::kBase);
}

// Reads a little-endian field by starting at its last byte and shifting down to the first: bytes
// 11 22 33 give 0x332211. At most four bytes fit the result, and the caller must keep the field
// inside the vector, as nothing checks it here. Testing i before the decrement lets the unsigned
// counter stop at zero.
std::uint32_t Le(const std::vector<std::uint8_t> &b, std::size_t at, unsigned bytes) {
    std::uint32_t v = 0;
    for (unsigned i = bytes; i-- > 0;) {
        v = (v << 8) | b[at + i];
    }
    return v;
}

TEST(BootGuardBoard, ProfilesFuseTheAcmStatusAndTheMeBit) {
    struct Row {
        BootGuardProfile profile;
        std::uint64_t msr;
        std::uint32_t me;
    };
    for (const Row &row :
         {Row{BootGuardProfile::Legacy, 0x00, 0x0000}, Row{BootGuardProfile::MeasuredOnly, 0x20, 0x1000},
          Row{BootGuardProfile::Verified, 0x60, 0x1000}}) {
        // The profile goes in through the board's constructor, so each row builds its own platform
        // and board.
        uefi_host::Platform platform;
        x86_board::BoardConfig config;
        config.boot_guard = row.profile;
        x86_board::X86Board board(platform, config);
        EXPECT_EQ(platform.msr().read(0x13A, 8), row.msr);
        EXPECT_EQ(platform.pci().read(kMeStatus, 4), row.me);
        // Both are read-only.
        platform.msr().write(0x13A, 8, 0x70);
        platform.pci().write(kMeStatus, 4, 0xFFFFFFFF);
        EXPECT_EQ(platform.msr().read(0x13A, 8), row.msr);
        EXPECT_EQ(platform.pci().read(kMeStatus, 4), row.me);
        // The read, the dropped write and the second read: a write without effect is still logged.
        EXPECT_EQ(board.boot_guard_msr().log().size(), 3u);
        EXPECT_TRUE(board.boot_guard_msr().log()[1].is_write);
    }
}

TEST(BootGuardBoard, FlashReadsLittleEndianAllOnesWhenEmptyAndDropsWrites) {
    uefi_host::Platform platform;
    x86_board::X86Board board(platform);
    hwbus::Bus &mmio = platform.mmio();
    EXPECT_EQ(mmio.read(layout::kFitPointer, 4), 0xFFFFFFFFu);
    // All zero except the last eight bytes, 11 22 up to 88, which land at 0xFFFFFFF8 just below 4
    // GiB.
    std::vector<std::uint8_t> image(Flash::kSize, 0);
    for (unsigned i = 0; i < 8; ++i) {
        image[Flash::kSize - 8 + i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    }
    board.flash().load(image);
    EXPECT_EQ(mmio.read(0xFFFFFFF8, 8), 0x8877665544332211u);
    // Two bytes into the pattern are 33 and 44, read as 0x4433, so an access need not start on an
    // eight-byte boundary.
    EXPECT_EQ(mmio.read(0xFFFFFFFA, 2), 0x4433u);
    EXPECT_EQ(mmio.read(0xFFFFFFFF, 1), 0x88u);
    mmio.write(0xFFFFFFF8, 4, 0);
    EXPECT_EQ(mmio.read(0xFFFFFFF8, 4), 0x44332211u);
    // An image of another size leaves the flash empty.
    board.flash().load(std::vector<std::uint8_t>(100, 0));
    // The wrongly sized image does not leave the earlier one in place; the flash reads as it did
    // before any load.
    EXPECT_EQ(mmio.read(0xFFFFFFF8, 4), 0xFFFFFFFFu);
    // Six bus reads since the board was built. Neither the write nor the loads count, and loading
    // does not restart the counter.
    EXPECT_EQ(board.flash().reads(), 6u);
}

TEST(BootGuardBoard, ImageLaysOutTheFitAndSignsBothVolumesPerAlgorithm) {
    struct Row {
        std::uint16_t alg;
        std::size_t digest;
    };
    // The digest length moves every field behind it, so each algorithm checks the offsets again
    // with its own size.
    for (const Row &row : {Row{x86_board::kTpmAlgSha1, 20}, Row{x86_board::kTpmAlgSha256, 32},
                           Row{x86_board::kTpmAlgSha384, 48}, Row{x86_board::kTpmAlgSha512, 64},
                           Row{x86_board::kTpmAlgSm3, 32}}) {
        x86_board::FlashImageOptions options;
        options.hash_alg = row.alg;
        const auto image = x86_board::BuildFlashImage(options);
        // Must stop the test on failure, since the checks below index the image without bounds
        // checks.
        ASSERT_EQ(image.size(), Flash::kSize);
        EXPECT_EQ(Le(image, At(layout::kFitPointer), 4), layout::kFitBase);
        const std::size_t fit = At(layout::kFitBase);
        EXPECT_EQ(std::memcmp(&image[fit], "_FIT_   ", 8), 0);
        // FIT entries are 16 bytes. The first is the header, with its signature in bytes 0 to 7
        // and a three-byte count at 8. The count includes the header, so entry 4 is the last of
        // the five.
        EXPECT_EQ(Le(image, fit + 8, 3), 5u);
        // Byte 14 of an entry is its type, and its first bytes hold the address it points to, here
        // the boot policy manifest.
        EXPECT_EQ(image[fit + 4 * 16 + 14], 0x0C);
        EXPECT_EQ(Le(image, fit + 4 * 16, 4), layout::kBpmBase);
        // The IBB element follows the 20-byte header; PostIbbHash at 60, the digest list, ObbHash.
        const std::size_t ibb = At(layout::kBpmBase) + 20;
        EXPECT_EQ(std::memcmp(&image[ibb], "__IBBS__", 8), 0);
        EXPECT_EQ(image[ibb + layout::kIbbSetType], 0);
        // A hash is stored as a two-byte algorithm, a two-byte size and then the digest, hence
        // offsets 60, 62 and 64.
        EXPECT_EQ(Le(image, ibb + 60, 2), row.alg);
        ASSERT_EQ(Le(image, ibb + 62, 2), row.digest);
        // The expected digest is computed from the volume's bytes in this same image, so the check
        // holds whatever the builder fills it with.
        const auto backup =
            x86_board::TpmDigest(row.alg, &image[At(layout::kFvBackupBase)], layout::kFvBackupSize);
        EXPECT_EQ(std::vector<std::uint8_t>(&image[ibb + 64], &image[ibb + 64 + row.digest]), backup);
        // Four more bytes lie between the end of the digest and the list: with SHA-256 the list
        // starts at 68 + 32 = 100. Its first two bytes give its full length, themselves included,
        // so adding that reaches ObbHash.
        const std::size_t list = ibb + 68 + row.digest;
        const std::size_t obb = list + Le(image, list, 2);
        EXPECT_EQ(Le(image, obb, 2), row.alg);
        ASSERT_EQ(Le(image, obb + 2, 2), row.digest);
        const auto main = x86_board::TpmDigest(row.alg, &image[At(layout::kFvMainBase)], layout::kFvMainSize);
        EXPECT_EQ(std::vector<std::uint8_t>(&image[obb + 4], &image[obb + 4 + row.digest]), main);
    }
}

TEST(BootGuardBoard, FacesChangeOnlyWhatTheyName) {
    const auto plain = x86_board::BuildFlashImage();
    x86_board::FlashImageOptions tamper;
    tamper.tamper_fvmain = true;
    const auto tampered = x86_board::BuildFlashImage(tamper);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        differ += plain[i] != tampered[i] ? 1 : 0;
    }
    // A single differing byte also shows that the stored digests were not recomputed, so the main
    // volume no longer matches its ObbHash.
    EXPECT_EQ(differ, 1u);
    EXPECT_NE(plain[At(layout::kFvMainBase) + 0x1000], tampered[At(layout::kFvMainBase) + 0x1000]);

    x86_board::FlashImageOptions faces;
    // These three options are set together because they touch separate fields, each checked on its
    // own below.
    faces.zero_digests = true;
    faces.fit_count = 17;
    faces.ibb_set_type = 1;
    const auto other = x86_board::BuildFlashImage(faces);
    const std::size_t ibb = At(layout::kBpmBase) + 20;
    EXPECT_EQ(Le(other, At(layout::kFitBase) + 8, 3), 17u);
    EXPECT_EQ(other[ibb + layout::kIbbSetType], 1);
    // Offsets 64 to 96 cover a 32-byte digest.
    EXPECT_EQ(std::vector<std::uint8_t>(&other[ibb + 64], &other[ibb + 96]),
              std::vector<std::uint8_t>(32, 0));

    x86_board::FlashImageOptions none;
    none.hash_alg = x86_board::kTpmAlgNull;
    const auto unsigned_image = x86_board::BuildFlashImage(none);
    // With no algorithm the hash header stays in place, holding the null identifier and a size of
    // 0.
    EXPECT_EQ(Le(unsigned_image, ibb + 60, 2), 0x0010u);
    EXPECT_EQ(Le(unsigned_image, ibb + 62, 2), 0u);
}

TEST(BootGuardBoard, AlgorithmNames) {
    std::uint16_t alg = 0;
    for (const auto &[text, id] : std::vector<std::pair<std::string, std::uint16_t>>{
             {"sha1", 4}, {"sha256", 0xB}, {"sha384", 0xC}, {"sha512", 0xD}, {"sm3", 0x12}, {"none", 0x10}}) {
        EXPECT_TRUE(x86_board::HashAlgByName(text, alg)) << text;
        // The variable is shared by all rows, so a call that returned true without storing its id
        // would leave the previous row's value and fail here.
        EXPECT_EQ(alg, id) << text;
    }
    // Numbers are the flash tool's to read (tests/roads/runner_usage_test.cpp).
    for (const char *bad : {"", "md5", "SHA1", "0x99", "11"}) {
        // Names match in lower case only, and "11" is refused although it is the decimal form of
        // the SHA-256 id 0xB.
        EXPECT_FALSE(x86_board::HashAlgByName(bad, alg)) << bad;
    }
}

}  // namespace
