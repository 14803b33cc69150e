// Host directories as file-system volumes: listings in byte order with "." and ".." below the
// root, reads, labels, paths that stay inside the root, fault modes, and the block device; files of
// other kinds left out, a huge file's size, reads through the descriptor the open checked.
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/SimpleFileSystem.h>
#include <ibv_test/file_kinds.h>
#include <uefi_host/host_volume.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// Each test gets its own temporary directory with a small fixed tree, attaches it through Root()
// and works on the volume by file protocol calls. Files added before or after Root() go straight
// into the host directory, beside what the constructor made.
class HostVolumeTest : public ::testing::Test {
  protected:
    HostVolumeTest() {
        // mkdtemp writes the unique name over the X characters in place, so it needs a writable
        // string rather than a literal.
        std::string tmpl = (fs::temp_directory_path() / "host-volume-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        fs::create_directories(root / "sub" / "deeper");
        // Each stream is a temporary that closes at the end of its statement, so the bytes are on
        // disk before the volume looks at them.
        std::ofstream(root / "b.txt") << "hello";
        std::ofstream(root / "a.PEM") << "pem";
        std::ofstream(root / "Z") << "";
        std::ofstream(root / "sub" / "x.cer") << "cer";
    }
    // Links inside the tree are removed as links, not followed, so a test may leave them behind.
    ~HostVolumeTest() override { fs::remove_all(root); }

    // Attaches the directory, enters DXE and returns the open root directory, which the caller
    // closes. Whatever root the options carry is replaced by the fixture's; the other options pass
    // through. It also fills state and handle, so tests that use either must call it first.
    EFI_FILE_PROTOCOL *Root(uefi_host::HostVolumeOptions options = {}) {
        options.root = root.string();
        state = uefi_host::AttachHostVolume(platform, options);
        platform.enter_phase(uefi_host::Phase::Dxe);
        UINTN count = 0;
        EFI_HANDLE *handles = nullptr;
        EXPECT_EQ(
            gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &count, &handles),
            EFI_SUCCESS);
        // Exactly one file system is expected, which is why the first handle can be taken as the
        // volume's.
        EXPECT_EQ(count, 1u);
        handle = handles[0];
        // LocateHandleBuffer allocates the array for the caller; the handle itself was copied out
        // and stays valid.
        FreePool(handles);
        EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *sfs = nullptr;
        EXPECT_EQ(
            gBS->HandleProtocol(handle, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&sfs)),
            EFI_SUCCESS);
        EFI_FILE_PROTOCOL *file = nullptr;
        EXPECT_EQ(sfs->OpenVolume(sfs, &file), EFI_SUCCESS);
        return file;
    }

    // Reads one entry per call until a read gives zero bytes, the end of a directory. An error
    // ends the loop as well and shows as a list that is too short. Directories get a trailing
    // slash, so "sub/" in an expectation also checks the attribute.
    static std::vector<std::string> List(EFI_FILE_PROTOCOL *dir) {
        std::vector<std::string> out;
        // Aligned to 8 because the bytes are read as an EFI_FILE_INFO, which holds 64-bit fields.
        alignas(8) std::uint8_t buffer[1112];
        for (;;) {
            // Read overwrites size with the length of the entry, so the full capacity has to be
            // set again on each pass.
            UINTN size = sizeof(buffer);
            if (dir->Read(dir, &size, buffer) != EFI_SUCCESS || size == 0) {
                return out;
            }
            const auto *info = reinterpret_cast<const EFI_FILE_INFO *>(buffer);
            std::string name;
            for (const CHAR16 *p = info->FileName; *p != 0; ++p) {
                // Drops the upper byte of each character, which is enough for the ASCII names used
                // here.
                name.push_back(static_cast<char>(*p));
            }
            out.push_back(name + ((info->Attribute & EFI_FILE_DIRECTORY) != 0 ? "/" : ""));
        }
    }

    static EFI_STATUS Open(EFI_FILE_PROTOCOL *dir, const char16_t *name, EFI_FILE_PROTOCOL **out) {
        return dir->Open(dir, out, const_cast<CHAR16 *>(reinterpret_cast<const CHAR16 *>(name)),
                         EFI_FILE_MODE_READ, 0);
    }

    // The file's size and physical size as its information gives them.
    static std::pair<std::uint64_t, std::uint64_t> Sizes(EFI_FILE_PROTOCOL *file) {
        alignas(8) std::uint8_t buffer[256];
        UINTN size = sizeof(buffer);
        EXPECT_EQ(file->GetInfo(file, &gEfiFileInfoGuid, &size, buffer), EFI_SUCCESS);
        const auto *info = reinterpret_cast<const EFI_FILE_INFO *>(buffer);
        return {info->FileSize, info->PhysicalSize};
    }

    // Asks for up to size bytes and returns those that came: 16 asked of "hello" gives 5. Read
    // stores the actual count in size, and the string is cut to it, so no '?' filler remains after
    // a short read.
    static std::string Read(EFI_FILE_PROTOCOL *file, UINTN size) {
        std::string out(size, '?');
        EXPECT_EQ(file->Read(file, &size, out.data()), EFI_SUCCESS);
        out.resize(size);
        return out;
    }

    fs::path root;
    uefi_host::Platform platform;
    std::shared_ptr<uefi_host::HostVolumeState> state;
    EFI_HANDLE handle = nullptr;
};

TEST_F(HostVolumeTest, ListingsInByteOrderWithDotEntriesBelowTheRoot) {
    EFI_FILE_PROTOCOL *top = Root();
    // Byte order puts capitals first: 'Z' is 0x5A and 'a' is 0x61, so "Z" comes before "a.PEM".
    EXPECT_THAT(List(top), ElementsAre("Z", "a.PEM", "b.txt", "sub/"));
    // The listing above ran to the end; position 0 starts the directory over, and the same four
    // entries must come again.
    EXPECT_EQ(top->SetPosition(top, 0), EFI_SUCCESS);
    EXPECT_EQ(List(top).size(), 4u);
    EFI_FILE_PROTOCOL *sub = nullptr;
    ASSERT_EQ(Open(top, u"\\sub", &sub), EFI_SUCCESS);
    EXPECT_THAT(List(sub), ElementsAre("./", "../", "deeper/", "x.cer"));
    // An entry that does not fit says how much it needs.
    ASSERT_EQ(sub->SetPosition(sub, 0), EFI_SUCCESS);
    UINTN size = 10;
    std::uint8_t small[10];
    EXPECT_EQ(sub->Read(sub, &size, small), EFI_BUFFER_TOO_SMALL);
    // The first entry is ".", whose name takes two 16-bit characters with its terminator: 4 bytes
    // after the fixed part of the information.
    EXPECT_EQ(size, static_cast<UINTN>(SIZE_OF_EFI_FILE_INFO + 4));
    sub->Close(sub);
    top->Close(top);
}

TEST_F(HostVolumeTest, PathsResolveByComponentAndNeverLeaveTheRoot) {
    EFI_FILE_PROTOCOL *top = Root();
    EFI_FILE_PROTOCOL *file = nullptr;
    // Goes down to sub and deeper, then up twice to the root, and finds b.txt there.
    ASSERT_EQ(Open(top, u"sub\\deeper\\..\\..\\b.txt", &file), EFI_SUCCESS);
    char text[16] = {};
    UINTN size = sizeof(text);
    ASSERT_EQ(file->Read(file, &size, text), EFI_SUCCESS);
    EXPECT_EQ(std::string(text, size), "hello");
    file->Close(file);
    // The name is built on the unique name of the root directory, so it does not clash with that
    // of another run.
    fs::path outside = root.parent_path() / (root.filename().string() + "-outside");
    std::ofstream(outside) << "secret";
    const std::string outside_name = outside.filename().string();
    const std::u16string escape = u"..\\..\\" + std::u16string(outside_name.begin(), outside_name.end());
    EXPECT_EQ(Open(top, escape.c_str(), &file), EFI_NOT_FOUND);
    // It lies beside the root, so the fixture's destructor would not remove it.
    fs::remove(outside);
    // b.txt exists and opens for reading, so the refusal comes from the write mode and not from
    // the lookup.
    EXPECT_EQ(top->Open(top, &file, const_cast<CHAR16 *>(reinterpret_cast<const CHAR16 *>(u"b.txt")),
                        EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0),
              EFI_WRITE_PROTECTED);
    top->Close(top);
}

TEST_F(HostVolumeTest, LabelAndFaultModes) {
    uefi_host::HostVolumeOptions options;
    options.label = u"CERTS";
    // Fault paths are relative to the root and use forward slashes, unlike the backslashes of the
    // firmware paths below. One fault strikes at the open, the other lets the open succeed and
    // strikes at the read.
    uefi_host::ScopedFault unopenable(platform, uefi_host::Fault::HostFileOpenFails("sub/x.cer"));
    uefi_host::ScopedFault unreadable(platform, uefi_host::Fault::HostFileReadFails("b.txt"));
    EFI_FILE_PROTOCOL *top = Root(options);
    alignas(8) std::uint8_t buffer[256];
    UINTN size = sizeof(buffer);
    ASSERT_EQ(top->GetInfo(top, &gEfiFileSystemInfoGuid, &size, buffer), EFI_SUCCESS);
    // The label is a null-terminated string right after the fixed part of the structure.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(buffer + SIZE_OF_EFI_FILE_SYSTEM_INFO)),
              u"CERTS");
    EFI_FILE_PROTOCOL *file = nullptr;
    EXPECT_EQ(Open(top, u"\\sub\\x.cer", &file), EFI_DEVICE_ERROR);
    ASSERT_EQ(Open(top, u"b.txt", &file), EFI_SUCCESS);
    // GetInfo changed size to the length it returned, so the capacity is set again before the
    // buffer is reused.
    size = sizeof(buffer);
    EXPECT_EQ(file->Read(file, &size, buffer), EFI_DEVICE_ERROR);
    file->Close(file);
    top->Close(top);
}

TEST_F(HostVolumeTest, NoVolumeInformationWhenAsked) {
    uefi_host::ScopedFault no_info(platform, uefi_host::Fault::HostVolumeInfoFails());
    EFI_FILE_PROTOCOL *top = Root();
    std::uint8_t buffer[256];
    UINTN size = sizeof(buffer);
    // Only the information is denied: Root() has already checked that the volume is found and
    // opened under this fault.
    EXPECT_EQ(top->GetInfo(top, &gEfiFileSystemInfoGuid, &size, buffer), EFI_UNSUPPORTED);
    top->Close(top);
}

TEST_F(HostVolumeTest, RemovableBlockDeviceAndDevicePaths) {
    EFI_FILE_PROTOCOL *top = Root();
    top->Close(top);
    EFI_BLOCK_IO_PROTOCOL *block = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(handle, &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&block)),
              EFI_SUCCESS);
    EXPECT_TRUE(block->Media->RemovableMedia);
    // Filled with 0xEE first, so the zeros expected below must have been written by ReadBlocks.
    std::vector<std::uint8_t> sector(block->Media->BlockSize, 0xEE);
    ASSERT_EQ(block->ReadBlocks(block, block->Media->MediaId, 0, sector.size(), sector.data()), EFI_SUCCESS);
    // The counter is in the state shared with the volume; the one block read of this test is the
    // only one counted, and opening the root added none.
    EXPECT_EQ(state->block_reads, 1u);
    EXPECT_EQ(sector, std::vector<std::uint8_t>(sector.size(), 0));

    EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&path)),
              EFI_SUCCESS);
    CHAR16 *text = ConvertDevicePathToText(path, FALSE, FALSE);
    ASSERT_NE(text, nullptr);
    const std::u16string volume(reinterpret_cast<const char16_t *>(text));
    FreePool(text);
    EXPECT_EQ(volume.substr(0, 6), u"VenHw(");
    // Appends a file path node to the device path of the handle and returns a newly allocated
    // path. As text the nodes are joined by "/", so the result is the volume's own text, a slash,
    // then the path with its backslashes.
    EFI_DEVICE_PATH_PROTOCOL *file =
        FileDevicePath(handle, reinterpret_cast<const CHAR16 *>(u"\\sub\\x.cer"));
    ASSERT_NE(file, nullptr);
    text = ConvertDevicePathToText(file, FALSE, FALSE);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(text)), volume + u"/\\sub\\x.cer");
    FreePool(text);
    FreePool(file);
}

// A file of another kind than a directory or a regular file is not on the volume: not listed, not
// opened (a FIFO would be waited on, a device or socket read without end, a link to nothing has no
// size but that of a failed stat).
struct LeftOutCase {
    // Becomes the suffix of the test's name, where googletest takes no spaces or dashes.
    const char *name;
    ibv_test::FileKind kind;
};

// Adds the file kind as a parameter to the same fixture, so the expected listings are those of the
// plain tree.
class HostVolumeLeftOutTest : public HostVolumeTest, public ::testing::WithParamInterface<LeftOutCase> {};

TEST_P(HostVolumeLeftOutTest, NeitherListedNorOpened) {
    // MakeFileOfKind answers with the reason it failed, empty on success, so the comparison prints
    // that reason. The file is made both in the root and in a subdirectory, since listings and
    // opens are checked in each.
    ASSERT_EQ(ibv_test::MakeFileOfKind(GetParam().kind, (root / "ca.pem").string()), "");
    ASSERT_EQ(ibv_test::MakeFileOfKind(GetParam().kind, (root / "sub" / "odd").string()), "");
    EFI_FILE_PROTOCOL *top = Root();
    // The same four entries as without the extra file: it is skipped, and it does not cut the
    // listing short for the names after it.
    EXPECT_THAT(List(top), ElementsAre("Z", "a.PEM", "b.txt", "sub/"));
    EFI_FILE_PROTOCOL *file = nullptr;
    EXPECT_EQ(Open(top, u"ca.pem", &file), EFI_NOT_FOUND);
    EXPECT_EQ(Open(top, u"sub\\odd", &file), EFI_NOT_FOUND);
    EFI_FILE_PROTOCOL *sub = nullptr;
    ASSERT_EQ(Open(top, u"sub", &sub), EFI_SUCCESS);
    EXPECT_THAT(List(sub), ElementsAre("./", "../", "deeper/", "x.cer"));
    sub->Close(sub);
    top->Close(top);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostVolumeLeftOutTest,
    ::testing::Values(LeftOutCase{"Fifo", ibv_test::FileKind::Fifo},
                      LeftOutCase{"CharacterDevice", ibv_test::FileKind::CharacterDevice},
                      LeftOutCase{"Socket", ibv_test::FileKind::Socket},
                      LeftOutCase{"DanglingLink", ibv_test::FileKind::DanglingLink}),
    [](const ::testing::TestParamInfo<LeftOutCase> &i) { return std::string(i.param.name); });

// Links are followed: a link to a regular file is that file, a link to a directory that directory,
// each listed and read as what it leads to.
TEST_F(HostVolumeTest, LinksToAFileAndToADirectoryAreListedAndRead) {
    // The targets are relative, so they are resolved from the directory that holds the link, here
    // the root.
    fs::create_symlink("b.txt", root / "link.txt");
    fs::create_directory_symlink("sub", root / "linkdir");
    EFI_FILE_PROTOCOL *top = Root();
    EXPECT_THAT(List(top), ElementsAre("Z", "a.PEM", "b.txt", "link.txt", "linkdir/", "sub/"));
    EFI_FILE_PROTOCOL *file = nullptr;
    ASSERT_EQ(Open(top, u"link.txt", &file), EFI_SUCCESS);
    EXPECT_EQ(Sizes(file), std::make_pair(std::uint64_t{5}, std::uint64_t{5}));
    EXPECT_EQ(Read(file, 16), "hello");
    file->Close(file);
    EFI_FILE_PROTOCOL *dir = nullptr;
    ASSERT_EQ(Open(top, u"linkdir", &dir), EFI_SUCCESS);
    EXPECT_THAT(List(dir), ElementsAre("./", "../", "deeper/", "x.cer"));
    dir->Close(dir);
    // A link in the middle of a path is followed too, not just one at its end.
    ASSERT_EQ(Open(top, u"linkdir\\x.cer", &file), EFI_SUCCESS);
    EXPECT_EQ(Read(file, 16), "cer");
    file->Close(file);
    top->Close(top);
}

// A sparse 1 TiB file is listed and opened with its size; reading its end reads only that.
TEST_F(HostVolumeTest, HugeSparseFileHasItsSize) {
    // Not every host file system takes a file of this size; where it cannot be made the test is
    // skipped with the reason.
    if (std::string why = ibv_test::MakeFileOfKind(ibv_test::FileKind::SparseTiB, (root / "ca.pem").string());
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    EFI_FILE_PROTOCOL *top = Root();
    EXPECT_THAT(List(top), ElementsAre("Z", "a.PEM", "b.txt", "ca.pem", "sub/"));
    ASSERT_EQ(top->SetPosition(top, 0), EFI_SUCCESS);
    alignas(8) std::uint8_t buffer[256];
    // In byte order ca.pem is fourth, after Z, a.PEM and b.txt. Each read overwrites the buffer,
    // so after the loop it holds the information of ca.pem.
    for (int entry = 0; entry < 4; ++entry) {  // to ca.pem
        UINTN size = sizeof(buffer);
        ASSERT_EQ(top->Read(top, &size, buffer), EFI_SUCCESS);
    }
    EXPECT_EQ(reinterpret_cast<const EFI_FILE_INFO *>(buffer)->FileSize, ibv_test::kSparseFileBytes);
    EFI_FILE_PROTOCOL *file = nullptr;
    ASSERT_EQ(Open(top, u"ca.pem", &file), EFI_SUCCESS);
    // The physical size equals the file size although the file is sparse.
    EXPECT_EQ(Sizes(file), std::make_pair(ibv_test::kSparseFileBytes, ibv_test::kSparseFileBytes));
    ASSERT_EQ(file->SetPosition(file, ibv_test::kSparseFileBytes - 4), EFI_SUCCESS);
    // Four bytes before the end, a request for 16 gives just those four, zeros because nothing was
    // written there. The next read is at the end and succeeds with no bytes.
    EXPECT_EQ(Read(file, 16), std::string(4, '\0'));
    EXPECT_EQ(Read(file, 16), "");
    file->Close(file);
    top->Close(top);
}

// An open file is read through the descriptor its open checked: another file renamed over its
// name, or a FIFO made in its place, is not what it reads; a FIFO there is not opened.
TEST_F(HostVolumeTest, OpenFileReadsWhatItOpened) {
    EFI_FILE_PROTOCOL *top = Root();
    EFI_FILE_PROTOCOL *file = nullptr;
    ASSERT_EQ(Open(top, u"b.txt", &file), EFI_SUCCESS);
    std::ofstream(root / "other") << "other";
    // The rename takes the name from the old file, but on POSIX its contents live on as long as a
    // descriptor is open on it.
    fs::rename(root / "other", root / "b.txt");
    EXPECT_EQ(Read(file, 3), "hel");
    fs::remove(root / "b.txt");
    ASSERT_EQ(ibv_test::MakeFileOfKind(ibv_test::FileKind::Fifo, (root / "b.txt").string()), "");
    // The first read left the position at 3, so the rest of "hello" is "lo". A read that went by
    // name would meet the FIFO now.
    EXPECT_EQ(Read(file, 16), "lo");
    EXPECT_EQ(Sizes(file), std::make_pair(std::uint64_t{5}, std::uint64_t{5}));
    file->Close(file);
    // A new open goes by name again and finds the FIFO, which is not on the volume.
    EXPECT_EQ(Open(top, u"b.txt", &file), EFI_NOT_FOUND);
    top->Close(top);
}

// A FIFO put in place of a regular file between the open's check and the open itself is opened
// without waiting for a writer, and then refused. A reader still waiting after seconds is let go
// by a writer of the test's own, which fails the test rather than hang it.
TEST_F(HostVolumeTest, FifoPutInPlaceBetweenTheCheckAndTheOpenIsNotWaitedOn) {
    EFI_FILE_PROTOCOL *top = Root();
    std::mutex mutex;
    std::condition_variable cv;
    bool opened = false;
    bool let_go = false;
    std::thread writer;
    // Runs on the thread that opens the file, after its kind was checked and before the host open,
    // and swaps the regular file for a FIFO at just that point.
    state->before_file_open = [&](const std::string &path) {
        fs::remove(path);
        // A failed assertion here leaves only the lambda, before the thread is started; the
        // joinable check after the open then ends the test.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        // path is captured by value because the thread can outlive the hook call whose parameter
        // it is; the other locals are captured by reference and last until the join.
        writer = std::thread([&, path] {
            std::unique_lock<std::mutex> lock(mutex);
            // False only when five seconds pass with opened still unset. The predicate also covers
            // an open that finishes before this thread starts to wait, when the notification would
            // find no one.
            if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return opened; })) {
                let_go = true;
                // Opening the write end releases a reader blocked in its own open. With O_NONBLOCK
                // this open fails at once when there is no reader, so the helper thread cannot
                // hang either.
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
    };
    EFI_FILE_PROTOCOL *file = nullptr;
    const EFI_STATUS status = Open(top, u"b.txt", &file);
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
    }
    cv.notify_one();
    ASSERT_TRUE(writer.joinable());
    // Joined before let_go is read without the lock, and before the mutex and condition variable
    // it uses go out of scope.
    writer.join();
    EXPECT_EQ(status, EFI_NOT_FOUND);
    EXPECT_FALSE(let_go);
    top->Close(top);
}

}  // namespace
