// ioremap and the MMIO accessors. A cookie points into a reserved, inaccessible address range, so
// a driver that dereferences it instead of using readl/writel crashes as it should.
#include <sys/mman.h>

#include <cstdint>
#include <map>

#include "state.h"

#include <linux/io.h>
#include <linux/kernel.h>

namespace hk::detail {
namespace {

constexpr std::uint64_t kReserve = 64ULL << 30;  // address space for cookies, never backed
constexpr std::uint64_t kPage = 4096;

struct Mapping {
    std::uint64_t size;
    phys_addr_t phys;
    std::uint64_t offset;  // of the span in the reserve, guard page included
    std::uint64_t span;
};

struct Cookies {
    std::uint8_t *base = nullptr;
    IoSpace space{kPage, kReserve};  // offset 0 stays unused so no cookie is the reserve's base
    std::map<std::uint64_t, Mapping> live;  // cookie address -> mapping
};

Cookies &cookies()
{
    static Cookies *c = [] {
        auto *n = new Cookies;
        void *p = mmap(nullptr, kReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        n->base = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t *>(p);
        return n;
    }();
    return *c;
}

// Physical address of an access through a cookie; a kernel BUG when no live mapping holds it.
phys_addr_t translate(const volatile void *addr, unsigned width)
{
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Cookies &c = cookies();
    auto a = reinterpret_cast<std::uint64_t>(addr);
    auto it = c.live.upper_bound(a);
    if (it != c.live.begin()) {
        --it;
        if (a >= it->first && a + width <= it->first + it->second.size) {
            return it->second.phys + (a - it->first);
        }
    }
    printk(KERN_EMERG "Unable to handle kernel paging request at virtual address %016llx\n",
           static_cast<unsigned long long>(a));
    hk_bug(__FILE__, __LINE__, "MMIO access outside any ioremap window");
}

std::uint64_t bus_read(const volatile void *addr, unsigned width)
{
    phys_addr_t phys = translate(addr, width);
    hwbus::Bus *bus = state().mmio;
    return bus != nullptr ? bus->read(phys, width) : ~0ULL;
}

void bus_write(volatile void *addr, unsigned width, std::uint64_t value)
{
    phys_addr_t phys = translate(addr, width);
    if (hwbus::Bus *bus = state().mmio) {
        bus->write(phys, width, value);
    }
}

}  // namespace

std::size_t live_ioremaps()
{
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    return cookies().live.size();
}

void reset_ioremaps()
{
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    cookies().live.clear();
    cookies().space = IoSpace{kPage, kReserve};
}

}  // namespace hk::detail

using namespace hk::detail;

extern "C" {

void __iomem *ioremap(phys_addr_t phys, size_t size)
{
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (consume_fault("ioremap")) {
        return nullptr;
    }
    Cookies &c = cookies();
    if (c.base == nullptr || size == 0) {
        return nullptr;
    }
    std::uint64_t in_page = phys % kPage;
    std::uint64_t span = (in_page + size + kPage - 1) / kPage * kPage;
    std::optional<std::uint64_t> offset = c.space.alloc(span + kPage);  // a guard page between windows
    if (!offset) {
        return nullptr;
    }
    std::uint64_t cookie = reinterpret_cast<std::uint64_t>(c.base) + *offset + in_page;
    c.live[cookie] = Mapping{size, phys, *offset, span + kPage};
    return reinterpret_cast<void *>(cookie);
}

void iounmap(volatile void __iomem *addr)
{
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Cookies &c = cookies();
    auto it = c.live.find(reinterpret_cast<std::uint64_t>(addr));
    if (it == c.live.end()) {
        if (addr != nullptr) {
            printk(KERN_WARNING "iounmap: bad address %p\n", const_cast<void *>(addr));
        }
        return;
    }
    c.space.free(it->second.offset, it->second.span);
    c.live.erase(it);
}

u8 readb(const volatile void __iomem *addr) { return static_cast<u8>(bus_read(addr, 1)); }
u16 readw(const volatile void __iomem *addr) { return static_cast<u16>(bus_read(addr, 2)); }
u32 readl(const volatile void __iomem *addr) { return static_cast<u32>(bus_read(addr, 4)); }
u64 readq(const volatile void __iomem *addr) { return bus_read(addr, 8); }
void writeb(u8 value, volatile void __iomem *addr) { bus_write(addr, 1, value); }
void writew(u16 value, volatile void __iomem *addr) { bus_write(addr, 2, value); }
void writel(u32 value, volatile void __iomem *addr) { bus_write(addr, 4, value); }
void writeq(u64 value, volatile void __iomem *addr) { bus_write(addr, 8, value); }

}  // extern "C"
