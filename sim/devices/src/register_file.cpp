/*
 * Serves bus accesses from sparse pages of registers and records them in order. One mutex guards
 * registers, pending late values, hook tables and log, and the helpers ending in _locked need it
 * held. Hooks are copied under the lock and run after its release, so they may call back into the
 * same register file. A read runs its hooks before fetching the value, a write after storing it.
 */
#include "sim/register_file.h"

#include <stdexcept>

namespace sim {

namespace {

// Returns 0xFF for width 1 and 0xFFFF for 2. Width 8 must not reach the shift, as shifting a
// 64-bit value by 64 is undefined.
std::uint64_t mask_of(unsigned width) {
    return width >= 4 ? 0xffffffffULL : (1ULL << (8 * width)) - 1;
}

}  // namespace

RegisterFile::RegisterFile(std::string name, std::uint64_t size)
    : name_(std::move(name)), size_(size), pages_((size + (1ULL << kPageShift) - 1) >> kPageShift) {
    // The log keeps offsets in 32 bits, so the limit ensures that none inside the window is
    // truncated.
    if (size > 0xffffffffULL) {
        throw std::invalid_argument(name_ + ": a register window is smaller than 4 GiB");
    }
}

// Returns null for a page nobody has touched, so reading does not allocate. Offset 0x2A10 is page
// 2, entry 0xA10 / 4 = 644.
const RegisterFile::Reg *RegisterFile::find_locked(std::uint64_t aligned) const {
    std::uint64_t page = aligned >> kPageShift;
    if (page >= pages_.size() || pages_[page] == nullptr) {
        return nullptr;
    }
    return &(*pages_[page])[(aligned & ((1ULL << kPageShift) - 1)) / 4];
}

// Creates the page on demand. Growing the table moves only pointers, so references to registers
// stay valid.
RegisterFile::Reg &RegisterFile::at_locked(std::uint64_t aligned) {
    std::uint64_t page = aligned >> kPageShift;
    if (page >= pages_.size()) {
        pages_.resize(page + 1);  // the test face may reach past the bus window
    }
    if (pages_[page] == nullptr) {
        pages_[page] = std::make_unique<Page>();
    }
    return (*pages_[page])[(aligned & ((1ULL << kPageShift) - 1)) / 4];
}

bool RegisterFile::accepts(std::uint64_t offset, unsigned width) const {
    bool width_ok = width == 1 || width == 2 || width == 4 || width == 8;
    // The order matters: a zero width never reaches the modulo, and offset < size_ keeps the
    // subtraction from wrapping.
    return width_ok && offset % width == 0 && offset < size_ && width <= size_ - offset;
}

void RegisterFile::run_read_hooks(std::uint64_t aligned, unsigned regs) {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (unsigned i = 0; i < regs; ++i) {
            auto h = read_hooks_.find(aligned + 4 * i);
            if (h != read_hooks_.end()) {
                hooks.push_back(h->second);
            }
        }
    }
    for (auto &hook : hooks) {
        hook();
    }
}

// Counts down a pending late value: with n = 2, two reads return the old value and the third
// installs and returns the new one, regardless of the write masks.
std::uint32_t RegisterFile::read_reg_locked(std::uint64_t aligned) {
    const Reg *r = find_locked(aligned);
    if (r == nullptr) {
        return 0;
    }
    if ((r->flags & kLate) == 0) {
        return r->current();
    }
    // The lookup is not checked, because kLate is set and cleared under the same lock as its late_
    // entry.
    auto late = late_.find(aligned);
    if (late->second.reads_left > 0) {
        --late->second.reads_left;
        return r->current();
    }
    Reg &w = at_locked(aligned);
    w.value = late->second.value;
    w.flags = static_cast<std::uint8_t>((w.flags | kWritten) & ~kLate);
    late_.erase(late);
    return w.value;
}

std::uint64_t RegisterFile::read(std::uint64_t offset, unsigned width) {
    std::uint64_t aligned = offset & ~3ULL;
    // Spares windows without read hooks an extra lock. The acquire pairs with the release in
    // on_read().
    if (any_read_hook_.load(std::memory_order_acquire)) {
        run_read_hooks(aligned, width == 8 ? 2 : 1);
    }
    std::lock_guard<std::mutex> g(mutex_);
    std::uint64_t result;
    if (width == 8) {
        std::uint32_t low = read_reg_locked(aligned);
        result = (static_cast<std::uint64_t>(read_reg_locked(aligned + 4)) << 32) | low;
    } else {
        // Shifts the addressed bytes down; a one-byte read at offset 0x102 returns bits 23:16 of
        // register 0x100.
        result = (read_reg_locked(aligned) >> (8 * (offset & 3))) & mask_of(width);
    }
    log_.add(false, static_cast<std::uint32_t>(offset), width, result);
    return result;
}

bool RegisterFile::write_reg_locked(std::uint64_t aligned, std::uint32_t lane, std::uint32_t incoming) {
    Reg &r = at_locked(aligned);
    // Bits outside the lane, read-only bits and write-1-to-clear bits keep their value at first.
    // With 0xF0 stored and a clear mask of 0xF0, writing 0x30 leaves 0xC0.
    std::uint32_t writable = lane & ~r.ro & ~r.w1c;
    std::uint32_t now = (r.current() & ~writable) | (incoming & writable);
    now &= ~(incoming & lane & r.w1c);  // write 1 to clear
    now &= ~r.sc;                       // self-clearing bits never read back as set
    r.value = now;
    r.flags |= kWritten;
    return (r.flags & kWriteHook) != 0;
}

void RegisterFile::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    std::uint64_t aligned = offset & ~3ULL;
    // (register, value the access wrote to it) for each register with a write hook
    std::vector<std::pair<std::function<void(std::uint32_t)>, std::uint32_t>> hooks;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Logs the value as the bus sent it, before any mask applies.
        log_.add(true, static_cast<std::uint32_t>(offset), width, value);
        auto land = [&](std::uint64_t reg, std::uint32_t lane, std::uint32_t incoming) {
            if (write_reg_locked(reg, lane, incoming)) {
                hooks.emplace_back(write_hooks_[reg], incoming);
            }
        };
        if (width == 8) {
            land(aligned, 0xffffffffU, static_cast<std::uint32_t>(value));
            land(aligned + 4, 0xffffffffU, static_cast<std::uint32_t>(value >> 32));
        } else {
            unsigned shift = 8 * static_cast<unsigned>(offset & 3);
            // The hook receives the value at its lane position: writing byte 0x12 at offset 2
            // passes 0x00120000.
            land(aligned, static_cast<std::uint32_t>(mask_of(width) << shift),
                 static_cast<std::uint32_t>(value << shift));
        }
    }
    // Both halves of a 64-bit write have landed before the first hook runs.
    for (auto &[hook, wrote] : hooks) {
        hook(wrote);
    }
}

// Neither counts as a read for a pending late value nor reveals it.
std::uint32_t RegisterFile::peek(std::uint64_t offset) const {
    std::lock_guard<std::mutex> g(mutex_);
    const Reg *r = find_locked(offset & ~3ULL);
    return r == nullptr ? 0 : r->current();
}

// Ignores the masks, and a pending late value will still replace what is stored here.
void RegisterFile::poke(std::uint64_t offset, std::uint32_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    Reg &r = at_locked(offset & ~3ULL);
    r.value = value;
    r.flags |= kWritten;
}

void RegisterFile::update(std::uint64_t offset, std::uint32_t clear, std::uint32_t set) {
    std::lock_guard<std::mutex> g(mutex_);
    Reg &r = at_locked(offset & ~3ULL);
    // A bit named in both masks ends up set.
    r.value = (r.current() & ~clear) | set;
    r.flags |= kWritten;
}

// Shows at once only while the register is unwritten; otherwise it takes effect at reset().
void RegisterFile::set_reset(std::uint64_t offset, std::uint32_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    at_locked(offset & ~3ULL).reset = value;
}

// Replaces the previous mask instead of adding to it; make_bridge() relies on this to reopen
// registers.
void RegisterFile::set_read_only(std::uint64_t offset, std::uint32_t mask) {
    std::lock_guard<std::mutex> g(mutex_);
    at_locked(offset & ~3ULL).ro = mask;
}

void RegisterFile::set_write_1_to_clear(std::uint64_t offset, std::uint32_t mask) {
    std::lock_guard<std::mutex> g(mutex_);
    at_locked(offset & ~3ULL).w1c = mask;
}

void RegisterFile::set_self_clearing(std::uint64_t offset, std::uint32_t mask) {
    std::lock_guard<std::mutex> g(mutex_);
    at_locked(offset & ~3ULL).sc = mask;
}

// A second call for the same register replaces the first, and n = 0 affects the very next read.
void RegisterFile::value_after_reads(std::uint64_t offset, unsigned n, std::uint32_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    late_[offset & ~3ULL] = Late{n, value};
    at_locked(offset & ~3ULL).flags |= kLate;
}

void RegisterFile::on_write(std::uint64_t offset, std::function<void(std::uint32_t)> fn) {
    std::lock_guard<std::mutex> g(mutex_);
    write_hooks_[offset & ~3ULL] = std::move(fn);
    // The flag tells a write whether to look in the hook table at all. A register holds one write
    // hook, so a later call replaces it.
    at_locked(offset & ~3ULL).flags |= kWriteHook;
}

void RegisterFile::on_read(std::uint64_t offset, std::function<void()> fn) {
    std::lock_guard<std::mutex> g(mutex_);
    read_hooks_[offset & ~3ULL] = std::move(fn);
    // Set only after the hook is stored, and never taken back.
    any_read_hook_.store(true, std::memory_order_release);
}

std::vector<hwbus::Access> RegisterFile::log() const {
    std::lock_guard<std::mutex> g(mutex_);
    return log_.all();
}

void RegisterFile::clear_log() {
    std::lock_guard<std::mutex> g(mutex_);
    log_.clear();
}

// Dropping kWritten is enough to expose the reset values again. kLate must go together with late_,
// or the next read would look for a missing entry. The log is kept.
void RegisterFile::reset() {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto &page : pages_) {
        if (page != nullptr) {
            for (Reg &r : *page) {
                r.flags = static_cast<std::uint8_t>(r.flags & ~(kWritten | kLate));
            }
        }
    }
    late_.clear();
}

}  // namespace sim
