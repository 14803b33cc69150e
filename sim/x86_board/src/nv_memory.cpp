// NV memory as an anonymous private mapping without swap reservation.
#include "x86_board/nv_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace x86_board {

NvMemory::NvMemory(std::uint64_t size) : size_(size) {
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void *p = ::mmap(reinterpret_cast<void *>(kPreferredBase), size_, PROT_READ | PROT_WRITE,
                     flags | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) {
        // Some hosts (sanitizer runtimes) keep that range; any address serves as long as it stays put.
        p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, flags, -1, 0);
    }
    if (p == MAP_FAILED) {
        std::fprintf(stderr, "nv memory: mmap of %llu bytes: %s\n", static_cast<unsigned long long>(size_),
                     std::strerror(errno));
        std::abort();
    }
    data_ = static_cast<std::uint8_t *>(p);
    // Huge pages where the host has them: reading untouched gigabytes then maps the huge zero page
    // once per 2 MiB instead of faulting per 4 KiB.
    ::madvise(data_, size_, MADV_HUGEPAGE);
}

NvMemory::~NvMemory() {
    ::munmap(data_, size_);
}

void NvMemory::lose_power() {
    ::madvise(data_, size_, MADV_DONTNEED);
}

std::uint64_t NvMemory::resident_bytes() const {
    // Anonymous pages of the mapping in /proc/self/smaps: pages only read map the shared zero page
    // and are not counted, which is what tells a read-only scan from a write.
    std::FILE *smaps = std::fopen("/proc/self/smaps", "r");
    if (smaps == nullptr) {
        return 0;
    }
    char line[512];
    bool ours = false;
    std::uint64_t kib = 0;
    while (std::fgets(line, sizeof(line), smaps) != nullptr) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line, "%llx-%llx ", &start, &end) == 2 && std::strchr(line, '-') != nullptr &&
            std::strncmp(line, "Anonymous", 9) != 0) {
            ours = start < base() + size_ && end > base();
            continue;
        }
        unsigned long long value = 0;
        if (ours && std::sscanf(line, "Anonymous: %llu kB", &value) == 1) {
            kib += value;
        }
    }
    std::fclose(smaps);
    return kib * 1024;
}

}  // namespace x86_board
