// arm-server over a table volume whose files and sections are whole but whose tables' file says the
// wrong thing: a table's Length outside its section, a table section of another type, the tables'
// file of a kind that holds no sections. Each ends in a failed firmware step that names the table
// or the part, never in a step that succeeds with fewer tables. Each row damages the volume the
// build makes, its parts found by what they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The firmware volume layout (volume header, FFS file header, section header, ACPI table header).
constexpr std::size_t kVolumeLengthAt = 32;
constexpr std::size_t kVolumeHeaderLengthAt = 48;
constexpr std::size_t kVolumeChecksumAt = 50;
constexpr std::size_t kBlockMapAt = 56;
constexpr std::size_t kFileHeader = 24;
constexpr std::size_t kFileChecksumAt = 16;
constexpr std::size_t kFileTypeAt = 18;
constexpr std::size_t kFileSizeAt = 20;
constexpr std::size_t kFileStateAt = 23;
constexpr std::size_t kSectionHeader = 4;
constexpr std::size_t kSectionTypeAt = 3;
constexpr std::size_t kTableLengthAt = 4;
// The tables' file, by its name.
constexpr std::uint8_t kTablesFileName[16] = {0x25, 0x4E, 0x37, 0x7E, 0x01, 0x8E, 0xEE, 0x4F,
                                              0x87, 0xF2, 0x39, 0x0C, 0x23, 0xC6, 0x06, 0xCD};

std::size_t Size24(const Bytes &b, std::size_t at) {
    return std::size_t{b[at]} | std::size_t{b[at + 1]} << 8 | std::size_t{b[at + 2]} << 16;
}

// The built table volume, the tables' file and its sections found by walking it.
struct TableVolume {
    explicit TableVolume(const std::string &file_path) : path(file_path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::size_t at = ((bytes[kVolumeHeaderLengthAt] | bytes[kVolumeHeaderLengthAt + 1] << 8) + 7u) & ~7u;
        for (std::size_t index = 0; at + kFileHeader <= bytes.size(); ++index) {
            if (std::memcmp(&bytes[at], kTablesFileName, sizeof(kTablesFileName)) == 0) {
                file = at;
                file_index = index;
                break;
            }
            at = (at + Size24(bytes, at + kFileSizeAt) + 7) & ~std::size_t{7};
        }
        const std::size_t end = file + Size24(bytes, file + kFileSizeAt);
        for (std::size_t s = file + kFileHeader; s + kSectionHeader <= end;
             s = (s + Size24(bytes, s) + 3) & ~3u) {
            sections.push_back(s);
        }
    }

    // The index of the section whose table has this signature (the first).
    std::size_t Table(const char *signature) const {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (std::memcmp(&bytes[sections[i] + kSectionHeader], signature, 4) == 0) {
                return i;
            }
        }
        ADD_FAILURE() << "the built volume has no " << signature;
        return 0;
    }
    std::size_t DataSize(std::size_t section) const {
        return Size24(bytes, sections[section]) - kSectionHeader;
    }
    void SetLength(std::size_t section, std::uint32_t length) {
        const std::size_t at = sections[section] + kSectionHeader + kTableLengthAt;
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
    }
    // A new type for the tables' file, its header checksum set again (it leaves out the data
    // checksum and the state).
    void SetFileType(std::uint8_t type) {
        bytes[file + kFileTypeAt] = type;
        ResumFile(file);
    }
    // Sets the volume header's checksum again after a change to the header.
    void ResumHeader() {
        const std::size_t length = bytes[kVolumeHeaderLengthAt] | bytes[kVolumeHeaderLengthAt + 1] << 8;
        bytes[kVolumeChecksumAt] = bytes[kVolumeChecksumAt + 1] = 0;
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < length; i += 2) {
            sum = static_cast<std::uint16_t>(sum + (bytes[i] | bytes[i + 1] << 8));
        }
        bytes[kVolumeChecksumAt] = static_cast<std::uint8_t>(0 - sum);
        bytes[kVolumeChecksumAt + 1] = static_cast<std::uint8_t>((0 - sum) >> 8);
    }
    void SetHeaderLength(std::uint16_t length) {
        bytes[kVolumeHeaderLengthAt] = static_cast<std::uint8_t>(length);
        bytes[kVolumeHeaderLengthAt + 1] = static_cast<std::uint8_t>(length >> 8);
        ResumHeader();
    }
    // Sets the header checksum of the file at `at` again after a change to its header.
    void ResumFile(std::size_t at) {
        bytes[at + kFileChecksumAt] = 0;
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < kFileHeader; ++i) {
            if (i != kFileChecksumAt + 1 && i != kFileStateAt) {
                sum = static_cast<std::uint8_t>(sum + bytes[at + i]);
            }
        }
        bytes[at + kFileChecksumAt] = static_cast<std::uint8_t>(0 - sum);
    }
    // A copy of the tables' file after it, the volume grown by whole blocks to hold it (its length
    // and its block map's count set again). Returns where the copy is.
    std::size_t AppendCopy() {
        const std::size_t size = Size24(bytes, file + kFileSizeAt);
        const std::size_t at = (file + size + 7) & ~std::size_t{7};
        const std::size_t block = Size24(bytes, kBlockMapAt + 4);  // blocks of less than 16 MiB
        const std::size_t total = (at + size + block - 1) / block * block;
        bytes.resize(std::max(bytes.size(), total), 0);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(file),
                  bytes.begin() + static_cast<std::ptrdiff_t>(file + size),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at));
        for (int i = 0; i < 8; ++i) {
            bytes[kVolumeLengthAt + i] = static_cast<std::uint8_t>(std::uint64_t{bytes.size()} >> (8 * i));
        }
        for (int i = 0; i < 4; ++i) {
            bytes[kBlockMapAt + i] = static_cast<std::uint8_t>((bytes.size() / block) >> (8 * i));
        }
        ResumHeader();
        return at;
    }
    void Write() const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string path;
    Bytes bytes;
    std::size_t file = 0;
    std::size_t file_index = 0;
    std::vector<std::size_t> sections;  // each section's header in the tables' file
};

std::string Text(const char *format, std::size_t a, std::size_t b = 0, std::size_t c = 0) {
    char text[256];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

// The lines of a driver that stops on a table without a whole table header.
std::vector<std::string> TableLengthLines(TableVolume &v, const char *signature, std::uint32_t length) {
    const std::size_t table = v.Table(signature);
    const std::size_t data = v.DataSize(table);
    v.SetLength(table, length == UINT32_MAX ? static_cast<std::uint32_t>(data + 1) : length);
    return {Text("ACPI table %zu (", table) + signature +
                Text("): length %zu is not from 36 to its section's %zu bytes",
                     length == UINT32_MAX ? data + 1 : length, data),
            "arm-server: SocAcpiFixup: Volume Corrupt", "arm-server: failed: firmware step"};
}

std::vector<std::string> SectionTypeLines(TableVolume &v, const char *signature, std::uint8_t type) {
    const std::size_t table = v.Table(signature);
    v.bytes[v.sections[table] + kSectionTypeAt] = type;
    return {Text("arm-server: firmware: LIB/firmware/AcpiTables.fv: file %zu: section %zu: type 0x%02zX: a "
                 "table's section is not raw (0x19)",
                 v.file_index, table, type),
            "arm-server: failed: firmware step"};
}

std::vector<std::string> FileTypeLines(TableVolume &v, std::uint8_t type) {
    v.SetFileType(type);
    return {
        Text("arm-server: firmware: LIB/firmware/AcpiTables.fv: file %zu: type 0x%02zX: the tables' file is "
             "not freeform (0x02)",
             v.file_index, type),
        "arm-server: failed: firmware step"};
}

struct TableDamage {
    const char *name;
    // Damages the volume; the lines the run prints, in this order, each whole.
    std::function<std::vector<std::string>(TableVolume &)> spoil;
    int status;
};

class ArmServerTableDamageTest : public ::testing::TestWithParam<TableDamage> {};

// The built firmware and modules under root/lib, the firmware copied to be damaged.
std::string CopyOfTheLibrary(const std::string &root) {
    const std::string lib = root + "/lib";
    fs::create_directories(lib + "/firmware");
    fs::copy(std::string(PLATFORM_BINARY_DIR) + "/lib/firmware", lib + "/firmware");
    fs::create_directory_symlink(std::string(PLATFORM_BINARY_DIR) + "/lib/modules", lib + "/modules");
    return lib;
}

TEST_P(ArmServerTableDamageTest, NamesTheTableOrThePart) {
    ibv_test::TempDir dir;
    const std::string lib = CopyOfTheLibrary(dir.path());
    TableVolume volume(lib + "/firmware/AcpiTables.fv");
    ASSERT_GT(volume.sections.size(), 1u);
    const std::vector<std::string> lines = GetParam().spoil(volume);
    volume.Write();
    roads::RunResult r = roads::run("--module-dir " + lib + "/modules");
    for (std::size_t at = 0; (at = r.out.find(lib, at)) != std::string::npos;) {
        r.out.replace(at, lib.size(), "LIB");
    }
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    const std::string out = "\n" + r.out;
    std::size_t at = 0;
    for (const std::string &line : lines) {
        at = out.find("\n" + line + "\n", at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
        at += line.size() + 1;  // at the line's end, the next line's start
    }
    if (GetParam().status != 0) {
        EXPECT_EQ(r.out.find("SocAcpiFixup: Success"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("insmod"), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ArmServerTableDamageTest,
    ::testing::Values(
        TableDamage{"McfgLengthPastItsData",
                    [](TableVolume &v) { return TableLengthLines(v, "MCFG", UINT32_MAX); }, 1},
        TableDamage{"DsdtLengthPastItsData",
                    [](TableVolume &v) { return TableLengthLines(v, "DSDT", UINT32_MAX); }, 1},
        TableDamage{"GtdtLengthPastItsData",
                    [](TableVolume &v) { return TableLengthLines(v, "GTDT", UINT32_MAX); }, 1},
        TableDamage{"McfgLengthZero", [](TableVolume &v) { return TableLengthLines(v, "MCFG", 0); }, 1},
        // Types the volume format defines, so the volume is whole: only the tables' file is wrong.
        TableDamage{"McfgSectionFreeformSubtypeGuid",
                    [](TableVolume &v) { return SectionTypeLines(v, "MCFG", 0x18); }, 1},
        TableDamage{"DsdtSectionPe32", [](TableVolume &v) { return SectionTypeLines(v, "DSDT", 0x10); }, 1},
        TableDamage{"TablesFileRaw", [](TableVolume &v) { return FileTypeLines(v, 0x01); }, 1},
        TableDamage{"TablesFilePad", [](TableVolume &v) { return FileTypeLines(v, 0xF0); }, 1},
        // A signature's bytes are printed as they are only when they are plain: one that starts with
        // a NUL is quoted, not printed empty.
        TableDamage{"SignatureStartsWithNul",
                    [](TableVolume &v) {
                        const std::size_t table = v.Table("MCFG");
                        v.bytes[v.sections[table] + kSectionHeader] = 0;
                        return std::vector<std::string>{
                            Text("arm-server: acpi \"\\0CFG\" length %zu oem-revision 0", v.DataSize(table)),
                            "arm-server: SocAcpiFixup: Success"};
                    },
                    0}),
    [](const ::testing::TestParamInfo<TableDamage> &i) { return std::string(i.param.name); });

// A header that ends past the built one's 72 bytes, its checksum set again: the check and the reads
// both walk from its end rounded up to 8 (80), inside the tables' file, and find there a file whose
// size is the first table's signature ("DSD").
std::vector<std::string> HeaderLengthLines(TableVolume &v, std::uint16_t length) {
    EXPECT_EQ(v.Table("DSDT"), 0u);
    v.SetHeaderLength(length);
    return {"arm-server: firmware: LIB/firmware/AcpiTables.fv: file 0: size 0x445344 runs past the volume",
            "arm-server: failed: firmware step"};
}

// A volume where the driver would read no tables' file, or the wrong one of two, never reaches a
// step that succeeds: it is named before the firmware runs, or the one copy read is the whole one.
INSTANTIATE_TEST_SUITE_P(
    TablesFile, ArmServerTableDamageTest,
    ::testing::Values(
        TableDamage{"Deleted",
                    [](TableVolume &v) {
                        v.bytes[v.file + kFileStateAt] = 0x1F;
                        return std::vector<std::string>{
                            Text("arm-server: firmware: LIB/firmware/AcpiTables.fv: file %zu: the file named "
                                 "7E374E25-8E01-4FEE-87F2-390C23C606CD is deleted (the tables' file)",
                                 v.file_index),
                            "arm-server: failed: firmware step"};
                    },
                    1},
        TableDamage{"NameDamaged",
                    [](TableVolume &v) {
                        v.bytes[v.file + 15] ^= 0x01;
                        v.ResumFile(v.file);
                        return std::vector<std::string>{
                            "arm-server: firmware: LIB/firmware/AcpiTables.fv holds no file named "
                            "7E374E25-8E01-4FEE-87F2-390C23C606CD (the tables' file)",
                            "arm-server: failed: firmware step"};
                    },
                    1},
        TableDamage{"EmptyVolume",
                    [](TableVolume &v) {
                        std::fill(v.bytes.begin() + static_cast<std::ptrdiff_t>(v.file), v.bytes.end(), 0);
                        return std::vector<std::string>{
                            "arm-server: firmware: LIB/firmware/AcpiTables.fv holds no file named "
                            "7E374E25-8E01-4FEE-87F2-390C23C606CD (the tables' file)",
                            "arm-server: failed: firmware step"};
                    },
                    1},
        TableDamage{"HeaderLength76", [](TableVolume &v) { return HeaderLengthLines(v, 76); }, 1},
        TableDamage{"HeaderLength78", [](TableVolume &v) { return HeaderLengthLines(v, 78); }, 1},
        TableDamage{
            "TwoValidCopies",
            [](TableVolume &v) {
                v.AppendCopy();
                return std::vector<std::string>{
                    Text("arm-server: firmware: LIB/firmware/AcpiTables.fv: files %zu and %zu: two files "
                         "named 7E374E25-8E01-4FEE-87F2-390C23C606CD, so neither is read",
                         v.file_index, v.file_index + 1),
                    "arm-server: failed: firmware step"};
            },
            1},
        // The copy marked for an update has its MCFG under another name: the valid copy after it
        // is the one read, MCFG and all.
        TableDamage{"CopyMarkedForUpdateYieldsToItsReplacement",
                    [](TableVolume &v) {
                        v.AppendCopy();
                        v.bytes[v.sections[v.Table("MCFG")] + kSectionHeader + 3] = 'X';
                        v.bytes[v.file + kFileStateAt] = 0x0F;
                        return std::vector<std::string>{"arm-server: acpi MCFG length 60 oem-revision 0",
                                                        "arm-server: SocAcpiFixup: Success"};
                    },
                    0},
        // A digit in a signature is plain too.
        TableDamage{"SignatureWithADigit",
                    [](TableVolume &v) {
                        v.bytes[v.sections[v.Table("MCFG")] + kSectionHeader + 3] = '2';
                        return std::vector<std::string>{"arm-server: acpi MCF2 length 60 oem-revision 0",
                                                        "arm-server: SocAcpiFixup: Success"};
                    },
                    0}),
    [](const ::testing::TestParamInfo<TableDamage> &i) { return std::string(i.param.name); });

// A table's signature is table data, never a path: in its dump file's name each byte other than a
// letter, a digit or '_' is escaped, and the file is made in the dump directory itself, so a link
// there of the name a '/' would cut is never written through.
TEST(ArmServerTableDump, SignatureBytesAreEscapedInTheFileName) {
    ibv_test::TempDir dir;
    const std::string lib = CopyOfTheLibrary(dir.path());
    TableVolume volume(lib + "/firmware/AcpiTables.fv");
    const struct {
        const char *table;
        std::string signature;
        const char *file;  // in install order: GTDT 6, SPCR 7, MCFG 8
    } rows[] = {{"GTDT", std::string("A\nBC"), "06-A%0ABC.dat"},
                {"SPCR", std::string("A\0BC", 4), "07-A%00BC.dat"},
                {"MCFG", "A/BC", "08-A%2FBC.dat"}};
    std::vector<std::size_t> sections;
    for (const auto &row : rows) {
        sections.push_back(volume.Table(row.table));
    }
    std::vector<Bytes> tables;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto at = static_cast<std::ptrdiff_t>(volume.sections[sections[i]] + kSectionHeader);
        std::copy(rows[i].signature.begin(), rows[i].signature.end(), volume.bytes.begin() + at);
        tables.emplace_back(
            volume.bytes.begin() + at,
            volume.bytes.begin() + at + static_cast<std::ptrdiff_t>(volume.DataSize(sections[i])));
    }
    volume.Write();
    const std::string dump = dir.path() + "/dump";
    const std::string other = dir.path() + "/other";
    fs::create_directories(dump);
    fs::create_directories(other);
    std::ofstream(other + "/BC.dat") << "kept";
    fs::create_directory_symlink(other, dump + "/08-A");

    const roads::RunResult r = roads::run("--module-dir " + lib + "/modules --acpi-dump " + dump);

    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dump)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"00-DSDT.dat", "01-FACP.dat", "02-APIC.dat", "03-SRAT.dat",
                                               "04-SLIT.dat", "05-IORT.dat", "06-A%0ABC.dat", "07-A%00BC.dat",
                                               "08-A", "08-A%2FBC.dat"}));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::ifstream in(dump + "/" + rows[i].file, std::ios::binary);
        const Bytes written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Installed unchanged but for the checksum the driver sets.
        ASSERT_EQ(written.size(), tables[i].size()) << rows[i].file;
        EXPECT_TRUE(std::equal(written.begin(), written.begin() + 9, tables[i].begin())) << rows[i].file;
        EXPECT_TRUE(std::equal(written.begin() + 10, written.end(), tables[i].begin() + 10)) << rows[i].file;
    }
    std::vector<std::string> others;
    for (const auto &entry : fs::directory_iterator(other)) {
        others.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(others, std::vector<std::string>{"BC.dat"});
    std::ifstream kept(other + "/BC.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "kept");
}

}  // namespace
