// ioremap and the MMIO accessors. A cookie points into a reserved, inaccessible address range, so
// a driver that dereferences it instead of using readl/writel crashes as it should.
//
// Sweeps and bring-ups run millions of accesses, so each thread keeps the few windows it used
// last, with their physical translation and the bus route they reach: an access through one of
// them takes no lock and no look-up. An iounmap (or a new kernel) voids every thread's copy.
#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "state.h"

#include <linux/io.h>
#include <linux/kernel.h>

namespace hk::detail {
namespace {

constexpr std::uint64_t kReserve = 64ULL << 30;  // address space for cookies, never backed
constexpr std::uint64_t kPage = 4096;

struct Mapping {
    std::uint64_t span;     // pages taken, without the guard page after them
    std::uint64_t in_page;  // the cookie's offset in its first page, as the physical address's
    std::uint64_t size;
    phys_addr_t phys;
};

struct Cookies {
    std::uint8_t *base = nullptr;
    bool reserve_asked = false;
    std::map<std::uint64_t, Mapping> live;  // offset of the first page in the reserve -> mapping
};

Cookies &cookies() {
    static auto *c = new Cookies;
    return *c;
}

// The reserve, taken by the first ioremap that needs it, so a process that maps nothing takes none
// of the address space: false when the host would not give it.
bool reserved(Cookies &c) {
    if (!c.reserve_asked) {
        c.reserve_asked = true;
        void *p = mmap(nullptr, kReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        c.base = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t *>(p);
    }
    return c.base != nullptr;
}

// Changes whenever a cookie may stop meaning what a thread remembers of it.
std::atomic<std::uint64_t> g_epoch{1};

struct Window {
    std::uint64_t lo = 0;  // cookie range [lo, hi)
    std::uint64_t hi = 0;
    phys_addr_t phys = 0;  // of lo
    hwbus::Bus::Route route;
};

struct Remembered {
    std::uint64_t epoch = 0;
    hwbus::Bus *bus = nullptr;
    std::array<Window, 4> windows;
    unsigned next = 0;
};

// libhostkernel is loaded with the program, so its thread data sits in the static block.
__attribute__((tls_model("initial-exec"))) thread_local Remembered tl_windows;

// A data abort on a kernel address, as the fault handler reports it; oops_esr 0 stops after the
// first line (a cookie nobody mapped).
[[noreturn]] void bad_access(std::uint64_t a, unsigned long long oops_esr, const char *what) {
    printk(KERN_ALERT "Unable to handle kernel paging request at virtual address %016llx\n",
           static_cast<unsigned long long>(a));
    if (oops_esr != 0) {
        printk(KERN_EMERG "Internal error: Oops: %016llx [#1] SMP\n", oops_esr);
    }
    hk_bug(__FILE__, __LINE__, what);
}

// The live window holding [a, a + width); a kernel BUG when there is none.
Window &window_slow(Remembered &r, hwbus::Bus *bus, std::uint64_t a, unsigned width) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::uint64_t epoch = g_epoch.load(std::memory_order_relaxed);
    if (r.epoch != epoch || r.bus != bus) {
        r = Remembered{epoch, bus, {}, 0};
    }
    Cookies &c = cookies();
    auto base = reinterpret_cast<std::uint64_t>(c.base);
    if (c.base != nullptr && a >= base) {
        auto it = c.live.upper_bound(a - base);
        if (it != c.live.begin()) {
            --it;
            std::uint64_t lo = base + it->first + it->second.in_page;
            std::uint64_t hi = lo + it->second.size;
            if (a >= lo && a + width <= hi) {
                Window &w = r.windows[r.next++ % r.windows.size()];
                w = Window{lo, hi, it->second.phys, {}};
                if (bus != nullptr) {
                    w.route = bus->route(w.phys, it->second.size);
                }
                return w;
            }
        }
    }
    bad_access(a, 0, "MMIO access outside any ioremap window");
}

Window &window(hwbus::Bus *bus, const volatile void *addr, unsigned width) {
    auto a = reinterpret_cast<std::uint64_t>(addr);
    Remembered &r = tl_windows;
    if (r.epoch == g_epoch.load(std::memory_order_acquire) && r.bus == bus) {
        for (Window &w : r.windows) {
            if (a >= w.lo && a + width <= w.hi) {
                return w;
            }
        }
    }
    return window_slow(r, bus, a, width);
}

// Device memory takes naturally aligned accesses only.
void check_shape(std::uint64_t a, unsigned width, bool is_write) {
    if (a % width != 0) {
        bad_access(a, is_write ? 0x96000061ULL : 0x96000021ULL, "unaligned MMIO access (alignment fault)");
    }
}

// A device refused the access: the interconnect answers with an error response.
[[noreturn]] void external_abort(std::uint64_t a, bool is_write) {
    printk(KERN_EMERG "Internal error: synchronous external abort: %016llx [#1] SMP\n",
           is_write ? 0x96000050ULL : 0x96000010ULL);
    char what[64];
    std::snprintf(what, sizeof(what), "bus error on an MMIO %s at %016llx", is_write ? "write" : "read",
                  static_cast<unsigned long long>(a));
    hk_bug(__FILE__, __LINE__, what);
}

std::uint64_t bus_read(const volatile void *addr, unsigned width) {
    hwbus::Bus *bus = state().mmio;
    Window &w = window(bus, addr, width);
    auto a = reinterpret_cast<std::uint64_t>(addr);
    check_shape(a, width, false);
    if (bus == nullptr) {
        return ~0ULL;
    }
    if (!bus->fresh(w.route)) {
        w.route = bus->route(w.phys, w.hi - w.lo);
    }
    std::uint64_t value = 0;
    if (!bus->read(w.route, w.phys + (a - w.lo), width, &value)) {
        external_abort(a, false);
    }
    return value;
}

void bus_write(volatile void *addr, unsigned width, std::uint64_t value) {
    hwbus::Bus *bus = state().mmio;
    Window &w = window(bus, addr, width);
    auto a = reinterpret_cast<std::uint64_t>(addr);
    check_shape(a, width, true);
    if (bus == nullptr) {
        return;
    }
    if (!bus->fresh(w.route)) {
        w.route = bus->route(w.phys, w.hi - w.lo);
    }
    if (!bus->write(w.route, w.phys + (a - w.lo), width, value)) {
        external_abort(a, true);
    }
}

}  // namespace

std::size_t live_ioremaps() {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    return cookies().live.size();
}

void reset_ioremaps() {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    cookies().live.clear();
    g_epoch.fetch_add(1, std::memory_order_release);
}

}  // namespace hk::detail

using namespace hk::detail;

extern "C" {

void __iomem *ioremap(phys_addr_t phys, size_t size) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (consume_fault(hk::FaultSite::Ioremap)) {
        return nullptr;
    }
    // Nothing to map, or more than any reserve holds: the caller's error, whatever the host has.
    if (size == 0 || size > kReserve) {
        return nullptr;
    }
    Cookies &c = cookies();
    if (!reserved(c)) {
        note_host_memory_failure("ioremap's " + std::to_string(kReserve >> 30) + " GiB of address space");
        return nullptr;
    }
    std::uint64_t in_page = phys % kPage;
    std::uint64_t span = (in_page + size + kPage - 1) / kPage * kPage;
    // The lowest free stretch that holds the pages and a guard page after them, so address space
    // an iounmap gave back is used again. Offset 0 stays unused so no cookie is the reserve's base.
    std::uint64_t at = kPage;
    for (const auto &[start, m] : c.live) {
        if (start >= at + span + kPage) {
            break;
        }
        at = start + m.span + kPage;
    }
    if (at + span + kPage > kReserve) {
        return nullptr;
    }
    c.live[at] = Mapping{span, in_page, size, phys};
    return c.base + at + in_page;
}

void iounmap(volatile void __iomem *addr) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Cookies &c = cookies();
    auto a = reinterpret_cast<std::uint64_t>(addr);
    auto base = reinterpret_cast<std::uint64_t>(c.base);
    auto it = c.live.end();
    if (c.base != nullptr && a >= base) {
        it = c.live.upper_bound(a - base);
        it = it == c.live.begin() ? c.live.end() : std::prev(it);
    }
    if (it == c.live.end() || base + it->first + it->second.in_page != a) {
        if (addr != nullptr) {
            printk(KERN_WARNING "iounmap: bad address %p\n", const_cast<void *>(addr));
        }
        return;
    }
    c.live.erase(it);
    g_epoch.fetch_add(1, std::memory_order_release);
}

u8 readb(const volatile void __iomem *addr) {
    return static_cast<u8>(bus_read(addr, 1));
}
u16 readw(const volatile void __iomem *addr) {
    return static_cast<u16>(bus_read(addr, 2));
}
u32 readl(const volatile void __iomem *addr) {
    return static_cast<u32>(bus_read(addr, 4));
}
u64 readq(const volatile void __iomem *addr) {
    return bus_read(addr, 8);
}
void writeb(u8 value, volatile void __iomem *addr) {
    bus_write(addr, 1, value);
}
void writew(u16 value, volatile void __iomem *addr) {
    bus_write(addr, 2, value);
}
void writel(u32 value, volatile void __iomem *addr) {
    bus_write(addr, 4, value);
}
void writeq(u64 value, volatile void __iomem *addr) {
    bus_write(addr, 8, value);
}

}  // extern "C"
