// Fault injection: the n-th call at a site fails, and signals injected for the next waiter.
#include <array>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <mutex>
#include <stdexcept>

#include "vclock/clock.h"

#include "state.h"

namespace hk::detail {
namespace {

struct Faults {
    std::mutex mutex;
    // Per site: calls left until the failing one, 0 while disarmed.
    std::array<int, static_cast<std::size_t>(FaultSite::Count)> countdown{};
};

Faults &faults() {
    static Faults *f = new Faults;
    return *f;
}

// Sets a site's countdown and returns the one it had.
int exchange_countdown(FaultSite site, int countdown) {
    Faults &f = faults();
    std::lock_guard<std::mutex> g(f.mutex);
    int &slot = f.countdown.at(static_cast<std::size_t>(site));
    const int previous = slot;
    slot = countdown;
    return previous;
}

std::atomic<bool> g_injected_signal{false};

}  // namespace

bool consume_fault(FaultSite site) {
    Faults &f = faults();
    std::lock_guard<std::mutex> g(f.mutex);
    int &left = f.countdown.at(static_cast<std::size_t>(site));
    if (left == 0) {
        return false;
    }
    return --left == 0;
}

bool take_injected_signal() {
    return g_injected_signal.exchange(false);
}

}  // namespace hk::detail

namespace hk {

namespace {

constexpr const char *kSiteNames[] = {"kmalloc",
                                      "vmalloc",
                                      "ioremap",
                                      "chrdev_region",
                                      "cdev_add",
                                      "class_create",
                                      "device_create",
                                      "get_free_pages",
                                      "platform_device_register",
                                      "platform_driver_register",
                                      "uio_register_device",
                                      "netlink_kernel_create",
                                      "alloc_skb",
                                      "kobject_add",
                                      "sysfs_create_file",
                                      "kthread_create",
                                      "pci_register_driver",
                                      "pci_enable_device",
                                      "remap_pfn_range",
                                      "remap_vmalloc_range",
                                      "pci_read_config",
                                      "pci_write_config",
                                      "pci_enable_msi",
                                      "request_irq"};
static_assert(std::size(kSiteNames) == static_cast<std::size_t>(FaultSite::Count), "a name for every site");

int checked_nth(int nth) {
    if (nth < 1) {
        throw std::invalid_argument("a fault fails the nth call from now, 1-based");
    }
    return nth;
}

}  // namespace

std::ostream &operator<<(std::ostream &os, FaultSite site) {
    const auto index = static_cast<std::size_t>(site);
    return index < std::size(kSiteNames) ? os << kSiteNames[index] : os << "FaultSite(" << index << ')';
}

ScopedFault::ScopedFault(FaultSite site, int nth)
    : site_(site), previous_(detail::exchange_countdown(site, checked_nth(nth))) {}

ScopedFault::~ScopedFault() {
    detail::exchange_countdown(site_, previous_);
}

}  // namespace hk

namespace hk::fault {

void signal_next_wait() {
    detail::g_injected_signal = true;
    vclock::Clock::instance().notify();  // a task already waiting takes it
}

void reset() {
    detail::Faults &f = detail::faults();
    std::lock_guard<std::mutex> g(f.mutex);
    f.countdown.fill(0);
    detail::g_injected_signal = false;
    // A test's own thread keeps its task from case to case: a signal a case sent it must not
    // interrupt the next case's waits.
    detail::drop_pending_signals();
}

}  // namespace hk::fault
