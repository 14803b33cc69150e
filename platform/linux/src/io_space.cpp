// The address range ioremap cookies come from: first fit over free spans, merged when freed, so
// address space returns to use after iounmap however often a driver maps and unmaps.
#include "state.h"

namespace hk::detail {

IoSpace::IoSpace(std::uint64_t begin, std::uint64_t end)
{
    free_[begin] = end - begin;
}

std::optional<std::uint64_t> IoSpace::alloc(std::uint64_t size)
{
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second >= size) {
            std::uint64_t at = it->first;
            std::uint64_t left = it->second - size;
            free_.erase(it);
            if (left != 0) {
                free_[at + size] = left;
            }
            return at;
        }
    }
    return std::nullopt;
}

void IoSpace::free(std::uint64_t at, std::uint64_t size)
{
    auto next = free_.lower_bound(at);
    if (next != free_.end() && at + size == next->first) {
        size += next->second;
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == at) {
            prev->second += size;
            return;
        }
    }
    free_[at] = size;
}

}  // namespace hk::detail
