// NV memory as private mappings of one zero-filled file, on disk or in shared memory; written pages
// found in the host's page map (/proc/self/pagemap).
#include "x86_board/nv_memory.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace x86_board {

namespace {

[[noreturn]] void HostCallFailed(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), "nv memory: " + what);
}

// A page-map entry: bit 63 present, bit 62 swapped, bit 61 a file page (or shared anonymous).
// A page of the range that is present or swapped and not a file page is a private copy: written.
constexpr std::uint64_t kPresent = 1ull << 63;
constexpr std::uint64_t kSwapped = 1ull << 62;
constexpr std::uint64_t kFilePage = 1ull << 61;

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22  // Linux 5.14
#endif

bool Written(std::uint64_t entry) {
    return (entry & (kPresent | kSwapped)) != 0 && (entry & kFilePage) == 0;
}

// An unnamed regular file of one chunk in dir, or -1: a run killed at any moment leaves nothing
// behind. Left sparse: its page cache fills with zero folios as the range is read, at the size the
// file system gives, up to 2 MiB. Not on tmpfs: there it is shared memory like the fallback, only
// counted against the mount's size.
int DiskZeroFile(const std::string &dir) {
    struct statfs fs {};
    if (dir.empty() || ::statfs(dir.c_str(), &fs) != 0 || fs.f_type == TMPFS_MAGIC) {
        return -1;
    }
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(NvMemory::kChunk)) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// The shared-memory zero file, its pages allocated up front so a read never allocates one.
int MemoryZeroFile() {
    const int fd = ::memfd_create("nv-memory-zero", MFD_CLOEXEC);
    if (fd < 0) {
        HostCallFailed("memfd_create");
    }
    if (::ftruncate(fd, static_cast<off_t>(NvMemory::kChunk)) != 0 ||
        ::fallocate(fd, 0, 0, static_cast<off_t>(NvMemory::kChunk)) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        HostCallFailed("16 MiB zero file");
    }
    return fd;
}

void *HostReserve(void *hint, std::uint64_t bytes) {
    const int flags =
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (hint != nullptr ? MAP_FIXED_NOREPLACE : 0);
    return ::mmap(hint, bytes, PROT_NONE, flags, -1, 0);
}

}  // namespace

NvMemory::NvMemory(std::uint64_t size, const std::string &zero_dir) : NvMemory(size, zero_dir, {}) {}

NvMemory::NvMemory(std::uint64_t size, const std::string &zero_dir, HostCalls host)
    : host_(std::move(host)), size_(size) {
    if (!host_.reserve) {
        host_.reserve = HostReserve;
    }
    if (size_ == 0 || size_ % kChunk != 0) {
        errno = EINVAL;
        HostCallFailed("size " + std::to_string(size_) + " is not a multiple of 16 MiB");
    }
    zero_fd_ = DiskZeroFile(zero_dir);
    zero_file_on_disk_ = zero_fd_ >= 0;
    if (!zero_file_on_disk_) {
        zero_fd_ = MemoryZeroFile();
    }
    // Opened once, before anything is mapped: a host without it has no way to tell written pages.
    if (!host_.read_page_map) {
        page_map_fd_ = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
        if (page_map_fd_ < 0) {
            const int e = errno;
            ::close(zero_fd_);
            errno = e;
            HostCallFailed("open /proc/self/pagemap");
        }
    }
    // The range is reserved in one piece, 2 MiB-aligned so that huge pages can map it, then covered
    // chunk by chunk.
    reserved_size_ = size_;
    reserved_ = host_.reserve(reinterpret_cast<void *>(kPreferredBase), size_);
    if (reserved_ == MAP_FAILED) {
        // Some hosts (sanitizer runtimes) keep that range; any address serves as long as it stays put.
        // The slack lets the range start at the first 2 MiB boundary of the reservation.
        reserved_size_ = size_ + kHugePage;
        reserved_ = host_.reserve(nullptr, reserved_size_);
    }
    if (reserved_ == MAP_FAILED) {
        const int e = errno;
        close_files();
        errno = e;
        HostCallFailed("mmap of " + std::to_string(size_ >> 30) + " GiB");
    }
    const auto start = reinterpret_cast<std::uintptr_t>(reserved_);
    data_ = reinterpret_cast<std::uint8_t *>((start + kHugePage - 1) & ~(kHugePage - 1));
    for (std::uint64_t at = 0; at < size_; at += kChunk) {
        if (::mmap(data_ + at, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_NORESERVE,
                   zero_fd_, 0) == MAP_FAILED) {
            const int e = errno;
            ::munmap(reserved_, reserved_size_);
            close_files();
            errno = e;
            HostCallFailed("mmap of the zero file");
        }
    }
    if (zero_file_on_disk_) {
        // A host without huge pages for files ignores the advice and maps 4 KiB pages as they are read.
        ::madvise(data_, size_, MADV_HUGEPAGE);
    }
    map_zero_file();
}

// Maps every page of the range to the shared-memory zero file up front, in one call: a read then
// never faults, which on some hosts costs many times the read itself. Only page tables are
// allocated (2 MiB per GiB). A kernel without the call leaves the pages to fault in as they are
// read. The file on disk needs none of this: its faults map 2 MiB each.
void NvMemory::map_zero_file() {
    if (!zero_file_on_disk_) {
        ::madvise(data_, size_, MADV_POPULATE_READ);
    }
}

NvMemory::~NvMemory() {
    ::munmap(reserved_, reserved_size_);
    close_files();
}

void NvMemory::close_files() {
    ::close(zero_fd_);
    if (page_map_fd_ >= 0) {
        ::close(page_map_fd_);
    }
}

void NvMemory::lose_power() {
    // Drops the private copies; the range reads the zero file again.
    ::madvise(data_, size_, MADV_DONTNEED);
    map_zero_file();
}

// Reads the page-map entries of count pages from the virtual page first; on failure names the host
// call that failed, errno set.
const char *NvMemory::read_page_map(std::uint64_t first, std::uint64_t count, std::uint64_t *entries) const {
    if (host_.read_page_map) {
        return host_.read_page_map(first, count, entries) ? nullptr : "read the page map";
    }
    const auto want = static_cast<ssize_t>(count * sizeof(std::uint64_t));
    errno = 0;
    const bool read = ::pread(page_map_fd_, entries, static_cast<std::size_t>(want),
                              static_cast<off_t>(first * sizeof(std::uint64_t))) == want;
    if (!read && errno == 0) {
        errno = EIO;  // a short read
    }
    return read ? nullptr : "read /proc/self/pagemap";
}

void NvMemory::for_each_written(const std::function<void(std::uint64_t, std::uint64_t)> &fn) const {
    constexpr std::uint64_t kEntries = 1 << 16;  // 256 MiB of the range per read
    std::vector<std::uint64_t> entries(kEntries);
    std::uint64_t run_start = 0;
    std::uint64_t run_bytes = 0;
    for (std::uint64_t at = 0; at < size_; at += kEntries * kPage) {
        const std::uint64_t count = std::min(kEntries, (size_ - at) / kPage);
        if (const char *failed = read_page_map((base() + at) / kPage, count, entries.data())) {
            HostCallFailed(failed);
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t offset = at + i * kPage;
            if (!Written(entries[i])) {
                continue;
            }
            if (run_bytes != 0 && run_start + run_bytes == offset) {
                run_bytes += kPage;
                continue;
            }
            if (run_bytes != 0) {
                fn(run_start, run_bytes);
            }
            run_start = offset;
            run_bytes = kPage;
        }
    }
    if (run_bytes != 0) {
        fn(run_start, run_bytes);
    }
}

bool NvMemory::reads_zero(const void *p, std::uint64_t bytes) const {
    const auto at = reinterpret_cast<std::uint64_t>(p);
    if (at < base() || bytes > size_ || at - base() > size_ - bytes || bytes == 0) {
        return false;
    }
    const std::uint64_t first = at / kPage;
    const std::uint64_t count = (at + bytes - 1) / kPage - first + 1;
    std::vector<std::uint64_t> entries(count);
    return read_page_map(first, count, entries.data()) == nullptr &&
           std::none_of(entries.begin(), entries.end(), Written);
}

std::uint64_t NvMemory::written_bytes() const {
    std::uint64_t bytes = 0;
    for_each_written([&bytes](std::uint64_t, std::uint64_t n) { bytes += n; });
    return bytes;
}

}  // namespace x86_board
