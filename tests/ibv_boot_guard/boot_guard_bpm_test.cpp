// The FIT walk over the flash model and the bounded walk over a BPM copy, built into the test.
#include "BootGuardReportPei.h"
#include "boot_guard_machine.h"

#include <cstring>

namespace {

using boot_guard_test::BpmOf;
using boot_guard_test::FlashOffset;
namespace layout = x86_board::flash_layout;

// The signed manifest of the default image: header (20 bytes), IBB element (189), PMDA, PMSG.
class BpmTest : public testing::Test {
  protected:
    std::vector<std::uint8_t> bpm = BpmOf(x86_board::BuildFlashImage());
    static constexpr std::size_t kIbb = 20;

    void Put16(std::size_t at, std::uint16_t v) {
        bpm[at] = static_cast<std::uint8_t>(v);
        bpm[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // An exact-size heap copy, so a read past the end is caught by the sanitizers.
    std::vector<std::uint8_t> Cut(std::size_t size) const {
        return {bpm.begin(), bpm.begin() + static_cast<long>(size)};
    }
};

TEST_F(BpmTest, FindsElementsByIdAndInstance) {
    ASSERT_EQ(bpm.size(), 0x111u);
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), BPM_IBB_ELEMENT_ID, 0), 20);
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), SIGNATURE_64('_', '_', 'P', 'M', 'S', 'G', '_', '_'), 0),
              225);
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), BPM_IBB_ELEMENT_ID, 1), -1);
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), BPM_TXT_ELEMENT_ID, 0), -1);
    // Only the IBB and TXT elements are numbered, and only below 255.
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), SIGNATURE_64('_', '_', 'P', 'M', 'S', 'G', '_', '_'), 1),
              -1);
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), BPM_IBB_ELEMENT_ID, 255), -1);
}

TEST_F(BpmTest, HeaderAndSizeFieldsEndTheSearch) {
    constexpr UINT64 kPmsg = SIGNATURE_64('_', '_', 'P', 'M', 'S', 'G', '_', '_');
    struct Row {
        const char *what;
        std::size_t at;
        std::uint16_t value;  // 16 bits at a size field, else the byte
        UINT64 searched;
    };
    const Row rows[] = {{"version 0x20", 8, 0x20, BPM_IBB_ELEMENT_ID},
                        {"signature", 2, 'X', BPM_IBB_ELEMENT_ID},
                        {"header size 0", 10, 0, BPM_IBB_ELEMENT_ID},
                        {"header size past the end", 10, 0xFFFF, BPM_IBB_ELEMENT_ID},
                        {"IBB size 0 hides what follows", kIbb + 10, 0, kPmsg},
                        {"IBB size that steps into the middle of PMSG", kIbb + 10, 189 + 16 + 1, kPmsg}};
    for (const Row &row : rows) {
        std::vector<std::uint8_t> saved = bpm;
        if (row.at == 10 || row.at == kIbb + 10) {
            Put16(row.at, row.value);
        } else {
            bpm[row.at] = static_cast<std::uint8_t>(row.value);
        }
        EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), row.searched, 0), -1) << row.what;
        bpm = saved;
    }
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), kPmsg, 0), 225);
    bpm[8] = 0x22;  // 2.2 is read the same way
    EXPECT_EQ(BpmFindElement(bpm.data(), bpm.size(), BPM_IBB_ELEMENT_ID, 0), 20);
}

TEST_F(BpmTest, BootIbbIsTheFirstOfFourInstancesWithSetType0) {
    // Four IBB elements in a row; set types 1, 1, 0, 0.
    std::vector<std::uint8_t> ibb(bpm.begin() + kIbb, bpm.begin() + kIbb + 189);
    std::vector<std::uint8_t> four(bpm.begin(), bpm.begin() + kIbb);
    for (std::uint8_t type : {1, 1, 0, 0}) {
        ibb[IBB_OFFSET_SET_TYPE] = type;
        four.insert(four.end(), ibb.begin(), ibb.end());
    }
    UINTN offset = 0;
    EXPECT_EQ(BpmFindBootIbbInstance(four.data(), four.size(), &offset), 2);
    EXPECT_EQ(offset, kIbb + 2 * 189);
    // Instance 4 is never tried.
    for (std::size_t i = 0; i < 4; ++i) {
        four[kIbb + i * 189 + IBB_OFFSET_SET_TYPE] = 1;
    }
    four.insert(four.end(), ibb.begin(), ibb.end());
    EXPECT_EQ(BpmFindBootIbbInstance(four.data(), four.size(), &offset), -1);
}

TEST_F(BpmTest, HashesAreReadWhereTheManifestPutsThem) {
    BPM_HASH post{}, obb{};
    ASSERT_EQ(BpmGetIbbHash(bpm.data(), bpm.size(), kIbb, TRUE, &post), EFI_SUCCESS);
    ASSERT_EQ(BpmGetIbbHash(bpm.data(), bpm.size(), kIbb, FALSE, &obb), EFI_SUCCESS);
    const auto image = x86_board::BuildFlashImage();
    const auto backup = x86_board::TpmDigest(
        x86_board::kTpmAlgSha256, &image[FlashOffset(layout::kFvBackupBase)], layout::kFvBackupSize);
    const auto main = x86_board::TpmDigest(x86_board::kTpmAlgSha256, &image[FlashOffset(layout::kFvMainBase)],
                                           layout::kFvMainSize);
    EXPECT_EQ(post.HashAlg, TPM_ALG_SHA256);
    EXPECT_EQ(std::vector<std::uint8_t>(post.Digest, post.Digest + post.Size), backup);
    EXPECT_EQ(post.Digest, bpm.data() + kIbb + 64);
    EXPECT_EQ(obb.HashAlg, TPM_ALG_SHA256);
    EXPECT_EQ(std::vector<std::uint8_t>(obb.Digest, obb.Digest + obb.Size), main);
    EXPECT_EQ(obb.Digest, bpm.data() + kIbb + 68 + 32 + 40 + 4);
}

TEST_F(BpmTest, AHashBeyondTheCopyIsAViolation) {
    // Cut inside the ObbHash digest, inside its header, inside the digest list size, and inside the
    // PostIbbHash.
    for (std::size_t size : {kIbb + 170u, kIbb + 142u, kIbb + 101u, kIbb + 70u}) {
        std::vector<std::uint8_t> cut = Cut(size);
        BPM_HASH hash{};
        EXPECT_EQ(BpmGetIbbHash(cut.data(), cut.size(), kIbb, FALSE, &hash), EFI_SECURITY_VIOLATION) << size;
    }
    std::vector<std::uint8_t> cut = Cut(kIbb + 100);
    BPM_HASH hash{};
    EXPECT_EQ(BpmGetIbbHash(cut.data(), cut.size(), kIbb, TRUE, &hash), EFI_SUCCESS);
    // A digest list size that jumps past the end.
    Put16(kIbb + 68 + 32, 0xFFF0);
    EXPECT_EQ(BpmGetIbbHash(bpm.data(), bpm.size(), kIbb, FALSE, &hash), EFI_SECURITY_VIOLATION);
    // A digest size beyond the end.
    Put16(kIbb + 62, 0x4000);
    EXPECT_EQ(BpmGetIbbHash(bpm.data(), bpm.size(), kIbb, TRUE, &hash), EFI_SECURITY_VIOLATION);
}

class FitTest : public ibv_test::MachineTest {
  protected:
    FitTest() {
        image = x86_board::BuildFlashImage();
        Enter(uefi_host::Phase::Pei);
    }
    EFI_STATUS Walk() {
        board.flash().load(image);
        return FindBpmThroughFit(&address, &size);
    }
    std::uint8_t &Fit(std::size_t entry, std::size_t byte) {
        return image[FlashOffset(layout::kFitBase) + entry * 16 + byte];
    }
    std::vector<std::uint8_t> image;
    UINT32 address = 0;
    UINT32 size = 0;
};

TEST_F(FitTest, FindsTheFirstBpmEntryAfterTheHeader) {
    EXPECT_EQ(Walk(), EFI_SUCCESS);
    EXPECT_EQ(address, layout::kBpmBase);
    EXPECT_EQ(size, 0x111u);
    // The checksum-valid bit does not change the type.
    Fit(4, 14) = 0x8C;
    EXPECT_EQ(Walk(), EFI_SUCCESS);
}

TEST_F(FitTest, UnusableTablesAndEntries) {
    struct Row {
        const char *what;
        std::size_t entry, byte;
        std::uint8_t value;
        EFI_STATUS status;
    };
    const Row rows[] = {
        {"signature", 0, 0, '-', EFI_BAD_BUFFER_SIZE},
        {"header type", 0, 14, 0x01, EFI_BAD_BUFFER_SIZE},
        {"count 0", 0, 8, 0, EFI_BAD_BUFFER_SIZE},
        {"count 17", 0, 8, 17, EFI_BAD_BUFFER_SIZE},
        {"count 4: BPM not visited", 0, 8, 4, EFI_NOT_FOUND},
        {"no BPM type", 4, 14, 0x0B, EFI_NOT_FOUND},
    };
    for (const Row &row : rows) {
        std::vector<std::uint8_t> saved = image;
        Fit(row.entry, row.byte) = row.value;
        EXPECT_EQ(Walk(), row.status) << row.what;
        image = saved;
    }
    // A BPM entry with a zero address (its high half does not count).
    std::memset(&Fit(4, 0), 0, 4);
    Fit(4, 4) = 1;
    EXPECT_EQ(Walk(), EFI_ABORTED);
    // No flash at all: the pointer reads all ones.
    board.flash().load({});
    EXPECT_EQ(FindBpmThroughFit(&address, &size), EFI_BAD_BUFFER_SIZE);
}

}  // namespace
