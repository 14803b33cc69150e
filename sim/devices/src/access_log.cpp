/*
 * Allocates the log's chunks and unpacks its entries, oldest first, into bus access records; entry
 * 5000 is slot 904 of chunk 1.
 */
#include "sim/access_log.h"

namespace sim {

void AccessLog::grow() {
    // Entries start uninitialised; add() fills each one before count_ covers it.
    chunks_.push_back(std::make_unique_for_overwrite<Entry[]>(kPerChunk));
}

std::vector<hwbus::Access> AccessLog::all() const {
    std::vector<hwbus::Access> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry &e = chunks_[i / kPerChunk][i % kPerChunk];
        out.push_back(hwbus::Access{e.is_write != 0, e.offset, e.width, e.value});
    }
    return out;
}

}  // namespace sim
