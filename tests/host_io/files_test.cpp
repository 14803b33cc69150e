// Input files checked for their kind and read through the descriptor the check opened: every kind
// that is no regular file is named, the ones the open itself fails on (a socket, a symbolic link to
// nothing) included, and none is waited on. Files written whole through a descriptor, or named with
// why not.
#include <host_io/files.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "host-io-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// A socket's file at path: bound, then closed (the file stays).
void Socket(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0) << path;
    ::close(fd);
}

struct InputCase {
    const char *name;
    std::function<void(const std::string &d)> make;  // makes what "in" in the directory d is
    const char *text;  // check_input_file()'s and read_input_file()'s; "" when "in" is read
};

class InputFileTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputFileTest, CheckAndReadNameWhatTheFileIs) {
    const InputCase &c = GetParam();
    ScratchDir dir;
    std::ofstream(dir.path() + "/data") << "contents";
    c.make(dir.path());
    const std::string in = dir.path() + "/in";

    const host_io::FileProblem checked = host_io::check_input_file(in);
    std::string contents = "left over";
    const host_io::FileProblem read = host_io::read_input_file(in, contents);

    EXPECT_EQ(checked.text, c.text);
    EXPECT_EQ(read.text, c.text);
    // A kind is its own reason; a failed call's reason is its text without "cannot be read: ".
    const std::string reason = std::string(c.text).starts_with("cannot be read: ")
                                   ? std::string(c.text).substr(std::strlen("cannot be read: "))
                                   : c.text;
    EXPECT_EQ(read.reason, reason);
    if (read.ok()) {
        EXPECT_EQ(contents, "contents");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InputFileTest,
    ::testing::Values(
        InputCase{"RegularFile", [](const std::string &d) { fs::rename(d + "/data", d + "/in"); }, ""},
        InputCase{"LinkToARegularFile", [](const std::string &d) { fs::create_symlink("data", d + "/in"); },
                  ""},
        InputCase{"Missing", [](const std::string &) {}, "cannot be read: No such file or directory"},
        InputCase{"Directory", [](const std::string &d) { fs::create_directory(d + "/in"); },
                  "is a directory"},
        InputCase{"Fifo", [](const std::string &d) { EXPECT_EQ(::mkfifo((d + "/in").c_str(), 0644), 0); },
                  "is a FIFO, not a regular file"},
        InputCase{"Device", [](const std::string &d) { fs::create_symlink("/dev/null", d + "/in"); },
                  "is a character device, not a regular file"},
        // The open fails on these (ENXIO, ENOENT): what is there is looked at after it.
        InputCase{"Socket", [](const std::string &d) { Socket(d + "/in"); },
                  "is a socket, not a regular file"},
        InputCase{"LinkToASocket",
                  [](const std::string &d) {
                      Socket(d + "/socket");
                      fs::create_symlink("socket", d + "/in");
                  },
                  "is a socket, not a regular file"},
        InputCase{"LinkToNothing", [](const std::string &d) { fs::create_symlink("none", d + "/in"); },
                  "is a symbolic link to none, which does not exist"},
        // What the link names is there: a link, whose chain ends in nothing.
        InputCase{"LinkToALinkToNothing",
                  [](const std::string &d) {
                      fs::create_symlink("none", d + "/dangling");
                      fs::create_symlink("dangling", d + "/in");
                  },
                  "is a symbolic link to dangling, a symbolic link that leads to nothing"},
        InputCase{"LinkToALinkToALinkToNothing",
                  [](const std::string &d) {
                      fs::create_symlink("none", d + "/dangling");
                      fs::create_symlink(d + "/dangling", d + "/middle");
                      fs::create_symlink("middle", d + "/in");
                  },
                  "is a symbolic link to middle, a symbolic link that leads to nothing"},
        InputCase{"LinkLoop", [](const std::string &d) { fs::create_symlink("in", d + "/in"); },
                  "cannot be read: Too many levels of symbolic links"}),
    [](const ::testing::TestParamInfo<InputCase> &i) { return std::string(i.param.name); });

// A limit shorter than the file: no byte past it is read.
TEST(ReadInputFile, ReadsNoFurtherThanItsLimit) {
    ScratchDir dir;
    const std::string path = dir.path() + "/in";
    std::ofstream(path) << "contents";
    const struct {
        std::size_t limit;
        const char *contents;
    } rows[] = {{0, ""}, {3, "con"}, {7, "content"}, {8, "contents"}, {9, "contents"}};
    for (const auto &row : rows) {
        std::string contents = "left over";
        EXPECT_EQ(host_io::read_input_file(path, contents, row.limit).text, "") << row.limit;
        EXPECT_EQ(contents, row.contents) << row.limit;
    }
}

struct BoundedCase {
    const char *name;
    std::size_t size;   // of the file when it is opened
    std::size_t grown;  // bytes appended after the open, before the read
    std::size_t most;
    const char *text;  // the read's problem; "" when it is read whole
};

class ReadWholeTest : public ::testing::TestWithParam<BoundedCase> {};

// A file read whole is bounded: refused by its size, before a byte of it is read, or when it grows
// past the bound while it is read; never cut short.
TEST_P(ReadWholeTest, IsBoundedByTheMostItMayHold) {
    const BoundedCase &c = GetParam();
    ScratchDir dir;
    const std::string path = dir.path() + "/in";
    std::ofstream(path) << std::string(c.size, 'a');
    host_io::InputFile file;
    ASSERT_EQ(file.open(path).text, "");
    EXPECT_EQ(file.size(), c.size);
    std::ofstream(path, std::ios::app) << std::string(c.grown, 'b');
    std::string contents = "left over";

    const host_io::FileProblem read = file.read_whole(contents, c.most);

    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.reason, c.text);
    EXPECT_EQ(contents, read.ok() ? std::string(c.size, 'a') + std::string(c.grown, 'b') : "");
    // The size refusal reads nothing: the descriptor still stands at the file's start.
    if (c.grown == 0 && !read.ok()) {
        EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadWholeTest,
    ::testing::Values(BoundedCase{"Empty", 0, 0, 4, ""}, BoundedCase{"AtTheMost", 4, 0, 4, ""},
                      BoundedCase{"OneBytePastTheMost", 5, 0, 4, "is 5 bytes, more than the 4 it may hold"},
                      BoundedCase{"LargerThanOneReadsBuffer", 200000, 0, 100000,
                                  "is 200000 bytes, more than the 100000 it may hold"},
                      BoundedCase{"GrownToTheMost", 2, 2, 4, ""},
                      BoundedCase{"GrownPastTheMost", 2, 3, 4,
                                  "grew past the 4 bytes it may hold while it was read"}),
    [](const ::testing::TestParamInfo<BoundedCase> &i) { return std::string(i.param.name); });

// A huge sparse file is refused at once, by the size the one open saw.
TEST(ReadBoundedFile, RefusesAHugeSparseFileByItsSize) {
    ScratchDir dir;
    const std::string path = dir.path() + "/in";
    std::ofstream(path) << "";
    std::error_code ec;
    fs::resize_file(path, std::uint64_t{1} << 40, ec);
    if (ec) {
        GTEST_SKIP() << "no sparse 1 TiB file here: " << ec.message();
    }
    std::string contents = "left over";
    const host_io::FileProblem read = host_io::read_bounded_file(path, contents, 1 << 20);
    EXPECT_EQ(read.text, "is 1099511627776 bytes, more than the 1048576 it may hold");
    EXPECT_EQ(contents, "");
    EXPECT_EQ(contents.capacity(), std::string().capacity());
}

// A read that fails after some bytes (this process's memory, read up to an unmapped page) is the
// file's problem, not a shorter file taken as whole.
TEST(ReadWhole, NamesAReadErrorAfterSomeBytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    void *mapped = ::mmap(nullptr, static_cast<std::size_t>(page) * 3, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char *first = static_cast<char *>(mapped);
    std::memset(first, 'm', static_cast<std::size_t>(page));
    ASSERT_EQ(::munmap(first + page, static_cast<std::size_t>(page)), 0);
    host_io::InputFile memory;
    ASSERT_EQ(memory.open("/proc/self/mem").text, "");
    ASSERT_EQ(::lseek(memory.fd(), reinterpret_cast<off_t>(first), SEEK_SET), reinterpret_cast<off_t>(first));
    std::string contents = "left over";

    const host_io::FileProblem read = memory.read_whole(contents, 1 << 20);

    ::munmap(first, static_cast<std::size_t>(page));
    ::munmap(first + 2 * page, static_cast<std::size_t>(page));
    EXPECT_EQ(read.text, "cannot be read: Input/output error");
    EXPECT_EQ(read.reason, "Input/output error");
    EXPECT_EQ(contents, "");
}

// An input directory, or what is there instead, named as an input file's kind is.
TEST(CheckInputDir, NamesWhatIsThere) {
    ScratchDir dir;
    const std::string &d = dir.path();
    fs::create_directory(d + "/dir");
    fs::create_symlink("dir", d + "/link-to-dir");
    std::ofstream(d + "/file") << "contents";
    ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
    Socket(d + "/socket");
    fs::create_symlink("none", d + "/dangling");
    fs::create_symlink("dangling", d + "/link-to-dangling");
    const struct {
        std::string path;
        const char *text;
    } rows[] = {
        {d + "/dir", ""},
        {d + "/link-to-dir", ""},
        {d + "/file", "is a regular file, not a directory"},
        {d + "/fifo", "is a FIFO, not a directory"},
        {d + "/socket", "is a socket, not a directory"},
        {"/dev/null", "is a character device, not a directory"},
        {d + "/dangling", "is a symbolic link to none, which does not exist"},
        {d + "/link-to-dangling", "is a symbolic link to dangling, a symbolic link that leads to nothing"},
        {d + "/missing", "cannot be read: No such file or directory"},
        {d + "/file/sub", "cannot be read: Not a directory"}};
    for (const auto &row : rows) {
        EXPECT_EQ(host_io::check_input_dir(row.path).text, row.text) << row.path;
    }
}

// A new output file made in a directory through its descriptor: only a name of one file there,
// never followed through a link; a regular file of the name is cut and written.
TEST(OpenOutputFileAt, MakesTheFileInTheDirectoryItself) {
    ScratchDir dir;
    ScratchDir elsewhere;
    const std::string &d = dir.path();
    std::ofstream(d + "/old") << "old contents";
    std::ofstream(elsewhere.path() + "/target") << "kept";
    fs::create_symlink(elsewhere.path() + "/target", d + "/link");
    fs::create_symlink(elsewhere.path(), d + "/A");
    fs::create_directory(d + "/sub");
    ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
    const int dirfd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirfd, 0);
    const struct {
        std::string name;
        const char *text;  // "" when the file is opened and written
    } rows[] = {
        {"new", ""},
        {"old", ""},
        {"link", "is a symbolic link, not a regular file"},
        {"sub", "is a directory"},
        {"fifo", "is a FIFO, not a regular file"},
        {"A/target", "is not a file name in its directory"},
        {".", "is not a file name in its directory"},
        {"..", "is not a file name in its directory"},
        {"", "is not a file name in its directory"},
        {std::string("new\0x", 5), "is not a file name in its directory"},
    };
    for (const auto &row : rows) {
        int fd = -2;
        EXPECT_EQ(host_io::open_output_file_at(dirfd, row.name, fd).text, row.text) << row.name;
        if (*row.text == '\0') {
            ASSERT_GE(fd, 0) << row.name;
            EXPECT_TRUE(host_io::write_whole(fd, "table").ok());
            ::close(fd);
            std::string read;
            ASSERT_TRUE(host_io::read_input_file(d + "/" + row.name, read).ok()) << row.name;
            EXPECT_EQ(read, "table") << row.name;
        } else {
            EXPECT_EQ(fd, -1) << row.name;
        }
    }
    ::close(dirfd);
    std::string kept;
    ASSERT_TRUE(host_io::read_input_file(elsewhere.path() + "/target", kept).ok());
    EXPECT_EQ(kept, "kept");
}

TEST(WriteWhole, WritesEveryByteOrSaysWhyNot) {
    ScratchDir dir;
    const std::string path = dir.path() + "/out";
    const std::string contents(3 << 20, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(host_io::write_whole(fd, contents).text, "");
    ::close(fd);
    std::string read;
    ASSERT_TRUE(host_io::read_input_file(path, read).ok());
    EXPECT_TRUE(read == contents) << read.size() << " bytes read back";

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const host_io::FileProblem problem = host_io::write_whole(full, "x");
    ::close(full);
    EXPECT_EQ(problem.text, "cannot be written: No space left on device");
    EXPECT_EQ(problem.reason, "No space left on device");
}

}  // namespace
