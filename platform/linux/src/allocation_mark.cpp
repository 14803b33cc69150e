// The kernel's live allocations compared across a run, for checks after each input of a fuzz
// target: the bookkeeping is the teardown's leak report's (memory.cpp), the blocks are told apart
// by what they are, as a reloaded module allocates the same blocks at other addresses.
#include <cstdio>

#include "state.h"

namespace hk {
namespace {

struct Live {
    std::size_t count = 0;
    const void *caller = nullptr;  // one block's, to name the code
};

// Live blocks by what they are. A caller inside a module is known by the module and the offset, so
// a block its reload allocated again at another address is the same block.
std::map<AllocationMark::Block, Live> live_blocks() {
    detail::State &s = detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::map<const void *, std::string> sites;
    std::map<AllocationMark::Block, Live> out;
    for (const auto &[p, a] : s.allocations) {
        auto site = sites.try_emplace(a.caller);
        if (site.second) {
            site.first->second = detail::address_name(a.caller);
        }
        Live &live = out[{a.vmalloc ? 1 : 0, a.size, site.first->second}];
        ++live.count;
        live.caller = a.caller;
    }
    for (const auto &[addr, b] : s.pages) {
        if (b.kernel_held) {
            ++out[{2, b.size, {}}].count;
        }
    }
    return out;
}

}  // namespace

AllocationMark::AllocationMark() {
    for (const auto &[block, live] : live_blocks()) {
        blocks_.emplace(block, live.count);
    }
}

std::vector<std::string> AllocationMark::leaked() const {
    static const char *const kKinds[] = {"kmalloc", "vmalloc", "pages"};
    std::vector<std::string> out;
    for (const auto &[block, live] : live_blocks()) {
        auto before = blocks_.find(block);
        const std::size_t had = before == blocks_.end() ? 0 : before->second;
        for (std::size_t i = had; i < live.count; ++i) {
            char line[64];
            std::snprintf(line, sizeof(line), "unreferenced object (size %zu): %s", block.size,
                          kKinds[block.kind]);
            out.emplace_back(line);
            if (live.caller != nullptr) {
                out.back() += " from " + detail::code_name(live.caller);
            }
        }
    }
    return out;
}

void AllocationMark::check(const std::string &what) const {
    std::vector<std::string> lines = leaked();
    if (lines.empty()) {
        return;
    }
    lines.insert(lines.begin(),
                 "kmemleak: " + std::to_string(lines.size()) + " new suspected memory leaks after " + what);
    detail::die(lines);
}

}  // namespace hk
