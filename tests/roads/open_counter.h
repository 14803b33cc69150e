// How often each watched file is opened while the watch holds: from inotify's IN_OPEN events.
#ifndef ROADS_OPEN_COUNTER_H
#define ROADS_OPEN_COUNTER_H

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace roads {

class OpenCounter {
  public:
    OpenCounter() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenCounter() { ::close(fd_); }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    void watch(const std::string &path) {
        // Closes watched too: two opens in a row, unread, would be one event.
        const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE);
        ASSERT_GE(wd, 0) << path;
        names_[wd] = std::filesystem::path(path).filename().string();
        opens_[names_[wd]] = 0;
    }
    // Each watched file's name and its opens so far.
    std::map<std::string, int> opens() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                opens_[names_[event->wd]] += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens_;
    }

  private:
    int fd_;
    std::map<int, std::string> names_;
    std::map<std::string, int> opens_;
};

}  // namespace roads

#endif
