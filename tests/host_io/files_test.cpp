// Files written whole through a descriptor, or named with why not.
#include <host_io/files.h>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
