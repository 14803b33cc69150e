// The ordered access log of a register window, kept compact: a sweep or a long poll logs
// millions of accesses, and the log's memory traffic would otherwise cost more than the access.
// Entries go into fixed chunks (no copying as it grows) as 16-byte records; the log is handed
// out as hwbus::Access records.
#ifndef SIM_ACCESS_LOG_H
#define SIM_ACCESS_LOG_H

#include <cstdint>
#include <memory>
#include <vector>

#include "hwbus/bus.h"

namespace sim {

class AccessLog {
  public:
    void add(bool is_write, std::uint32_t offset, unsigned width, std::uint64_t value) {
        if (count_ % kPerChunk == 0) {
            grow();
        }
        chunks_.back()[count_ % kPerChunk] =
            Entry{value, offset, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(is_write)};
        ++count_;
    }
    std::vector<hwbus::Access> all() const;
    void clear() {
        chunks_.clear();
        count_ = 0;
    }

  private:
    struct Entry {
        std::uint64_t value;
        std::uint32_t offset;
        std::uint8_t width;
        std::uint8_t is_write;
    };
    static_assert(sizeof(Entry) == 16);
    static constexpr std::size_t kPerChunk = 4096;
    void grow();

    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::size_t count_ = 0;
};

}  // namespace sim

#endif
