// What a test renames into the place of a file a loader has read (a kernel module, a firmware image),
// to show that the load goes on from what it read and never opens the file by its name again.
#ifndef REPLACED_FILE_REPLACED_FILE_H
#define REPLACED_FILE_REPLACED_FILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

namespace replaced_file {

struct Kind {
    const char *name;
    void (*make)(const std::string &path);
};

inline void PrintTo(const Kind &kind, std::ostream *os) {
    *os << kind.name;
}

// A FIFO with no writer: a load that opened it would wait for ever. An empty file: one that mapped
// it would fail.
inline const Kind kKinds[] = {
    {"Fifo", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }},
    {"EmptyFile", [](const std::string &path) { std::ofstream{path}.flush(); }},
};

// A file of a kind made in dir, renamed over another by put_over(). While it lives, a reader left
// waiting on it (a FIFO) is released: it reads the FIFO's end and fails instead of waiting for a
// writer for ever, so a load that did open it fails the test rather than hang it.
class Replacement {
  public:
    Replacement(const std::string &dir, const Kind &kind)
        : path_(dir + "/replacement"), second_name_(path_ + ".link") {
        kind.make(path_);
        // A second name of the same file, which the rename leaves in place for the release.
        EXPECT_EQ(::link(path_.c_str(), second_name_.c_str()), 0) << path_;
        release_ = std::thread([this] {
            while (!done_) {
                const int fd = ::open(second_name_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~Replacement() {
        done_ = true;
        release_.join();
    }
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    void put_over(const std::string &path) const { std::filesystem::rename(path_, path); }

  private:
    const std::string path_;
    const std::string second_name_;
    std::atomic<bool> done_{false};
    std::thread release_;
};

}  // namespace replaced_file

#endif
