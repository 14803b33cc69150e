// The NV memory: a range of system memory (8 to 64 GiB) at one fixed address, as a sparse mapping
// that takes host memory only for pages written. It keeps its contents over a warm reset; a power
// loss, S5 or a full reset drops them (pages freed, reads give zero), as DRAM without the backup
// would.
#ifndef X86_BOARD_NV_MEMORY_H
#define X86_BOARD_NV_MEMORY_H

#include <cstdint>

namespace x86_board {

class NvMemory {
  public:
    // Where the board places the NV memory when the host lets it.
    static constexpr std::uint64_t kPreferredBase = 0x200000000000ull;

    explicit NvMemory(std::uint64_t size);
    ~NvMemory();
    NvMemory(const NvMemory &) = delete;
    NvMemory &operator=(const NvMemory &) = delete;

    std::uint64_t base() const { return reinterpret_cast<std::uint64_t>(data_); }
    std::uint64_t size() const { return size_; }
    std::uint8_t *data() { return data_; }

    // Power loss, S5 or full reset: contents gone, host pages returned.
    void lose_power();
    // Bytes of host memory the mapping holds (pages written since the last power loss).
    std::uint64_t resident_bytes() const;

  private:
    std::uint64_t size_;
    std::uint8_t *data_ = nullptr;
};

}  // namespace x86_board

#endif
