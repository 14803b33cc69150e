/*
 * Resolves an address to a device under the mutex, then calls interceptors and the device with the
 * mutex released, so they may use the bus themselves. The full path looks up hooks and owner for
 * each access; a route made beforehand goes straight to its device while its generation still
 * matches. Each change to the ranges or interceptors takes a new generation, which sends older
 * routes back to the full path.
 */
#include "hwbus/bus.h"

#include <stdexcept>

namespace hwbus {

namespace {

// Counting starts at 1, so a default Route, with generation 0, is never fresh.
std::uint64_t next_generation() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t width_mask(unsigned width) {
    // Width 8 is handled apart because shifting a 64-bit value by 64 is undefined; width 2 gives
    // 0xffff.
    return width >= 8 ? ~0ULL : ((1ULL << (8 * width)) - 1);
}

bool overlaps(std::uint64_t a, std::uint64_t a_size, std::uint64_t b, std::uint64_t b_size) {
    // Each half asks whether one start lies inside the other range. A start below the other's
    // wraps to a huge difference and fails: for 0x1000 and 0x1080, sizes 0x100 and 0x10, only the
    // second half holds, 0x80 < 0x100.
    return a - b < b_size || b - a < a_size;
}

}  // namespace

Bus::Bus(std::string name) : name_(std::move(name)), generation_(next_generation()) {}

void Bus::map(std::uint64_t base, std::uint64_t size, Device *dev, std::string label) {
    // The end must not wrap, so a range whose end is exactly 2^64 is refused too.
    if (size == 0 || base + size < base) {
        throw std::invalid_argument(name_ + ": bad range for " + label);
    }
    std::lock_guard<std::mutex> g(mutex_);
    ranges_.push_back(Range{base, size, dev, std::move(label)});
    changed_locked();
}

// Call with mutex_ held after any change. Resetting last_ matters because an erase shifts the
// indexes.
void Bus::changed_locked() {
    for (Range &outer : ranges_) {
        outer.has_inner = false;
        for (const Range &inner : ranges_) {
            if (&inner != &outer && inner.base >= outer.base && inner.base - outer.base < outer.size) {
                outer.has_inner = true;
            }
        }
    }
    last_ = 0;
    generation_.store(next_generation(), std::memory_order_release);
}

void Bus::unmap(Device *dev) {
    std::lock_guard<std::mutex> g(mutex_);
    std::erase_if(ranges_, [dev](const Range &r) { return r.dev == dev; });
    changed_locked();
}

// The caller holds mutex_, since even this const look-up writes last_. Between ranges of equal
// size the one mapped first wins.
const Bus::Range *Bus::find(std::uint64_t addr) const {
    // Accesses come in runs on one window: a hit on a window with nothing nested inside it is final.
    if (last_ < ranges_.size()) {
        const Range &r = ranges_[last_];
        if (!r.has_inner && addr >= r.base && addr - r.base < r.size) {
            return &r;
        }
    }
    const Range *best = nullptr;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const Range &r = ranges_[i];
        if (addr >= r.base && addr - r.base < r.size && (best == nullptr || r.size < best->size)) {
            best = &r;
            last_ = i;
        }
    }
    return best;
}

bool Bus::claimed(std::uint64_t addr) const {
    std::lock_guard<std::mutex> g(mutex_);
    return find(addr) != nullptr;
}

Bus::Route Bus::route(std::uint64_t base, std::uint64_t size) const {
    std::lock_guard<std::mutex> g(mutex_);
    Route r;
    // Relaxed is enough here because later changes to the generation are made under mutex_.
    r.generation = generation_.load(std::memory_order_relaxed);
    if (!interceptors_.empty() || size == 0 || base + size < base) {
        return r;
    }
    const Range *owner = find(base);
    if (owner != nullptr && size > owner->size - (base - owner->base)) {
        return r;  // runs past its owner: each access finds its own
    }
    // Direct only when no other range could win an address of [base, base + size).
    for (const Range &other : ranges_) {
        // A larger range around the owner cannot win and is ignored; one of equal size counts, as
        // the winner would depend on mapping order. With no owner, any overlap rules out a direct
        // route.
        if (&other != owner && overlaps(base, size, other.base, other.size) &&
            (owner == nullptr || other.size <= owner->size)) {
            return r;
        }
    }
    r.direct = true;
    if (owner != nullptr) {
        r.dev = owner->dev;
        r.dev_base = owner->base;
    }
    return r;
}

Bus::Target Bus::target(std::uint64_t addr) const {
    Target t;
    std::lock_guard<std::mutex> g(mutex_);
    for (auto &[id, fn] : interceptors_) {
        // Copies are taken in id order, so an interceptor may add or remove others while this
        // access runs.
        t.hooks.push_back(fn);
    }
    if (const Range *r = find(addr)) {
        t.dev = r->dev;
        t.base = r->base;
    }
    return t;
}

bool Bus::reach(Device *dev, std::uint64_t base, bool is_write, std::uint64_t addr, unsigned width,
                std::uint64_t *value) {
    if (dev == nullptr) {
        if (!is_write) {
            *value = width_mask(width);
        }
        // An unowned address is not a bus error, so nothing is recorded.
        return true;
    }
    if (!dev->accepts(addr - base, width)) {
        if (!is_write) {
            *value = width_mask(width);
        }
        std::lock_guard<std::mutex> g(mutex_);
        errors_.push_back(Access{is_write, addr, width, *value});
        return false;
    }
    if (is_write) {
        dev->write(addr - base, width, *value);
    } else {
        *value = dev->read(addr - base, width) & width_mask(width);
    }
    return true;
}

bool Bus::access(bool is_write, std::uint64_t addr, unsigned width, std::uint64_t *value) {
    auto [hooks, dev, base] = target(addr);
    for (auto &fn : hooks) {
        // Each hook gets its own copy, so a change made by one that returns false reaches neither
        // the next hook nor the device.
        std::uint64_t v = *value;
        if (fn(is_write, addr, width, &v)) {
            if (!is_write) {
                *value = v & width_mask(width);
            }
            return true;
        }
    }
    return reach(dev, base, is_write, addr, width, value);
}

std::uint64_t Bus::read(std::uint64_t addr, unsigned width) {
    std::uint64_t v = 0;
    access(false, addr, width, &v);
    return v;
}

void Bus::write(std::uint64_t addr, unsigned width, std::uint64_t value) {
    // Hooks, device and error record see only the bytes of the width: 0x1234 at width 1 becomes
    // 0x34.
    value &= width_mask(width);
    access(true, addr, width, &value);
}

bool Bus::read(const Route &r, std::uint64_t addr, unsigned width, std::uint64_t *value) {
    *value = 0;
    // The direct path does not check addr, which must lie within the range the route was made for.
    if (r.direct && fresh(r)) {
        return reach(r.dev, r.dev_base, false, addr, width, value);
    }
    return access(false, addr, width, value);
}

bool Bus::write(const Route &r, std::uint64_t addr, unsigned width, std::uint64_t value) {
    value &= width_mask(width);
    if (r.direct && fresh(r)) {
        return reach(r.dev, r.dev_base, true, addr, width, &value);
    }
    return access(true, addr, width, &value);
}

int Bus::add_interceptor(Interceptor fn) {
    std::lock_guard<std::mutex> g(mutex_);
    int id = next_id_++;
    interceptors_[id] = std::move(fn);
    // Direct routes made earlier go stale here; otherwise their accesses would bypass the new
    // interceptor.
    changed_locked();
    return id;
}

void Bus::remove_interceptor(int id) {
    std::lock_guard<std::mutex> g(mutex_);
    interceptors_.erase(id);
    changed_locked();
}

std::vector<Access> Bus::errors() const {
    std::lock_guard<std::mutex> g(mutex_);
    return errors_;
}

void Bus::clear_errors() {
    std::lock_guard<std::mutex> g(mutex_);
    errors_.clear();
}

}  // namespace hwbus
