// Input files checked for their kind and read through the descriptor the check opened: every kind
// that is no regular file is named, the ones the open itself fails on (a socket, a symbolic link to
// nothing) included, and none is waited on. Files written whole through a descriptor, or named with
// why not.
#include <host_io/files.h>

#include <fcntl.h>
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
        InputCase{"LinkLoop", [](const std::string &d) { fs::create_symlink("in", d + "/in"); },
                  "cannot be read: Too many levels of symbolic links"}),
    [](const ::testing::TestParamInfo<InputCase> &i) { return std::string(i.param.name); });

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
