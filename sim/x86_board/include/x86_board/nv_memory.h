// The NV memory: a range of system memory (8 to 64 GiB) at one fixed address. It keeps its
// contents over a warm reset; a power loss, S5 or a full reset drops them (reads give zero again),
// as DRAM without the backup would.
//
// It costs host memory only for the pages the machine wrote, on every host. The range is made of
// private mappings of one small zero-filled shared-memory file: a read maps that file's pages and
// allocates nothing, whether or not the host kernel has a shared zero page; a write copies just its
// own page. So the pages written since the last power loss are exactly the range's anonymous pages,
// which the host's page map tells without reading the memory.
#ifndef X86_BOARD_NV_MEMORY_H
#define X86_BOARD_NV_MEMORY_H

#include <cstdint>
#include <functional>

namespace x86_board {

class NvMemory {
  public:
    // Where the board places the NV memory when the host lets it.
    static constexpr std::uint64_t kPreferredBase = 0x200000000000ull;
    // The zero-filled file mapped over and over; the range's size is a multiple of it.
    static constexpr std::uint64_t kChunk = 16ull << 20;
    static constexpr std::uint64_t kPage = 4096;

    // Throws std::system_error naming the failed host call when the range cannot be mapped.
    explicit NvMemory(std::uint64_t size);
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
    std::uint64_t size_;
    std::uint8_t *data_ = nullptr;
    int zero_fd_ = -1;
};

}  // namespace x86_board

#endif
