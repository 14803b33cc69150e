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
}

void Bus::unmap(Device *dev)
{
    std::lock_guard<std::mutex> g(mutex_);
    std::erase_if(ranges_, [dev](const Range &r) { return r.dev == dev; });
}

const Bus::Range *Bus::find(std::uint64_t addr) const
{
    const Range *best = nullptr;
    for (const Range &r : ranges_) {
        if (addr >= r.base && addr - r.base < r.size && (best == nullptr || r.size < best->size)) {
            best = &r;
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

std::uint64_t Bus::read(std::uint64_t addr, unsigned width)
{
    std::vector<Interceptor> hooks;
    Device *dev = nullptr;
    std::uint64_t base = 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto &[id, fn] : interceptors_) {
            hooks.push_back(fn);
        }
        if (const Range *r = find(addr)) {
            dev = r->dev;
            base = r->base;
        }
    }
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
    std::vector<Interceptor> hooks;
    Device *dev = nullptr;
    std::uint64_t base = 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto &[id, fn] : interceptors_) {
            hooks.push_back(fn);
        }
        if (const Range *r = find(addr)) {
            dev = r->dev;
            base = r->base;
        }
    }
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
