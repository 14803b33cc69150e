// Fault injection: the n-th call at a named site fails, and signals injected for the next waiter.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

#include "vclock/clock.h"

#include "state.h"

namespace hk::detail {
namespace {

constexpr const char *kSites[] = {"kmalloc",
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

struct Faults {
    std::mutex mutex;
    std::map<std::string, int> countdown;  // site -> calls left until the failing one
};

Faults &faults() {
    static Faults *f = new Faults;
    return *f;
}

std::atomic<bool> g_injected_signal{false};

}  // namespace

bool consume_fault(const char *site) {
    Faults &f = faults();
    std::lock_guard<std::mutex> g(f.mutex);
    auto it = f.countdown.find(site);
    if (it == f.countdown.end()) {
        return false;
    }
    if (--it->second > 0) {
        return false;
    }
    f.countdown.erase(it);
    return true;
}

bool take_injected_signal() {
    return g_injected_signal.exchange(false);
}

}  // namespace hk::detail

namespace hk::fault {

void fail_at(const std::string &site, int n) {
    if (std::find(std::begin(detail::kSites), std::end(detail::kSites), site) == std::end(detail::kSites)) {
        throw std::invalid_argument("no fault injection site named " + site);
    }
    detail::Faults &f = detail::faults();
    std::lock_guard<std::mutex> g(f.mutex);
    if (n > 0) {
        f.countdown[site] = n;
    } else {
        f.countdown.erase(site);
    }
}

void fail_alloc_at(int n) {
    fail_at("kmalloc", n);
}
void fail_ioremap_at(int n) {
    fail_at("ioremap", n);
}

void fail_next(Point p) {
    static const char *const kPointSite[] = {"chrdev_region", "cdev_add", "class_create", "device_create"};
    fail_at(kPointSite[static_cast<int>(p)], 1);
}

void signal_next_wait() {
    detail::g_injected_signal = true;
    vclock::Clock::instance().notify();  // a task already waiting takes it
}

void reset() {
    detail::Faults &f = detail::faults();
    std::lock_guard<std::mutex> g(f.mutex);
    f.countdown.clear();
    detail::g_injected_signal = false;
}

}  // namespace hk::fault
