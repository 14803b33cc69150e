#include "hwbus/bus.h"

#include <stdexcept>

namespace hwbus {

void Bus::map(std::uint64_t base, std::uint64_t size, Device *dev, std::string label)
{
    if (size == 0 || base + size < base) {
        throw std::invalid_argument(name_ + ": bad range for " + label);
    }
    std::lock_guard<std::mutex> g(mutex_);
    ranges_.push_back(Range{base, size, dev, std::move(label)});
    index_locked();
}

void Bus::index_locked()
{
    for (Range &outer : ranges_) {
        outer.has_inner = false;
        for (const Range &inner : ranges_) {
            if (&inner != &outer && inner.base >= outer.base && inner.base - outer.base < outer.size) {
                outer.has_inner = true;
            }
        }
    }
    last_ = 0;
}

void Bus::unmap(Device *dev)
{
    std::lock_guard<std::mutex> g(mutex_);
    std::erase_if(ranges_, [dev](const Range &r) { return r.dev == dev; });
    index_locked();
}

const Bus::Range *Bus::find(std::uint64_t addr) const
{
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

bool Bus::claimed(std::uint64_t addr) const
{
    std::lock_guard<std::mutex> g(mutex_);
    return find(addr) != nullptr;
}

static std::uint64_t width_mask(unsigned width)
{
    return width >= 8 ? ~0ULL : ((1ULL << (8 * width)) - 1);
}

Bus::Target Bus::target(std::uint64_t addr) const
{
    Target t;
    std::lock_guard<std::mutex> g(mutex_);
    for (auto &[id, fn] : interceptors_) {
        t.hooks.push_back(fn);
    }
    if (const Range *r = find(addr)) {
        t.dev = r->dev;
        t.base = r->base;
    }
    return t;
}

std::uint64_t Bus::read(std::uint64_t addr, unsigned width)
{
    auto [hooks, dev, base] = target(addr);
    for (auto &fn : hooks) {
        std::uint64_t v = 0;
        if (fn(false, addr, width, &v)) {
            return v & width_mask(width);
        }
    }
    if (dev == nullptr) {
        return width_mask(width);
    }
    return dev->read(addr - base, width) & width_mask(width);
}

void Bus::write(std::uint64_t addr, unsigned width, std::uint64_t value)
{
    value &= width_mask(width);
    auto [hooks, dev, base] = target(addr);
    for (auto &fn : hooks) {
        std::uint64_t v = value;
        if (fn(true, addr, width, &v)) {
            return;
        }
    }
    if (dev != nullptr) {
        dev->write(addr - base, width, value);
    }
}

int Bus::add_interceptor(Interceptor fn)
{
    std::lock_guard<std::mutex> g(mutex_);
    int id = next_id_++;
    interceptors_[id] = std::move(fn);
    return id;
}

void Bus::remove_interceptor(int id)
{
    std::lock_guard<std::mutex> g(mutex_);
    interceptors_.erase(id);
}

}  // namespace hwbus
