// The NV memory: a range of system memory (8 to 64 GiB) at one fixed address. It keeps its
// contents over a warm reset; a power loss, S5 or a full reset drops them (reads give zero again),
// as DRAM without the backup would.
//
// It costs host memory only for the pages the machine wrote, on every host. The range is made of
// private mappings of one small zero-filled file: a read maps that file's pages and allocates
// nothing, whether or not the host kernel has a shared zero page; a write copies just its own 4 KiB
// page. So the pages written since the last power loss are exactly the range's anonymous pages,
// which the host's page map tells without reading the memory.
//
// It is also fast to read on every host. Where the zero file is a regular file on a file system
// that gives its page cache large folios, the range is 2 MiB-aligned and asks for huge pages, so a
// first read maps 2 MiB at a time instead of paying a fault per 4 KiB page (tens of seconds per
// 8 GiB on hosts where a first touch is slow). Where no such file can be made, the zero file is
// shared memory and the range is mapped page by page up front.
#ifndef X86_BOARD_NV_MEMORY_H
#define X86_BOARD_NV_MEMORY_H

#include <cstdint>
#include <functional>
#include <string>

namespace x86_board {

class NvMemory {
  public:
    // Where the board places the NV memory when the host lets it.
    static constexpr std::uint64_t kPreferredBase = 0x200000000000ull;
    // The zero-filled file mapped over and over; the range's size is a multiple of it.
    static constexpr std::uint64_t kChunk = 16ull << 20;
    static constexpr std::uint64_t kPage = 4096;
    static constexpr std::uint64_t kHugePage = 2ull << 20;

    // Test face: the host calls whose outcomes a host cannot be made to vary (where it places a
    // reservation, whether a page is swapped out). An empty member is the host's own call.
    struct HostCalls {
        // Reserves bytes of inaccessible address space: exactly at hint or MAP_FAILED, or anywhere
        // when hint is null.
        std::function<void *(void *hint, std::uint64_t bytes)> reserve;
        // Fills entries with the page-map entries (as /proc/self/pagemap holds them) of count pages
        // from the virtual page first; false, errno set, when it cannot.
        std::function<bool(std::uint64_t first, std::uint64_t count, std::uint64_t *entries)> read_page_map;
    };

    // The zero file is made in zero_dir (unnamed, gone with the mapping); with zero_dir empty or
    // unable to hold it, it is shared memory. Throws std::system_error naming the failed host call
    // when the range cannot be mapped or the host's page map cannot be opened.
    explicit NvMemory(std::uint64_t size, const std::string &zero_dir = {});
    NvMemory(std::uint64_t size, const std::string &zero_dir, HostCalls host);
    ~NvMemory();
    NvMemory(const NvMemory &) = delete;
    NvMemory &operator=(const NvMemory &) = delete;

    std::uint64_t base() const { return reinterpret_cast<std::uint64_t>(data_); }
    std::uint64_t size() const { return size_; }
    std::uint8_t *data() { return data_; }
    const std::uint8_t *data() const { return data_; }

    // Power loss, S5 or full reset: contents gone, host pages returned.
    void lose_power();

    // Calls fn(offset, bytes) for each run of pages written since the last power loss, in address
    // order; every other byte of the range reads zero. The memory itself is not read.
    void for_each_written(const std::function<void(std::uint64_t, std::uint64_t)> &fn) const;
    // Bytes of the pages written since the last power loss: the host memory the range holds.
    std::uint64_t written_bytes() const;
    // True when [p, p + bytes) lies in the range and none of its pages was written since the last
    // power loss, so it reads zero; told by the page map, without reading the memory.
    bool reads_zero(const void *p, std::uint64_t bytes) const;

  private:
    void map_zero_file();
    void close_files();
    const char *read_page_map(std::uint64_t first, std::uint64_t count, std::uint64_t *entries) const;

    HostCalls host_;
    std::uint64_t size_;
    std::uint8_t *data_ = nullptr;
    void *reserved_ = nullptr;  // the reservation the range was cut from (larger when aligned by hand)
    std::uint64_t reserved_size_ = 0;
    int zero_fd_ = -1;
    int page_map_fd_ = -1;  // /proc/self/pagemap, unless the host calls read the page map
    bool zero_file_on_disk_ = false;
};

}  // namespace x86_board

#endif
