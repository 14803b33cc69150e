#include "nv_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace x86_server {

namespace {

constexpr std::uint64_t kBlock = 1ull << 20;

class Fd {
  public:
    explicit Fd(const std::string &path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Calls fn(offset, length) for each data region of the file, in order; holes are skipped.
template <typename Fn>
bool ForEachDataRegion(int fd, std::uint64_t file_size, Fn fn) {
    off_t at = 0;
    while (static_cast<std::uint64_t>(at) < file_size) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            return true;  // only a hole remains
        }
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            hole = static_cast<off_t>(file_size);
        }
        if (!fn(static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data))) {
            return false;
        }
        at = hole;
    }
    return true;
}

bool IsZero(const std::uint8_t *p, std::uint64_t n) {
    static const std::vector<std::uint8_t> zero(kBlock, 0);
    for (std::uint64_t off = 0; off < n; off += kBlock) {
        std::uint64_t len = std::min(kBlock, n - off);
        if (std::memcmp(p + off, zero.data(), len) != 0) {
            return false;
        }
    }
    return true;
}

std::uint64_t FirstNonZero(const std::uint8_t *p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        if (p[i] != 0) {
            return i;
        }
    }
    return n;
}

}  // namespace

bool LoadNvImage(const std::string &path, std::uint8_t *memory, std::uint64_t size, std::string &error) {
    Fd fd(path);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        error = "cannot read " + path;
        return false;
    }
    auto file_size = static_cast<std::uint64_t>(st.st_size);
    if (file_size > size) {
        error = path + " is larger than the NV memory";
        return false;
    }
    return ForEachDataRegion(fd.get(), file_size, [&](std::uint64_t off, std::uint64_t len) {
        if (::pread(fd.get(), memory + off, len, static_cast<off_t>(off)) != static_cast<ssize_t>(len)) {
            error = "short read of " + path;
            return false;
        }
        return true;
    });
}

std::optional<std::uint64_t> FirstNvDifference(const std::string &path, const std::uint8_t *memory,
                                               std::uint64_t size, std::string &error) {
    Fd fd(path);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    auto file_size = std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), size);
    std::optional<std::uint64_t> first;
    std::uint64_t checked = 0;  // memory below this offset is settled
    std::vector<std::uint8_t> buffer(kBlock);
    auto check_zero = [&](std::uint64_t from, std::uint64_t to) {
        if (first || from >= to || IsZero(memory + from, to - from)) {
            return;
        }
        first = from + FirstNonZero(memory + from, to - from);
    };
    bool ok = ForEachDataRegion(fd.get(), file_size, [&](std::uint64_t off, std::uint64_t len) {
        check_zero(checked, off);
        for (std::uint64_t at = off; !first && at < off + len; at += kBlock) {
            std::uint64_t n = std::min(kBlock, off + len - at);
            if (::pread(fd.get(), buffer.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) {
                error = "short read of " + path;
                return false;
            }
            if (std::memcmp(buffer.data(), memory + at, n) != 0) {
                for (std::uint64_t i = 0; i < n; ++i) {
                    if (buffer[i] != memory[at + i]) {
                        first = at + i;
                        break;
                    }
                }
            }
        }
        checked = off + len;
        return !first;
    });
    if (!ok && !error.empty()) {
        return std::nullopt;
    }
    check_zero(checked, size);
    return first;
}

bool DumpNvImage(const std::string &path, const std::uint8_t *data, std::uint64_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    constexpr std::uint64_t kPage = 4096;
    static const std::uint8_t zero[kPage] = {};
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (std::uint64_t off = 0; ok && off < size; off += kPage) {
        if (std::memcmp(data + off, zero, kPage) != 0) {
            ok = ::pwrite(fd, data + off, kPage, static_cast<off_t>(off)) == static_cast<ssize_t>(kPage);
        }
    }
    return ::close(fd) == 0 && ok;
}

}  // namespace x86_server
