// x86-server's appends to a file of its state (the BMC event log) at their own level: a file that
// cannot take the text gives the system's reason, which a whole run could show only on a full disk.
#include "state_files.h"

#include <ibv_test/temp_dir.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The process's file size limit at limit bytes, with SIGXFSZ ignored so a write past it fails with
// EFBIG; both as they were when it goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
        saved_action_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_action_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  private:
    rlimit saved_{};
    void (*saved_action_)(int) = SIG_DFL;
};

std::string Contents(const std::string &path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

struct AppendCase {
    const char *name;
    // Makes the log at path (an existing log holds "1 first\n") and appends the text; returns the
    // append's failure.
    std::function<std::string(const std::string &path)> append;
    const char *why;
};

class X86ServerEventLogAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(X86ServerEventLogAppend, ThatFailsGivesTheSystemsReason) {
    ibv_test::TempDir dir;
    EXPECT_EQ(GetParam().append(dir.path() + "/bmc-events.log"), GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(
    Files, X86ServerEventLogAppend,
    ::testing::Values(AppendCase{"IsADirectory",
                                 [](const std::string &path) {
                                     fs::create_directory(path);
                                     return x86_server::append_to_file(path, "2 second\n").why();
                                 },
                                 "cannot be written: Is a directory"},
                      // A file that may grow no more: the log keeps what it held.
                      AppendCase{"PastTheFileSizeLimit",
                                 [](const std::string &path) {
                                     std::ofstream(path) << "1 first\n";
                                     std::string why;
                                     {
                                         FileSizeLimit limit(fs::file_size(path));
                                         why = x86_server::append_to_file(path, "2 second\n").why();
                                     }
                                     EXPECT_EQ(Contents(path), "1 first\n");
                                     return why;
                                 },
                                 "cannot be written: File too large"},
                      // A full disk: every write the device takes fails as a full file system's does.
                      AppendCase{"OnAFullDisk",
                                 [](const std::string &) {
                                     return x86_server::append_to_file("/dev/full", "2 second\n").why();
                                 },
                                 "cannot be written: No space left on device"}),
    [](const ::testing::TestParamInfo<AppendCase> &i) { return std::string(i.param.name); });

}  // namespace
