// The DXE core's firmware volumes: image layout and the firmware volume 2 protocol over it.
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <gtest/gtest.h>
#include <uefi_host/firmware_volume.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds small firmware volumes in memory, damages or rearranges single bytes, and checks what the
// volume code makes of them. One group installs an image and reads files and sections through the
// firmware volume 2 protocol; the other hands the image to the whole-volume check and compares its
// message. Many offsets are literal and follow from the layout of the built images, so a change to
// a test image moves them. Header edits need their checksum redone when another field's message is
// expected, which is what ResumHeader and ResumFile are for.
const EFI_GUID kFileA = {0x7E374E25, 0x8E01, 0x4FEE, {0x87, 0xF2, 0x39, 0x0C, 0x23, 0xC6, 0x06, 0xCD}};
// The second name. A copy with its first field cleared serves as a name that no file has.
const EFI_GUID kFileB = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// Sets the volume header's checksum again after a change to the header (of 72 bytes unless told).
void ResumHeader(Bytes &image, std::size_t length = 72) {
    // The old checksum is cleared before summing, or it would count towards the new one.
    image[50] = image[51] = 0;
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < length; i += 2) {
        sum = static_cast<std::uint16_t>(sum + (image[i] | image[i + 1] << 8));
    }
    // The checksum is the 16-bit negative of the sum, low byte first. A sum of 0x1234 gives
    // 0xEDCC, stored as CC ED, and the header's words then add up to 0.
    image[50] = static_cast<std::uint8_t>(0 - sum);
    image[51] = static_cast<std::uint8_t>((0 - sum) >> 8);
}

class FirmwareVolumeTest : public ::testing::Test {
  public:
    // A section is a 4-byte header and its data, and starts on a multiple of 4. File A's sections
    // take 7, 5 and 9 bytes from 96, 104 and 112, so the file ends at 121 and is 49 bytes (0x31)
    // long. File B starts at the next multiple of 8, 128, and its 24 + 4 + 1 bytes end at 157. It
    // is public and static so that the check's fixture can use it too.
    static Bytes Image() {
        uefi_host::FvFile a{kFileA,
                            EFI_FV_FILETYPE_FREEFORM,
                            {{EFI_SECTION_RAW, {1, 2, 3}}, {0x10, {9}}, {EFI_SECTION_RAW, {4, 5, 6, 7, 8}}}};
        uefi_host::FvFile b{kFileB, EFI_FV_FILETYPE_RAW, {{EFI_SECTION_RAW, {0xAA}}}};
        return uefi_host::build_firmware_volume({a, b});
    }

  protected:
    void SetUp() override { platform.enter_phase(uefi_host::Phase::Dxe); }

    EFI_FIRMWARE_VOLUME2_PROTOCOL *Install(const Bytes &image) {
        // Each call makes a handle of its own, and the protocol is taken from that handle. Volumes
        // installed earlier in the same test therefore cannot answer in its place, even with files
        // of the same name.
        EFI_HANDLE h = uefi_host::install_firmware_volume(image);
        EXPECT_NE(h, nullptr);
        void *fv = nullptr;
        EXPECT_EQ(gBS->HandleProtocol(h, &gEfiFirmwareVolume2ProtocolGuid, &fv), EFI_SUCCESS);
        return static_cast<EFI_FIRMWARE_VOLUME2_PROTOCOL *>(fv);
    }

    EFI_STATUS Section(EFI_FIRMWARE_VOLUME2_PROTOCOL *fv, const EFI_GUID &file, UINTN instance, Bytes *out) {
        // A null buffer asks the volume to allocate one. The bytes are copied to the caller's
        // vector and the pool is freed here, so callers own nothing; on an error the vector keeps
        // what it had.
        VOID *buffer = nullptr;
        UINTN size = 0;
        UINT32 auth = 0;
        EFI_STATUS s = fv->ReadSection(fv, &file, EFI_SECTION_RAW, instance, &buffer, &size, &auth);
        if (!EFI_ERROR(s)) {
            out->assign(static_cast<std::uint8_t *>(buffer), static_cast<std::uint8_t *>(buffer) + size);
            FreePool(buffer);
        }
        return s;
    }

    uefi_host::Platform platform;
};

TEST_F(FirmwareVolumeTest, LayoutHasValidHeaderAndChecksums) {
    Bytes image = Image();
    ASSERT_EQ(image.size() % 0x1000, 0u);
    EFI_FIRMWARE_VOLUME_HEADER h;
    // The structure has room for one block map entry and is 64 bytes long. The header's 72 include
    // the entry that ends the map.
    std::memcpy(&h, image.data(), sizeof(h));
    EXPECT_EQ(h.Signature, EFI_FVH_SIGNATURE);
    EXPECT_EQ(h.FvLength, image.size());
    EXPECT_EQ(h.HeaderLength, 72);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < h.HeaderLength; i += 2) {
        sum = static_cast<std::uint16_t>(sum + (image[i] | image[i + 1] << 8));
    }
    // The stored checksum is part of the sum, so an intact header adds up to 0.
    EXPECT_EQ(sum, 0);
    std::uint8_t file_sum = 0;
    for (std::size_t i = 72; i < 72 + 24; ++i) {
        // Offsets 17 and 23 of a file header are the data checksum and the state. They are left
        // out of the header sum because they are written after it or change during the file's
        // life.
        if (i != 72 + 17 && i != 72 + 23) {
            file_sum = static_cast<std::uint8_t>(file_sum + image[i]);
        }
    }
    EXPECT_EQ(file_sum, 0);
}

TEST_F(FirmwareVolumeTest, ReadFileAndSectionsByInstance) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = Install(Image());
    UINTN size = 0;
    EFI_FV_FILETYPE type = 0;
    EFI_FV_FILE_ATTRIBUTES attributes = 0;
    UINT32 auth = 0;
    // With a null buffer argument the call reports the size, type and attributes without handing
    // out data.
    ASSERT_EQ(fv->ReadFile(fv, &kFileB, nullptr, &size, &type, &attributes, &auth), EFI_SUCCESS);
    EXPECT_EQ(size, 5u);  // one section header and one byte
    EXPECT_EQ(type, EFI_FV_FILETYPE_RAW);
    Bytes s;
    ASSERT_EQ(Section(fv, kFileA, 0, &s), EFI_SUCCESS);
    EXPECT_EQ(s, (Bytes{1, 2, 3}));
    ASSERT_EQ(Section(fv, kFileA, 1, &s), EFI_SUCCESS);  // the other-typed section is not counted
    EXPECT_EQ(s, (Bytes{4, 5, 6, 7, 8}));
    // File A has three sections but only two of the raw type, so instance 2 does not exist.
    EXPECT_EQ(Section(fv, kFileA, 2, &s), EFI_NOT_FOUND);
    ASSERT_EQ(Section(fv, kFileB, 0, &s), EFI_SUCCESS);
    EXPECT_EQ(s, (Bytes{0xAA}));
    EFI_GUID missing = kFileB;
    missing.Data1 = 0;
    EXPECT_EQ(fv->ReadFile(fv, &missing, nullptr, &size, &type, &attributes, &auth), EFI_NOT_FOUND);
    EXPECT_EQ(Section(fv, missing, 0, &s), EFI_NOT_FOUND);
}

// Both reads hand their data out alike: into a new pool when no buffer is given, else into the
// caller's buffer, cut to its size with a warning.
TEST_F(FirmwareVolumeTest, HandsDataOutInAPoolOrCutToTheCallersBuffer) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = Install(Image());
    // The whole file means its sections with their headers, without the 24-byte file header: for
    // file B that is 05 00 00, the type and the one data byte.
    const struct {
        const char *name;
        bool section;  // else the whole file
        const EFI_GUID *file;
        UINTN instance;
        UINTN caller_buffer;  // 0: the volume allocates
        EFI_STATUS want_status;
        Bytes want;
    } rows[] = {
        {"file into a pool", false, &kFileB, 0, 0, EFI_SUCCESS, {0x05, 0x00, 0x00, EFI_SECTION_RAW, 0xAA}},
        {"file cut to the buffer", false, &kFileB, 0, 3, EFI_WARN_BUFFER_TOO_SMALL, {0x05, 0x00, 0x00}},
        {"section into a larger buffer", true, &kFileA, 1, 8, EFI_SUCCESS, {4, 5, 6, 7, 8}},
        {"section cut to the buffer", true, &kFileA, 1, 2, EFI_WARN_BUFFER_TOO_SMALL, {4, 5}},
    };
    for (const auto &row : rows) {
        // Holds the largest caller buffer in the rows, 8 bytes; a row that asks for more needs
        // this array to grow with it.
        std::uint8_t mine[8] = {};
        VOID *buffer = row.caller_buffer != 0 ? mine : nullptr;
        UINTN size = row.caller_buffer;
        EFI_FV_FILETYPE type = 0;
        EFI_FV_FILE_ATTRIBUTES attributes = 0;
        UINT32 auth = 0;
        EFI_STATUS status =
            row.section ? fv->ReadSection(fv, row.file, EFI_SECTION_RAW, row.instance, &buffer, &size, &auth)
                        : fv->ReadFile(fv, row.file, &buffer, &size, &type, &attributes, &auth);
        EXPECT_EQ(status, row.want_status) << row.name;
        // A caller's buffer must be used in place; a different pointer would mean that the volume
        // allocated although it was given one.
        EXPECT_EQ(buffer == mine, row.caller_buffer != 0) << row.name;
        // The size that comes back is the number of bytes handed out: 5 for the section read into
        // 8 bytes, and 3, not 5, for the file cut to 3.
        EXPECT_EQ(Bytes(static_cast<std::uint8_t *>(buffer), static_cast<std::uint8_t *>(buffer) + size),
                  row.want)
            << row.name;
        // Only a buffer from the pool may be freed; the other one is the array on the stack.
        if (buffer != mine) {
            FreePool(buffer);
        }
    }
}

TEST_F(FirmwareVolumeTest, DamagedImagesHoldNoFiles) {
    struct Case {
        const char *name;
        std::size_t offset;
        std::uint8_t value;
    };
    // Each row changes one byte. The file's top size byte turns 0x31 into 0xFF0031, and the
    // section's middle size byte turns 7 into 0xFF07, both far beyond what holds them.
    const Case cases[] = {
        {"signature", 40, 0},
        {"file state not valid", 72 + 23, 0},
        {"file size past the volume", 72 + 22, 0xFF},
        {"section size past the file", 72 + 24 + 1, 0xFF},
    };
    for (const Case &c : cases) {
        Bytes image = Image();
        image[c.offset] = c.value;
        // Installing a damaged image still gives a handle and a protocol; the damage shows only
        // when a read finds nothing.
        EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = Install(image);
        Bytes s;
        EXPECT_EQ(Section(fv, kFileA, 0, &s), EFI_NOT_FOUND) << c.name;
    }
    Bytes truncated = Image();
    // 60 bytes are less than the 72 of the header, so no file can be looked for at all.
    truncated.resize(60);
    Bytes s;
    EXPECT_EQ(Section(Install(truncated), kFileA, 0, &s), EFI_NOT_FOUND);
}

// A file is read by its state, the highest of its state bits set: a deleted file, or one whose
// header was found invalid, is skipped; one marked for an update yields to a valid copy of its name
// (the update written whole); two copies of one state leave none to read. Two files of one name:
// file 0 at 72 (a raw section 1), file 1 at 104 (a raw section 2).
TEST_F(FirmwareVolumeTest, FileIsReadByTheHighestStateBitSet) {
    const struct {
        const char *name;
        // The state bits, from the lowest: 0x01 header being built, 0x02 header valid, 0x04 data
        // valid, 0x08 marked for update, 0x10 deleted, 0x20 header invalid. So 0x07 is a valid
        // file, and 0x17 is a deleted one although 0x08 is not set.
        std::uint8_t first_state;  // as written, erase polarity 0
        std::uint8_t second_state;
        Bytes want;  // empty: neither is read
    } rows[] = {
        {"data valid, then deleted", 0x07, 0x1F, {1}},
        {"marked for update, then deleted", 0x0F, 0x1F, {1}},
        {"marked for update, then its valid copy", 0x0F, 0x07, {2}},
        {"valid, then a copy marked for update", 0x07, 0x0F, {1}},
        {"deleted", 0x1F, 0x07, {2}},
        {"header invalid", 0x3F, 0x07, {2}},
        {"header invalid, not deleted", 0x27, 0x07, {2}},
        {"deleted without the bits below it", 0x17, 0x07, {2}},
        {"two valid", 0x07, 0x07, {}},
        {"two marked for update", 0x0F, 0x0F, {}},
        {"both deleted", 0x1F, 0x1F, {}},
    };
    // Each file is 24 + 4 + 1 = 29 bytes, so the first ends at 101 and the second starts at 104.
    // The single data byte tells which of the two was read.
    const Bytes image =
        uefi_host::build_firmware_volume({{kFileA, EFI_FV_FILETYPE_FREEFORM, {{EFI_SECTION_RAW, {1}}}},
                                          {kFileA, EFI_FV_FILETYPE_FREEFORM, {{EFI_SECTION_RAW, {2}}}}});
    for (const auto &row : rows) {
        for (const bool erased_is_one : {false, true}) {
            Bytes damaged = image;
            // The state is not covered by the file header's checksum, so it can be set without
            // summing the header again.
            damaged[72 + 23] = row.first_state;
            damaged[104 + 23] = row.second_state;
            // Where erased bytes are ones, a bit counts as set when it is 0: the valid state 0x07
            // is stored as 0xF8. Each row must give the same answer in both forms.
            if (erased_is_one) {
                damaged[45] |= 0x08;  // EFI_FVB2_ERASE_POLARITY, bit 11 of the attributes at 44
                damaged[72 + 23] = static_cast<std::uint8_t>(~damaged[72 + 23]);
                damaged[104 + 23] = static_cast<std::uint8_t>(~damaged[104 + 23]);
            }
            // A new vector for each round: a failed read leaves it empty, which is what a row
            // without wanted bytes compares with.
            Bytes s;
            EXPECT_EQ(Section(Install(damaged), kFileA, 0, &s),
                      row.want.empty() ? EFI_NOT_FOUND : EFI_SUCCESS)
                << row.name << " erased to ones " << erased_is_one;
            EXPECT_EQ(s, row.want) << row.name << " erased to ones " << erased_is_one;
        }
    }
}

// The check and the reads walk a volume alike: a header of 78 bytes puts the first file at 80,
// for both.
TEST_F(FirmwareVolumeTest, HeaderLengthNotAMultipleOfEightIsWalkedAlikeByTheCheckAndTheReads) {
    Bytes image = Image();
    // The new bytes stand between the header's old end and the files. Bytes 72 to 77 now count as
    // header, and 78 and 79 are the gap up to the next multiple of 8.
    image.insert(image.begin() + 72, 8, 0);  // the files moved from 72 to 80
    // Dropping as many bytes as were inserted keeps the image at the length its header states;
    // otherwise the check would stop at the size.
    image.resize(image.size() - 8);          // out of the free space at the end
    image[48] = 78;
    // The sum must cover the new length of 78. The added bytes are zeros, but the length field
    // itself has changed.
    ResumHeader(image, 78);
    ASSERT_EQ(uefi_host::check_firmware_volume(image.data(), image.size()), "");
    EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = Install(image);
    Bytes s;
    ASSERT_EQ(Section(fv, kFileA, 1, &s), EFI_SUCCESS);
    EXPECT_EQ(s, (Bytes{4, 5, 6, 7, 8}));
    ASSERT_EQ(Section(fv, kFileB, 0, &s), EFI_SUCCESS);
    EXPECT_EQ(s, (Bytes{0xAA}));
    uefi_host::FvFileView file{};
    ASSERT_EQ(uefi_host::find_firmware_file(image, kFileB, &file), "");
    EXPECT_EQ(file.index, 1u);
}

// Why the volume protocol reads no file of a name, as a line names it.
TEST_F(FirmwareVolumeTest, FindingAFileNamesWhyNoneIsRead) {
    // File B comes first and has no sections, so it is just its 24-byte header from 72 to 96. The
    // two copies of the wanted name are then files 1 and 2, which keeps their numbers apart from a
    // default of 0.
    const auto with_states = [](std::uint8_t first, std::uint8_t second) {
        Bytes image =
            uefi_host::build_firmware_volume({{kFileB, EFI_FV_FILETYPE_RAW, {}},
                                              {kFileA, EFI_FV_FILETYPE_FREEFORM, {{EFI_SECTION_RAW, {1}}}},
                                              {kFileA, EFI_FV_FILETYPE_FREEFORM, {{EFI_SECTION_RAW, {2}}}}});
        image[96 + 23] = first;  // file 1 at 96, file 2 at 128
        image[128 + 23] = second;
        return image;
    };
    // The wanted text starts with a space or a colon because it is meant to follow a volume's
    // name. An empty text means that the file was found.
    const struct {
        const char *name;
        Bytes image;
        const char *problem;
    } rows[] = {
        {"none of the name", uefi_host::build_firmware_volume({{kFileB, EFI_FV_FILETYPE_RAW, {}}}),
         " holds no file named 7E374E25-8E01-4FEE-87F2-390C23C606CD"},
        {"no file at all", uefi_host::build_firmware_volume({}),
         " holds no file named 7E374E25-8E01-4FEE-87F2-390C23C606CD"},
        {"only deleted copies", with_states(0x1F, 0x1F),
         ": file 2: the file named 7E374E25-8E01-4FEE-87F2-390C23C606CD is deleted"},
        {"two valid copies", with_states(0x07, 0x07),
         ": files 1 and 2: two files named 7E374E25-8E01-4FEE-87F2-390C23C606CD, so neither is read"},
        {"the valid one of two", with_states(0x0F, 0x07), ""},
    };
    for (const auto &row : rows) {
        uefi_host::FvFileView file{};
        EXPECT_EQ(uefi_host::find_firmware_file(row.image, kFileA, &file), row.problem) << row.name;
    }
    uefi_host::FvFileView file{};
    // The state 0x0F of file 1 yields to the valid file 2, so the index must be 2 and the section
    // list that of the chosen copy.
    ASSERT_EQ(uefi_host::find_firmware_file(with_states(0x0F, 0x07), kFileA, &file), "");
    EXPECT_EQ(file.index, 2u);
    EXPECT_EQ(file.section_types, (Bytes{EFI_SECTION_RAW}));
}

// An uninstalled volume is gone from its handle; the others still read.
TEST_F(FirmwareVolumeTest, UninstalledVolumeLeavesTheOthers) {
    EFI_HANDLE first = uefi_host::install_firmware_volume(Image());
    // Both volumes hold the same files, so only their handles tell them apart; removing one by
    // name or content would take the wrong one or both.
    EFI_FIRMWARE_VOLUME2_PROTOCOL *other = Install(Image());
    uefi_host::uninstall_firmware_volume(first);
    void *fv = nullptr;
    // Any failure will do here: the status for a handle that has lost its protocol is left open.
    EXPECT_NE(gBS->HandleProtocol(first, &gEfiFirmwareVolume2ProtocolGuid, &fv), EFI_SUCCESS);
    Bytes s;
    ASSERT_EQ(Section(other, kFileB, 0, &s), EFI_SUCCESS);
    EXPECT_EQ(s, (Bytes{0xAA}));
}

// The whole check before a volume is published: each damage named with what and where, in the
// text that follows the volume's name in a failure line. Image(): the header (72 bytes), file 0 at
// 72 (freeform: sections at 96, 104 and 112), file 1 at 128 (raw), then erased space to 4096.
struct VolumeDamage {
    const char *name;
    // Changes an intact image in place. It may also shorten the image, since it gets the vector
    // itself.
    std::function<void(Bytes &)> damage;
    // The exact text expected, with file and section numbers and values. Empty means that the
    // change leaves a volume the check accepts.
    const char *problem;
};

// Sets the header checksum of the file at `at` again after a change to its header.
void ResumFile(Bytes &image, std::size_t at) {
    // The header checksum is byte 16 of the file header and is cleared before the sum, as in
    // ResumHeader.
    image[at + 16] = 0;
    std::uint8_t sum = 0;
    for (std::size_t i = at; i < at + 24; ++i) {
        // The data checksum and the state stay out of the sum, so changing either of them alone
        // needs no call to this function.
        if (i != at + 17 && i != at + 23) {
            sum = static_cast<std::uint8_t>(sum + image[i]);
        }
    }
    image[at + 16] = static_cast<std::uint8_t>(0 - sum);
}

// The volume as one whose erased bytes are ones: the header's attribute set, each file's state
// bits inverted, the free space after file 1 erased to 0xFF.
void EraseToOnes(Bytes &image) {
    image[45] |= 0x08;  // EFI_FVB2_ERASE_POLARITY, bit 11 of the attributes at 44
    // The attributes are part of the volume header, so its checksum is redone. The files' states
    // are not part of their header sums and need nothing of the kind.
    ResumHeader(image);
    // A state of 0x07 becomes 0xF8, which means the same once erased bits are ones.
    image[72 + 23] = static_cast<std::uint8_t>(~image[72 + 23]);
    image[128 + 23] = static_cast<std::uint8_t>(~image[128 + 23]);
    // File 1 ends at 157. Zeros left after it would no longer count as erased space and would be
    // read as the start of another file.
    std::fill(image.begin() + 157, image.end(), 0xFF);
}

// File 1 given file 0's name, its header checksum set again.
void FileOneNamedAsFileZero(Bytes &image) {
    // A file's name is the first 16 bytes of its header: 72 to 87 for file 0, and from 128 for
    // file 1.
    std::copy(image.begin() + 72, image.begin() + 88, image.begin() + 128);
    ResumFile(image, 128);
}

// File 0's data (from 96 to 121) summed.
std::uint8_t FileZeroDataSum(const Bytes &image) {
    // The sum runs over the section headers, their data and the padding between them. For Image()
    // the three sections add up to 38 + 30 + 64 = 132, or 0x84.
    std::uint8_t sum = 0;
    for (std::size_t i = 96; i < 121; ++i) {
        sum = static_cast<std::uint8_t>(sum + image[i]);
    }
    return sum;
}

class FirmwareVolumeCheckTest : public ::testing::TestWithParam<VolumeDamage> {};

TEST_P(FirmwareVolumeCheckTest, NamesWhatAndWhere) {
    Bytes image = FirmwareVolumeTest::Image();
    // The intact image must pass first, so that a message after the damage can only come from the
    // damage.
    ASSERT_EQ(uefi_host::check_firmware_volume(image.data(), image.size()), "");
    GetParam().damage(image);
    EXPECT_EQ(uefi_host::check_firmware_volume(image.data(), image.size()), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FirmwareVolumeCheckTest,
    ::testing::Values(VolumeDamage{"TooShortForAHeader", [](Bytes &i) { i.resize(63); },
                                   " is not a firmware volume (63 bytes)"},
                      VolumeDamage{"NoSignature", [](Bytes &i) { i[40] = 0; },
                                   " is not a firmware volume (no _FVH signature)"},
                      VolumeDamage{"Truncated", [](Bytes &i) { i.resize(4095); },
                                   " is truncated: 4095 bytes, its header says 4096"},
                      VolumeDamage{"HeaderLengthOdd",
                                   [](Bytes &i) {
                                       // Byte 48 is the low byte of the header length. The
                                       // checksum is redone so that the length, not the checksum,
                                       // is what gets reported.
                                       i[48] = 71;
                                       ResumHeader(i);
                                   },
                                   ": header: length 71 is not an even length from 72 to the volume's 4096"},
                      // Odd and above the least: evenness alone refuses it.
                      VolumeDamage{"HeaderLengthOddAboveTheLeast",
                                   [](Bytes &i) {
                                       i[48] = 73;
                                       ResumHeader(i);
                                   },
                                   ": header: length 73 is not an even length from 72 to the volume's 4096"},
                      VolumeDamage{
                          "HeaderLengthPastTheVolume",
                          [](Bytes &i) {
                              // The two bytes make 0x1002, or 4098: even and above 72, so only the
                              // upper limit can refuse it.
                              i[48] = 0x02;
                              i[49] = 0x10;
                              ResumHeader(i);
                          },
                          ": header: length 4098 is not an even length from 72 to the volume's 4096"},
                      VolumeDamage{"HeaderChecksum", [](Bytes &i) { i[51] += 1; },
                                   ": header: checksum fails: the header sums to 0x0100, not 0"},
                      VolumeDamage{"BlockMapCoversMore",
                                   [](Bytes &i) {
                                       // The first map entry now says two blocks of 4096 bytes,
                                       // 8192 in all, for a volume of 4096.
                                       i[56] = 2;
                                       ResumHeader(i);
                                   },
                                   ": header: block map covers more than the volume's 4096 bytes"},
                      VolumeDamage{"BlockMapCoversLess",
                                   [](Bytes &i) {
                                       // The block length goes from 0x1000 to 0x0800, and the one
                                       // block covers only half of the volume.
                                       i[61] = 0x08;  // blocks of 2 KiB
                                       ResumHeader(i);
                                   },
                                   ": header: block map covers 2048 bytes, the volume 4096"},
                      VolumeDamage{"BlockMapWithoutItsEnd",
                                   [](Bytes &i) {
                                       // The map ends with an entry whose two fields are zero.
                                       // With a count of 1 that entry no longer ends it, and the
                                       // next would lie at 72, past the header.
                                       i[64] = 1;
                                       ResumHeader(i);
                                   },
                                   ": header: block map has no end inside the header"},
                      VolumeDamage{"FileSizePastTheVolume", [](Bytes &i) { i[72 + 22] = 0xFF; },
                                   ": file 0: size 0xFF0031 runs past the volume"},
                      VolumeDamage{"FileSizeLessThanItsHeader", [](Bytes &i) { i[72 + 20] = 0x10; },
                                   ": file 0: size 0x10 is less than its header"},
                      VolumeDamage{"FileStateHeaderOnly", [](Bytes &i) { i[72 + 23] = 0x03; },
                                   ": file 0: state 0x03 is not a written file's"},
                      VolumeDamage{"FileName", [](Bytes &i) { i[72] += 0x10; },
                                   ": file 0: header checksum fails: the header sums to 0x10, not 0"},
                      VolumeDamage{"SecondFileName", [](Bytes &i) { i[128 + 3] -= 1; },
                                   ": file 1: header checksum fails: the header sums to 0xFF, not 0"},
                      VolumeDamage{"FileDataChecksum",
                                   [](Bytes &i) {
                                       // The attribute makes the data checksum count. The data
                                       // sums to 0x84 and the stored byte, 0xAA when no checksum
                                       // is asked for, brings it to 0x12E, of which 0x2E remains.
                                       i[72 + 19] = FFS_ATTRIB_CHECKSUM;
                                       ResumFile(i, 72);
                                   },
                                   ": file 0: data checksum fails: the data sums to 0x2E, not 0"},
                      VolumeDamage{"SectionSizePastItsFile", [](Bytes &i) { i[96 + 2] = 0xFF; },
                                   ": file 0: section 0: size 0xFF0007 runs past its file"},
                      VolumeDamage{"SectionSizeLessThanItsHeader", [](Bytes &i) { i[104] = 3; },
                                   ": file 0: section 1: size 0x3 is less than its header"},
                      VolumeDamage{"SectionType", [](Bytes &i) { i[112 + 3] = 0x42; },
                                   ": file 0: section 2: type 0x42 is not a section type"},
                      VolumeDamage{"SectionHeaderPastItsFile",
                                   [](Bytes &i) {
                                       // The size goes from 49 to 42, so the file ends at 72 + 42
                                       // = 114. Section 2 starts at 112 and needs 4 bytes for its
                                       // header.
                                       i[72 + 20] = 42;  // file 0 ends 2 bytes into section 2's header
                                       ResumFile(i, 72);
                                   },
                                   ": file 0: section 2: header runs past its file"},
                      VolumeDamage{"BytesInTheFreeSpace", [](Bytes &i) { i[4095] = 1; },
                                   ": file 2: size 0x0 is less than its header"},
                      // Whole: a data checksum its attributes ask for that holds, a file of raw bytes and a
                      // deleted file, whose sections are never read.
                      VolumeDamage{"FileDataChecksumHolds",
                                   [](Bytes &i) {
                                       i[72 + 19] = FFS_ATTRIB_CHECKSUM;
                                       // With the data summing to 0x84 the checksum becomes 0x7C,
                                       // and together they give 0. Only the attribute set before
                                       // it needs the header summed again.
                                       i[72 + 17] = static_cast<std::uint8_t>(0 - FileZeroDataSum(i));
                                       ResumFile(i, 72);
                                   },
                                   ""},
                      VolumeDamage{"SectionTypePeiDependency", [](Bytes &i) { i[104 + 3] = 0x1B; }, ""},
                      // File 1 grown to end at the volume's last byte.
                      VolumeDamage{"FileEndsAtTheVolumesEnd",
                                   [](Bytes &i) {
                                       i[128 + 20] = 0x80;  // 4096 - 128 = 0xF80
                                       i[128 + 21] = 0x0F;
                                       ResumFile(i, 128);
                                   },
                                   ""},
                      VolumeDamage{"FileOneBytePastTheVolumesEnd",
                                   [](Bytes &i) {
                                       // 0xF81 is 3969, and 128 + 3969 = 4097, one byte beyond the
                                       // end. With the row before it, this fixes the limit from
                                       // both sides.
                                       i[128 + 20] = 0x81;
                                       i[128 + 21] = 0x0F;
                                       ResumFile(i, 128);
                                   },
                                   ": file 1: size 0xF81 runs past the volume"},
                      VolumeDamage{"RawFileBytesAreNoSections", [](Bytes &i) { i[152 + 3] = 0x42; }, ""},
                      VolumeDamage{"ErasedToOnes", EraseToOnes, ""},
                      VolumeDamage{"ErasedToOnesWithAStateWrittenAsIfToZeros",
                                   [](Bytes &i) {
                                       // This has to come first, because it inverts the states: a
                                       // 0x07 written earlier would be turned into a valid 0xF8.
                                       EraseToOnes(i);
                                       i[128 + 23] = 0x07;
                                   },
                                   ": file 1: state 0x07 is not a written file's"},
                      VolumeDamage{"FileStateHeaderInvalidNotDeleted", [](Bytes &i) { i[72 + 23] = 0x27; },
                                   ": file 0: state 0x27 is not a written file's"},
                      VolumeDamage{"TwoValidFilesOfOneName", FileOneNamedAsFileZero,
                                   ": files 0 and 1: two files named 7E374E25-8E01-4FEE-87F2-390C23C606CD, so "
                                   "neither is read"},
                      VolumeDamage{"TwoFilesOfOneNameMarkedForUpdate",
                                   [](Bytes &i) {
                                       FileOneNamedAsFileZero(i);
                                       // The names match and both files have the same state, so
                                       // neither copy takes precedence. The states can be set
                                       // after the names without another header sum.
                                       i[72 + 23] = 0x0F;
                                       i[128 + 23] = 0x0F;
                                   },
                                   ": files 0 and 1: two files named 7E374E25-8E01-4FEE-87F2-390C23C606CD, so "
                                   "neither is read"},
                      VolumeDamage{"FileMarkedForUpdateAndItsValidCopy",
                                   [](Bytes &i) {
                                       FileOneNamedAsFileZero(i);
                                       // Two files of one name are accepted when one is marked for
                                       // update and the other is valid: that is an update whose
                                       // old copy has not been deleted yet.
                                       i[72 + 23] = 0x0F;
                                   },
                                   ""},
                      VolumeDamage{"DeletedFileIsNotRead",
                                   [](Bytes &i) {
                                       i[72 + 23] = 0x1F;
                                       // The same byte in a live file is reported as a wrong
                                       // section type. Here it passes because the file's state is
                                       // deleted and its sections are skipped.
                                       i[112 + 3] = 0x42;
                                   },
                                   ""}),
    [](const ::testing::TestParamInfo<VolumeDamage> &i) { return std::string(i.param.name); });

TEST(FirmwareVolumeGuid, ParsesRegistryFormOnly) {
    EFI_GUID g{};
    ASSERT_TRUE(uefi_host::parse_guid("7E374E25-8E01-4FEE-87F2-390C23C606CD", &g));
    // The text's first three groups are numbers, stored in the machine's byte order, while the
    // rest are single bytes in the order written. Comparing memory checks both parts.
    EXPECT_EQ(std::memcmp(&g, &kFileA, sizeof(g)), 0);
    // One digit too few, one character too many, and a wrong separator: the length and each
    // position's kind of character must fit exactly.
    EXPECT_FALSE(uefi_host::parse_guid("7E374E25-8E01-4FEE-87F2-390C23C606C", &g));
    EXPECT_FALSE(uefi_host::parse_guid("7E374E25-8E01-4FEE-87F2-390C23C606CDX", &g));
    EXPECT_FALSE(uefi_host::parse_guid("7E374E25+8E01-4FEE-87F2-390C23C606CD", &g));
}

}  // namespace
