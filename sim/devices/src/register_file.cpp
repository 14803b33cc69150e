#include "sim/register_file.h"

namespace sim {

namespace {

std::uint64_t mask_of(unsigned width)
{
    return width >= 4 ? 0xffffffffULL : (1ULL << (8 * width)) - 1;
}

}  // namespace

std::uint32_t RegisterFile::current_locked(std::uint64_t aligned) const
{
    auto it = regs_.find(aligned);
    if (it != regs_.end() && it->second.written) {
        return it->second.value;
    }
    auto r = reset_.find(aligned);
    return r == reset_.end() ? 0 : r->second;
}

std::uint64_t RegisterFile::read(std::uint64_t offset, unsigned width)
{
    std::function<void()> hook;
    std::uint64_t aligned = offset & ~3ULL;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        auto h = read_hooks_.find(aligned);
        if (h != read_hooks_.end()) {
            hook = h->second;
        }
    }
    if (hook) {
        hook();
    }
    std::lock_guard<std::recursive_mutex> g(mutex_);
    std::uint32_t v = current_locked(aligned);
    auto late = late_.find(aligned);
    if (late != late_.end()) {
        if (late->second.reads_left == 0) {
            regs_[aligned] = Reg{late->second.value, true};
            v = late->second.value;
            late_.erase(late);
        } else {
            --late->second.reads_left;
        }
    }
    std::uint64_t result = width == 8 ? (static_cast<std::uint64_t>(current_locked(aligned + 4)) << 32) | v
                                      : (v >> (8 * (offset & 3))) & mask_of(width);
    log_.push_back({false, offset, width, result});
    return result;
}

void RegisterFile::write(std::uint64_t offset, unsigned width, std::uint64_t value)
{
    std::uint64_t aligned = offset & ~3ULL;
    std::function<void(std::uint32_t)> hook;
    std::uint32_t now;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        log_.push_back({true, offset, width, value});
        std::uint32_t old = current_locked(aligned);
        unsigned shift = 8 * static_cast<unsigned>(offset & 3);
        auto lane = static_cast<std::uint32_t>(mask_of(width) << shift);
        auto incoming = static_cast<std::uint32_t>(value << shift);
        std::uint32_t ro = ro_.count(aligned) != 0 ? ro_[aligned] : 0;
        std::uint32_t w1c = w1c_.count(aligned) != 0 ? w1c_[aligned] : 0;
        std::uint32_t sc = sc_.count(aligned) != 0 ? sc_[aligned] : 0;
        std::uint32_t writable = lane & ~ro & ~w1c;
        now = (old & ~writable) | (incoming & writable);
        now &= ~(incoming & lane & w1c);  // write 1 to clear
        now &= ~sc;                       // self-clearing bits never read back as set
        regs_[aligned] = Reg{now, true};
        if (width == 8) {
            regs_[aligned + 4] = Reg{static_cast<std::uint32_t>(value >> 32), true};
        }
        auto h = write_hooks_.find(aligned);
        if (h != write_hooks_.end()) {
            hook = h->second;
        }
    }
    if (hook) {
        hook(static_cast<std::uint32_t>(value << (8 * (offset & 3))));
    }
}

std::uint32_t RegisterFile::peek(std::uint64_t offset) const
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return current_locked(offset & ~3ULL);
}

void RegisterFile::poke(std::uint64_t offset, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    regs_[offset & ~3ULL] = Reg{value, true};
}

void RegisterFile::set_reset(std::uint64_t offset, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    reset_[offset & ~3ULL] = value;
}

void RegisterFile::set_read_only(std::uint64_t offset, std::uint32_t mask)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    ro_[offset & ~3ULL] = mask;
}

void RegisterFile::set_write_1_to_clear(std::uint64_t offset, std::uint32_t mask)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    w1c_[offset & ~3ULL] = mask;
}

void RegisterFile::set_self_clearing(std::uint64_t offset, std::uint32_t mask)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    sc_[offset & ~3ULL] = mask;
}

void RegisterFile::value_after_reads(std::uint64_t offset, unsigned n, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    late_[offset & ~3ULL] = Late{n, value};
}

void RegisterFile::on_write(std::uint64_t offset, std::function<void(std::uint32_t)> fn)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    write_hooks_[offset & ~3ULL] = std::move(fn);
}

void RegisterFile::on_read(std::uint64_t offset, std::function<void()> fn)
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    read_hooks_[offset & ~3ULL] = std::move(fn);
}

void RegisterFile::clear_log()
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    log_.clear();
}

void RegisterFile::reset()
{
    std::lock_guard<std::recursive_mutex> g(mutex_);
    regs_.clear();
    late_.clear();
}

}  // namespace sim
