// The kernel's live allocations compared across a run, for checks after each input of a fuzz
// target: the bookkeeping is the teardown's leak report's (memory.cpp), the blocks are told apart
// by what they are, as a reloaded module allocates the same blocks at other addresses.
#include <cstdio>

#include "state.h"

namespace hk {
namespace {

std::map<AllocationMark::Block, std::size_t> live_blocks() {
    detail::State &s = detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::map<AllocationMark::Block, std::size_t> out;
    for (const auto &[p, a] : s.allocations) {
        ++out[{a.vmalloc ? 1 : 0, a.size, a.caller}];
    }
    for (const auto &[addr, b] : s.pages) {
        if (b.kernel_held) {
            ++out[{2, b.size, nullptr}];
        }
    }
    return out;
}

}  // namespace

AllocationMark::AllocationMark() : blocks_(live_blocks()) {}

std::vector<std::string> AllocationMark::leaked() const {
    static const char *const kKinds[] = {"kmalloc", "vmalloc", "pages"};
    std::vector<std::string> out;
    for (const auto &[block, count] : live_blocks()) {
        auto before = blocks_.find(block);
        const std::size_t had = before == blocks_.end() ? 0 : before->second;
        for (std::size_t i = had; i < count; ++i) {
            char line[64];
            std::snprintf(line, sizeof(line), "unreferenced object (size %zu): %s", block.size,
                          kKinds[block.kind]);
            out.emplace_back(line);
            if (block.caller != nullptr) {
                out.back() += " from " + detail::code_name(block.caller);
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
