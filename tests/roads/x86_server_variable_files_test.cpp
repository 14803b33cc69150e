// x86-server's variable files at the loader's own level: the store's size bound with its exact
// numbers, and a read that fails part way, which no file system at hand makes on a regular file.
#include "variable_files.h"

#include <ibv_test/temp_dir.h>
#include <uefi_host/platform.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kFile[] = "A04A27F4-DF00-4D42-B552-39511302113D-Probe.var";
constexpr EFI_GUID kProbeGuid = {
    0xA04A27F4, 0xDF00, 0x4D42, {0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D}};

struct SizeCase {
    const char *name;
    std::size_t file_bytes;  // the attributes (NV+BS+RT), then data bytes of 0x5A, cut to this size
    std::string failure;     // "" when the variable is loaded with all its data
};

class X86ServerVariableFileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(X86ServerVariableFileSize, IsLoadedWholeOrRefusedWithItsNumbers) {
    const SizeCase &c = GetParam();
    ibv_test::TempDir dir;
    std::string bytes = std::string("\x07\x00\x00\x00", 4) + std::string(c.file_bytes, '\x5A');
    bytes.resize(c.file_bytes);
    std::ofstream(dir.path() + "/" + kFile, std::ios::binary) << bytes;
    uefi_host::Platform platform;

    const runner::Status loaded = x86_server::load_variables(dir.path(), platform);

    EXPECT_EQ(loaded.why(), c.failure);
    const std::vector<uefi_host::VariableRecord> records = platform.variables().records();
    if (!c.failure.empty()) {
        EXPECT_TRUE(records.empty());
        return;
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, u"Probe");
    EXPECT_TRUE(uefi_host::guid_equal(records[0].guid, kProbeGuid));
    EXPECT_EQ(records[0].attributes, 7u);
    EXPECT_EQ(records[0].data, std::vector<std::uint8_t>(c.file_bytes - 4, 0x5A));
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, X86ServerVariableFileSize,
    ::testing::Values(
        // The store's most, and a byte past it: the data's size is named, not the file's.
        SizeCase{"ExactlyTheStoresMost", 4 + uefi_host::kMaxVariableSize, ""},
        SizeCase{"OneByteMoreThanTheStoreTakes", 4 + uefi_host::kMaxVariableSize + 1,
                 std::string("variable file ") + kFile + ": 65537 bytes of data, the store takes 65536"},
        SizeCase{"AttributesAlone", 4, ""},
        SizeCase{"AttributesCutShort", 3, std::string("short variable file ") + kFile}),
    [](const ::testing::TestParamInfo<SizeCase> &i) { return std::string(i.param.name); });

// A descriptor that gives 8 bytes, then (after) ends or fails.
struct ReadCase {
    const char *name;
    std::function<void(int ours, int peer)> after;
    std::string failure;  // "" when the 8 bytes are what it holds
};

class X86ServerVariableFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(X86ServerVariableFileRead, FailsOnAReadErrorNeverTakingAShorterFile) {
    const ReadCase &c = GetParam();
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(::write(pair[1], "variable", 8), 8);
    c.after(pair[0], pair[1]);
    std::vector<std::uint8_t> bytes;

    const runner::Status read = x86_server::read_variable_bytes(pair[0], kFile, 16, bytes);
    ::close(pair[0]);

    EXPECT_EQ(read.why(), c.failure);
    if (c.failure.empty()) {
        EXPECT_EQ(bytes, std::vector<std::uint8_t>({'v', 'a', 'r', 'i', 'a', 'b', 'l', 'e'}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, X86ServerVariableFileRead,
    ::testing::Values(
        // Cut since its size was taken: what it holds is read.
        ReadCase{"EndsSooner", [](int, int peer) { ::close(peer); }, ""},
        // The peer leaves with bytes it never read: the next read after ours fails (ECONNRESET),
        // as a disk's I/O error does part way through a file.
        ReadCase{"FailsAfterSomeBytes",
                 [](int ours, int peer) {
                     ASSERT_EQ(::write(ours, "x", 1), 1);
                     ::close(peer);
                 },
                 std::string("variable file ") + kFile + " cannot be read: Connection reset by peer"}),
    [](const ::testing::TestParamInfo<ReadCase> &i) { return std::string(i.param.name); });

}  // namespace
