#include "nv_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "runner/host.h"

namespace x86_server {

namespace {

constexpr std::uint64_t kBlock = 1ull << 20;
constexpr std::uint64_t kPage = x86_board::NvMemory::kPage;

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    // Closes the file held and holds fd.
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Closes now, for a caller that needs close's own result.
    int close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

  private:
    int fd_;
};

using Regions = std::vector<std::pair<std::uint64_t, std::uint64_t>>;  // offset, bytes

runner::Status unreadable(const std::string &path) {
    return runner::Status::failure("cannot read " + path + ": " + std::strerror(errno));
}

// Opens an image for reading into fd (-1 after a failure); a FIFO or device is refused, not waited
// on or read without end.
runner::Status open_image(const std::string &path, Fd &fd, std::uint64_t &size) {
    fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        runner::Status failed = unreadable(path);
        fd.reset(-1);
        return failed;
    }
    if (!S_ISREG(st.st_mode)) {
        fd.reset(-1);
        // Named as the runner's input check names it (what the open followed a link to).
        const runner::Status kind = runner::check_input_file(path);
        return runner::Status::failure(path + " " + (kind.ok() ? "is not a regular file" : kind.why()));
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return {};
}

runner::Status larger_than_the_nv_memory(const std::string &path) {
    return runner::Status::failure(path + " is larger than the NV memory");
}

// The file's data regions, in order; holes are left out.
bool data_regions(int fd, std::uint64_t file_size, Regions &out) {
    off_t at = 0;
    while (static_cast<std::uint64_t>(at) < file_size) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            return errno == ENXIO;  // only a hole remains
        }
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            hole = static_cast<off_t>(file_size);
        }
        out.emplace_back(static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data));
        at = hole;
    }
    return true;
}

// A read that fails names its error; a file that ends early (cut meanwhile) is a short read.
runner::Status read_all(int fd, const std::string &path, std::uint8_t *out, std::uint64_t bytes,
                        std::uint64_t offset) {
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, out, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return unreadable(path);
        }
        if (n == 0) {
            return runner::Status::failure("short read of " + path);
        }
        out += n;
        bytes -= static_cast<std::uint64_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

bool is_zero(const std::uint8_t *p, std::uint64_t n) {
    static const std::uint8_t kZeros[kPage] = {};
    for (std::uint64_t at = 0; at < n; at += kPage) {
        if (std::memcmp(p + at, kZeros, std::min(kPage, n - at)) != 0) {
            return false;
        }
    }
    return true;
}

std::uint64_t first_non_zero(const std::uint8_t *p, std::uint64_t n) {
    return static_cast<std::uint64_t>(std::find_if(p, p + n, [](std::uint8_t b) { return b != 0; }) - p);
}

}  // namespace

runner::Status load_nv_image(const std::string &path, x86_board::NvMemory &nv) {
    std::uint64_t file_size = 0;
    Fd fd(-1);
    if (runner::Status opened = open_image(path, fd, file_size); !opened.ok()) {
        return opened;
    }
    return load_nv_image(fd.get(), path, nv);
}

runner::Status load_nv_image(int fd, const std::string &path, x86_board::NvMemory &nv) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return unreadable(path);
    }
    const auto file_size = static_cast<std::uint64_t>(st.st_size);
    if (file_size > nv.size()) {
        return larger_than_the_nv_memory(path);
    }
    Regions regions;
    if (!data_regions(fd, file_size, regions)) {
        return unreadable(path);
    }
    // Zero pages of the file are not copied over memory that reads zero, so they cost nothing.
    std::vector<std::uint8_t> buffer(kBlock);
    for (const auto &[offset, bytes] : regions) {
        for (std::uint64_t at = offset; at < offset + bytes; at += kBlock) {
            const std::uint64_t n = std::min(kBlock, offset + bytes - at);
            if (runner::Status read = read_all(fd, path, buffer.data(), n, at); !read.ok()) {
                return read;
            }
            for (std::uint64_t page = 0; page < n; page += kPage) {
                const std::uint64_t len = std::min(kPage, n - page);
                std::uint8_t *dst = nv.data() + at + page;
                if (!is_zero(buffer.data() + page, len) || !is_zero(dst, len)) {
                    std::memcpy(dst, buffer.data() + page, len);
                }
            }
        }
    }
    return {};
}

runner::Status check_nv_image_size(const std::string &path, std::uint64_t file_size, std::uint64_t nv_size) {
    return file_size > nv_size ? larger_than_the_nv_memory(path) : runner::Status();
}

runner::Status find_nv_difference(const std::string &path, const x86_board::NvMemory &nv,
                                  std::optional<std::uint64_t> &first) {
    first.reset();
    std::uint64_t file_size = 0;
    Fd fd(-1);
    if (runner::Status opened = open_image(path, fd, file_size); !opened.ok()) {
        return opened;
    }
    Regions regions;
    if (!data_regions(fd.get(), std::min(file_size, nv.size()), regions)) {
        return unreadable(path);
    }
    const std::uint8_t *memory = nv.data();
    // The file's data against memory, region by region in order.
    std::vector<std::uint8_t> buffer(kBlock);
    for (const auto &[offset, length] : regions) {
        const std::uint64_t end = std::min(offset + length, nv.size());
        for (std::uint64_t at = offset; !first && at < end; at += kBlock) {
            const std::uint64_t n = std::min(kBlock, end - at);
            if (runner::Status read = read_all(fd.get(), path, buffer.data(), n, at); !read.ok()) {
                return read;
            }
            const auto [mine, theirs] = std::mismatch(buffer.data(), buffer.data() + n, memory + at);
            if (mine != buffer.data() + n) {
                first = at + static_cast<std::uint64_t>(mine - buffer.data());
            }
        }
        if (first) {
            break;
        }
    }
    // Outside the file's data, memory must read zero: only pages the machine wrote can differ.
    std::optional<std::uint64_t> first_outside;
    nv.for_each_written([&](std::uint64_t offset, std::uint64_t bytes) {
        for (std::uint64_t at = offset; !first_outside && at < offset + bytes;) {
            auto region = std::find_if(regions.begin(), regions.end(),
                                       [at](const auto &r) { return at < r.first + r.second; });
            const std::uint64_t gap_end = region == regions.end()
                                              ? offset + bytes
                                              : std::min(offset + bytes, std::max(at, region->first));
            if (gap_end > at) {
                if (const std::uint64_t i = first_non_zero(memory + at, gap_end - at); i < gap_end - at) {
                    first_outside = at + i;
                }
                at = gap_end;
            } else {
                at = std::min(offset + bytes, region->first + region->second);
            }
        }
    });
    if (first_outside && (!first || *first_outside < *first)) {
        first = first_outside;
    }
    return {};
}

runner::Status save_nv_image(const std::string &path, const x86_board::NvMemory &nv) {
    // A stop while it is written removes it (a file-size limit's signal among the stops).
    runner::StateTempFile temp(path + ".tmp-XXXXXX");
    if (temp.fd() < 0) {
        return runner::Status::failure("cannot create " + temp.path() + ": " + std::strerror(temp.error()));
    }
    bool ok = ::fchmod(temp.fd(), 0644) == 0 && ::ftruncate(temp.fd(), static_cast<off_t>(nv.size())) == 0;
    // Why it failed, kept from the call that did: the walk of the written pages may set errno again.
    int error = ok ? 0 : errno;
    const std::uint8_t *memory = nv.data();
    nv.for_each_written([&](std::uint64_t offset, std::uint64_t bytes) {
        for (std::uint64_t at = offset; ok && at < offset + bytes; at += kPage) {
            if (!is_zero(memory + at, kPage)) {
                errno = 0;
                ok = ::pwrite(temp.fd(), memory + at, kPage, static_cast<off_t>(at)) ==
                     static_cast<ssize_t>(kPage);
                if (!ok) {
                    error = errno != 0 ? errno : ENOSPC;  // a short write: the file system is full
                }
            }
        }
    });
    if (ok && temp.close() == 0 && temp.replace(path)) {
        return {};
    }
    return runner::Status::failure("cannot write " + path + ": " + std::strerror(ok ? errno : error));
}

bool nv_image_holds_data(const std::string &path) {
    std::uint64_t size = 0;
    Fd fd(-1);
    Regions regions;
    return open_image(path, fd, size).ok() && data_regions(fd.get(), size, regions) && !regions.empty();
}

}  // namespace x86_server
