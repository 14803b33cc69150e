// The PCI core: functions found through an ECAM window at boot, lookups with references,
// configuration accessors, capability walks, enabling and bus mastering, and drivers matched by
// their ID tables.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hostkernel/pci.h"
#include "state.h"

#include <linux/kernel.h>
#include <linux/list.h>
#include <linux/pci.h>

namespace {

// Finds PCI functions by reading configuration space through an ECAM window and binds registered
// drivers to them. enumerate comes first, since it sets the window's base and creates the buses
// that lookups and accesses depend on. The functions found are owned by this one shared topology.
// Lookups hand out plain pointers with a count, and a removed function moves to a list of its own
// so that such pointers stay valid until the next enumerate. Drivers are probed when they register
// and when a rescan finds a new function, but not by enumerate.
struct Topology {
    std::uint64_t ecam = 0;
    std::vector<std::unique_ptr<pci_bus>> buses;
    std::vector<std::unique_ptr<pci_dev>> devs;  // bus, then devfn order
    std::vector<pci_driver *> drivers;
    std::vector<std::unique_ptr<pci_dev>> removed;  // out of the system; lookups' references may remain
    unsigned next_irq = 32;
};

Topology &topo() {
    static auto *t = new Topology;
    return *t;
}

// Rescan and removal of functions, held across a whole rescan or removal.
std::recursive_mutex &rescan_remove_lock() {
    static auto *m = new std::recursive_mutex;
    return *m;
}

// Driver binding and references; the configuration accessors take no lock (they may run in an
// interrupt handler, and the bus serialises accesses itself).
std::recursive_mutex &pci_lock() {
    // Recursive because probe and remove callbacks run with it held and may call back into
    // functions here that take it, such as pci_dev_get.
    static auto *m = new std::recursive_mutex;
    return *m;
}

// Each bus takes 1 MiB of the window and each function 4 KiB. Bus 1, devfn 0x10, offset 4 lies at
// the base plus 0x100000 + 0x10000 + 4, that is 0x110004.
std::uint64_t cfg_addr(const pci_dev *dev, int where) {
    return topo().ecam + (static_cast<std::uint64_t>(dev->bus->number) << 20) +
           (static_cast<std::uint64_t>(dev->devfn) << 12) + static_cast<std::uint64_t>(where);
}

std::uint64_t cfg_read(const pci_dev *dev, int where, unsigned width) {
    hwbus::Bus *bus = hk::detail::state().mmio;
    // Without a bus the read gives all ones, as an absent device does, so probe_function finds
    // nothing there.
    return bus != nullptr ? bus->read(cfg_addr(dev, where), width) : ~0ULL;
}

void cfg_write(const pci_dev *dev, int where, unsigned width, std::uint64_t v) {
    hwbus::Bus *bus = hk::detail::state().mmio;
    if (bus != nullptr) {
        bus->write(cfg_addr(dev, where), width, v);
    }
}

// Width must be a power of two for the alignment mask to work. In a 256-byte space a 4-byte access
// at 0xfc ends exactly at the limit and passes, while 0xfe fails on alignment.
bool bad_offset(const pci_dev *dev, int where, unsigned width) {
    return where < 0 || (static_cast<unsigned>(where) & (width - 1)) != 0 ||
           static_cast<unsigned>(where) + width > static_cast<unsigned>(dev->cfg_size);
}

pci_bus *bus_numbered(unsigned n) {
    for (auto &b : topo().buses) {
        if (b->number == n) {
            return b.get();
        }
    }
    return nullptr;
}

// Returns a pointer without taking a reference. Removed functions are not found, as they are no
// longer in devs.
pci_dev *find_dev(unsigned bus, unsigned devfn) {
    for (auto &d : topo().devs) {
        if (d->bus->number == bus && d->devfn == devfn) {
            return d.get();
        }
    }
    return nullptr;
}

// The class test looks only at differing bits under the mask. Class 0x010802 matches an entry for
// 0x010800 with mask 0xffff00, but not with 0xffffff, and a mask of 0 accepts every class.
bool id_matches(const pci_device_id *id, const pci_dev *dev) {
    auto m = [](u32 want, u32 have) { return want == PCI_ANY_ID || want == have; };
    return m(id->vendor, dev->vendor) && m(id->device, dev->device) &&
           m(id->subvendor, dev->subsystem_vendor) && m(id->subdevice, dev->subsystem_device) &&
           ((dev->class_ ^ id->class_) & id->class_mask) == 0;
}

const pci_device_id *match(const pci_driver *drv, const pci_dev *dev) {
    // The table ends at an entry whose vendor and device are both 0, so an entry meant to match by
    // class alone needs PCI_ANY_ID there. The first match wins.
    for (const pci_device_id *id = drv->id_table; id != nullptr && (id->vendor != 0 || id->device != 0);
         ++id) {
        if (id_matches(id, dev)) {
            return id;
        }
    }
    return nullptr;
}

void try_probe(pci_driver *drv, pci_dev *dev) {
    // A function that already has a driver is left alone, so the first successful probe keeps it.
    const pci_device_id *id = dev->driver == nullptr ? match(drv, dev) : nullptr;
    if (id == nullptr) {
        return;
    }
    dev->driver = drv;  // set before probe, as the driver core does, so a probe sees its binding
    int ret = drv->probe != nullptr ? drv->probe(dev, id) : 0;
    // Any nonzero result counts as failure, positive ones too, and leaves the function free for
    // another driver.
    if (ret != 0) {
        dev->driver = nullptr;
        printk(KERN_WARNING "%s: probe of %s failed with error %d\n", drv->name, dev->dev.name, ret);
    }
}

// Capability list walk with a guard against lists that loop.
u8 walk_caps(pci_dev *dev, int cap) {
    u16 status = static_cast<u16>(cfg_read(dev, PCI_STATUS, 2));
    if ((status & PCI_STATUS_CAP_LIST) == 0) {
        return 0;
    }
    u8 pos = static_cast<u8>(cfg_read(dev, PCI_CAPABILITY_LIST, 1));
    // Offsets below 0x40 belong to the standard header, so they end the list, as does 0. At 4
    // bytes or more each, at most (256 - 64) / 4 = 48 entries fit.
    for (int ttl = 48; ttl > 0 && pos >= 0x40; --ttl) {
        pos &= ~3;
        // One read gets the ID in the low byte and the next offset in the high byte: 0x6005 is
        // capability 5, followed by the entry at 0x60. An ID of 0xff is what an absent device
        // reads as.
        u16 ent = static_cast<u16>(cfg_read(dev, pos, 2));
        if ((ent & 0xff) == 0xff) {
            break;
        }
        if ((ent & 0xff) == cap) {
            return pos;
        }
        pos = static_cast<u8>(ent >> 8);
    }
    return 0;
}

// The function at devfn on bus as its configuration header shows it, or null when none answers.
std::unique_ptr<pci_dev> probe_function(pci_bus *bus, unsigned devfn) {
    // A temporary with bus and devfn is enough for cfg_addr, so nothing is allocated for the many
    // addresses where no function answers.
    pci_dev probe{};
    probe.bus = bus;
    probe.devfn = devfn;
    u32 id = static_cast<u32>(cfg_read(&probe, PCI_VENDOR_ID, 4));
    if ((id & 0xffff) == 0xffff || (id & 0xffff) == 0) {
        return nullptr;
    }
    auto d = std::make_unique<pci_dev>(probe);
    d->vendor = static_cast<unsigned short>(id & 0xffff);
    d->device = static_cast<unsigned short>(id >> 16);
    // The low byte is the revision and is shifted out: 0x01080201 gives class 0x010802.
    d->class_ = static_cast<u32>(cfg_read(d.get(), PCI_CLASS_REVISION, 4)) >> 8;
    // Bit 7 only marks a multi-function device. Left in, a bridge reading 0x81 would not compare
    // equal to header type 1 in enumerate.
    d->hdr_type = static_cast<u8>(cfg_read(d.get(), PCI_HEADER_TYPE, 1)) & 0x7f;
    // Other header types hold something else at this offset, so their subsystem IDs stay 0.
    if (d->hdr_type == 0) {
        u32 sub = static_cast<u32>(cfg_read(d.get(), 0x2c, 4));
        d->subsystem_vendor = static_cast<unsigned short>(sub & 0xffff);
        d->subsystem_device = static_cast<unsigned short>(sub >> 16);
    }
    d->cfg_size = PCI_CFG_SPACE_SIZE;
    // The PCI Express capability decides the size of configuration space: 4096 bytes with it, 256
    // without. bad_offset and pci_find_ext_capability rely on this size.
    d->pcie_cap = walk_caps(d.get(), PCI_CAP_ID_EXP);
    if (d->pcie_cap != 0) {
        d->cfg_size = PCI_CFG_SPACE_EXP_SIZE;
    }
    d->current_state = PCI_D0;
    d->irq = topo().next_irq++;
    // Keeps the legacy interrupt number, because pci_enable_msi overwrites irq and pci_disable_msi
    // has to restore it.
    d->hk_intx_irq = d->irq;
    // devfn holds the slot in its upper five bits and the function in the lower three, so devfn
    // 0x11 on bus 3 is named 0000:03:02.1.
    std::snprintf(d->dev.name, sizeof(d->dev.name), "0000:%02x:%02x.%u", bus->number, PCI_SLOT(devfn),
                  PCI_FUNC(devfn));
    hk::detail::device_sysfs_add(&d->dev, std::string("/sys/bus/pci/devices/") + d->dev.name);
    return d;
}

}  // namespace

namespace hk::pci {

// Starts over: pci_dev pointers from an earlier call are invalid afterwards, whatever count they
// hold. Registered drivers stay in the list.
void enumerate(std::uint64_t ecam_base, unsigned buses) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    Topology &t = topo();
    // The sysfs entries refer to the devices, so they go before the devices are destroyed. Those
    // in removed lost theirs when they were taken out.
    for (auto &d : t.devs) {
        hk::detail::device_sysfs_del(&d->dev);
    }
    t.devs.clear();
    t.removed.clear();
    t.buses.clear();
    t.next_irq = 32;
    t.ecam = ecam_base;
    for (unsigned b = 0; b < buses; ++b) {
        auto bus = std::make_unique<pci_bus>();
        bus->number = static_cast<unsigned char>(b);
        INIT_LIST_HEAD(&bus->slots);
        t.buses.push_back(std::move(bus));
    }
    for (unsigned b = 0; b < buses; ++b) {
        // All 32 slots with 8 functions each are tried, whether or not function 0 claims to be
        // multi-function. The loops also give devs its bus, then devfn order.
        for (unsigned devfn = 0; devfn < 256; ++devfn) {
            std::unique_ptr<pci_dev> d = probe_function(t.buses[b].get(), devfn);
            if (d != nullptr) {
                t.devs.push_back(std::move(d));
            }
        }
    }
    // Bridges lead to the bus their header names.
    for (auto &d : t.devs) {
        if (d->hdr_type == 1) {
            pci_bus *sec = bus_numbered(static_cast<unsigned>(cfg_read(d.get(), PCI_SECONDARY_BUS, 1)));
            // A bridge may name a bus that was not enumerated, and it stays unlinked then. The
            // second test keeps a bus from becoming its own parent, as when a bridge on bus 0
            // reads 0 here.
            if (sec != nullptr && sec != d->bus) {
                d->subordinate = sec;
                sec->self = d.get();
                sec->parent = d->bus;
            }
        }
    }
}

unsigned count() {
    return static_cast<unsigned>(topo().devs.size());
}

int refs(unsigned bus, unsigned devfn) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    pci_dev *d = find_dev(bus, devfn);
    // -1 means no such function, which a count of 0 does not.
    return d != nullptr ? d->hk_refs : -1;
}

int enable_count(unsigned bus, unsigned devfn) {
    pci_dev *d = find_dev(bus, devfn);
    return d != nullptr ? atomic_read(&d->enable_cnt) : -1;
}

const char *driver_name(unsigned bus, unsigned devfn) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    pci_dev *d = find_dev(bus, devfn);
    return d != nullptr && d->driver != nullptr ? d->driver->name : nullptr;
}

}  // namespace hk::pci

extern "C" {

struct pci_dev *pci_get_domain_bus_and_slot(int domain, unsigned int bus, unsigned int devfn) {
    if (domain != 0) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    // Lookup and count happen under one hold of the lock, so the function cannot be removed in
    // between. The caller owes a pci_dev_put unless the result is null.
    return pci_dev_get(find_dev(bus, devfn));
}

struct pci_dev *pci_dev_get(struct pci_dev *dev) {
    if (dev != nullptr) {
        std::lock_guard<std::recursive_mutex> g(pci_lock());
        ++dev->hk_refs;
    }
    return dev;
}

// Dropping the last reference frees nothing, as the topology owns the object. Dropping one more
// than were held is fatal.
void pci_dev_put(struct pci_dev *dev) {
    if (dev == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    if (dev->hk_refs <= 0) {
        hk::detail::die({std::string("refcount_t: underflow; use-after-free of pci_dev ") + dev->dev.name});
    }
    --dev->hk_refs;
}

// The plain accessors do not check the offset and report an injected fault with a PCIBIOS code, a
// failed read also storing all ones. The user variants first reject misaligned or out-of-range
// offsets with -EINVAL, then go through the plain ones, so a caller can see either kind of error.
#define HK_PCI_ACCESSORS(suffix, type, width)                                       \
    int pci_read_config_##suffix(const struct pci_dev *dev, int where, type *val) { \
        if (hk::detail::consume_fault(hk::FaultSite::PciReadConfig)) {              \
            *val = static_cast<type>(~0ULL);                                        \
            return PCIBIOS_DEVICE_NOT_FOUND;                                        \
        }                                                                           \
        *val = static_cast<type>(cfg_read(dev, where, width));                      \
        return PCIBIOS_SUCCESSFUL;                                                  \
    }                                                                               \
    int pci_write_config_##suffix(const struct pci_dev *dev, int where, type val) { \
        if (hk::detail::consume_fault(hk::FaultSite::PciWriteConfig)) {             \
            return PCIBIOS_DEVICE_NOT_FOUND;                                        \
        }                                                                           \
        cfg_write(dev, where, width, val);                                          \
        return PCIBIOS_SUCCESSFUL;                                                  \
    }                                                                               \
    int pci_user_read_config_##suffix(struct pci_dev *dev, int where, type *val) {  \
        if (bad_offset(dev, where, width)) {                                        \
            return -EINVAL;                                                         \
        }                                                                           \
        return pci_read_config_##suffix(dev, where, val);                           \
    }                                                                               \
    int pci_user_write_config_##suffix(struct pci_dev *dev, int where, type val) {  \
        if (bad_offset(dev, where, width)) {                                        \
            return -EINVAL;                                                         \
        }                                                                           \
        return pci_write_config_##suffix(dev, where, val);                          \
    }

HK_PCI_ACCESSORS(byte, u8, 1)
HK_PCI_ACCESSORS(word, u16, 2)
HK_PCI_ACCESSORS(dword, u32, 4)

u8 pci_find_capability(struct pci_dev *dev, int cap) {
    return walk_caps(dev, cap);
}

u16 pci_find_ext_capability(struct pci_dev *dev, int cap) {
    // Extended capabilities start at offset 256, which a function with conventional configuration
    // space does not have.
    if (dev->cfg_size <= PCI_CFG_SPACE_SIZE) {
        return 0;
    }
    int pos = PCI_CFG_SPACE_SIZE;
    // At most (4096 - 256) / 8 headers fit; more means the list loops.
    for (int ttl = (PCI_CFG_SPACE_EXP_SIZE - PCI_CFG_SPACE_SIZE) / 8; ttl > 0; --ttl) {
        // The ID is in the low 16 bits, the version in the next 4 and the next offset in the top
        // 12. 0x14820001 is capability 1, version 2, followed by the entry at 0x148.
        u32 header = static_cast<u32>(cfg_read(dev, pos, 4));
        if (header == 0 || header == 0xffffffffu) {
            return 0;
        }
        if ((header & 0xffff) == static_cast<u32>(cap)) {
            return static_cast<u16>(pos);
        }
        pos = static_cast<int>((header >> 20) & 0xffc);
        if (pos < PCI_CFG_SPACE_SIZE) {
            return 0;
        }
    }
    return 0;
}

// Calls nest, and only the first one touches the hardware. An injected failure returns before the
// count changes, so it needs no matching disable.
int pci_enable_device(struct pci_dev *dev) {
    if (hk::detail::consume_fault(hk::FaultSite::PciEnableDevice)) {
        return -EIO;
    }
    if (atomic_add_return(1, &dev->enable_cnt) > 1) {
        return 0;
    }
    u16 cmd = static_cast<u16>(cfg_read(dev, PCI_COMMAND, 2));
    // This turns on memory decoding only; bus mastering is left to pci_set_master.
    cfg_write(dev, PCI_COMMAND, 2, cmd | PCI_COMMAND_MEMORY);
    return 0;
}

void pci_disable_device(struct pci_dev *dev) {
    // Stops an unbalanced call from taking the count below 0, after which the next enable would
    // not be the one that writes the command register.
    if (atomic_read(&dev->enable_cnt) <= 0) {
        printk(KERN_WARNING "%s: disabling already-disabled device\n", dev->dev.name);
        return;
    }
    if (atomic_sub_return(1, &dev->enable_cnt) != 0) {
        return;
    }
    u16 cmd = static_cast<u16>(cfg_read(dev, PCI_COMMAND, 2));
    // The last disable ends bus mastering as well, so a driver that enables the device again must
    // also call pci_set_master again.
    cfg_write(dev, PCI_COMMAND, 2, cmd & ~(PCI_COMMAND_MEMORY | PCI_COMMAND_MASTER));
    dev->is_busmaster = 0;
}

int pci_is_enabled(struct pci_dev *dev) {
    return atomic_read(&dev->enable_cnt) > 0;
}

void pci_set_master(struct pci_dev *dev) {
    u16 cmd = static_cast<u16>(cfg_read(dev, PCI_COMMAND, 2));
    cfg_write(dev, PCI_COMMAND, 2, cmd | PCI_COMMAND_MASTER);
    dev->is_busmaster = 1;
}

void pci_clear_master(struct pci_dev *dev) {
    u16 cmd = static_cast<u16>(cfg_read(dev, PCI_COMMAND, 2));
    cfg_write(dev, PCI_COMMAND, 2, cmd & ~PCI_COMMAND_MASTER);
    dev->is_busmaster = 0;
}

// Returns 0 even if no function matches or every probe fails. The driver stays listed and is
// offered functions that a later pci_rescan_bus finds.
int pci_register_driver(struct pci_driver *drv) {
    might_sleep();
    if (hk::detail::consume_fault(hk::FaultSite::PciRegisterDriver)) {
        return -ENOMEM;
    }
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    topo().drivers.push_back(drv);
    for (auto &d : topo().devs) {
        try_probe(drv, d.get());
    }
    return 0;
}

void device_release_driver(struct device *d) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    pci_dev *dev = nullptr;
    for (auto &f : topo().devs) {
        // Compares the address of the embedded device, so one that is not in the topology is
        // ignored.
        if (&f->dev == d) {
            dev = f.get();
        }
    }
    pci_driver *drv = dev != nullptr ? dev->driver : nullptr;
    if (drv == nullptr) {
        return;
    }
    if (drv->remove != nullptr) {
        // remove runs while the binding and the driver data are still in place, since it may need
        // them to find its state. Both are cleared afterwards.
        drv->remove(dev);
    }
    dev->driver = nullptr;
    dev_set_drvdata(&dev->dev, nullptr);
}

void pci_unregister_driver(struct pci_driver *drv) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    // Functions are unbound before the driver leaves the list. On return no listed function points
    // to it, so its memory may go.
    for (auto &d : topo().devs) {
        if (d->driver == drv) {
            if (drv->remove != nullptr) {
                drv->remove(d.get());
            }
            d->driver = nullptr;
        }
    }
    auto &v = topo().drivers;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it == drv) {
            v.erase(it);
            break;
        }
    }
}

// pci_rescan_bus and pci_stop_and_remove_bus_device do not take this lock themselves, so the
// caller holds it around them. The same thread must unlock it, once per lock.
void pci_lock_rescan_remove(void) {
    might_sleep();
    rescan_remove_lock().lock();
}

void pci_unlock_rescan_remove(void) {
    rescan_remove_lock().unlock();
}

struct pci_dev *pci_get_slot(struct pci_bus *bus, unsigned int devfn) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    return bus != nullptr ? pci_dev_get(find_dev(bus->number, devfn)) : nullptr;
}

unsigned int pci_rescan_bus(struct pci_bus *bus) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    Topology &t = topo();
    std::vector<pci_dev *> added;
    for (unsigned devfn = 0; devfn < 256; ++devfn) {
        // Known functions keep their state and driver. One that no longer answers is not dropped
        // here; that takes pci_stop_and_remove_bus_device.
        if (find_dev(bus->number, devfn) != nullptr) {
            continue;
        }
        std::unique_ptr<pci_dev> d = probe_function(bus, devfn);
        if (d == nullptr) {
            continue;
        }
        // Keep bus, then devfn order.
        auto at = t.devs.begin();
        while (at != t.devs.end() && ((*at)->bus->number < bus->number ||
                                      ((*at)->bus->number == bus->number && (*at)->devfn < devfn))) {
            ++at;
        }
        // The raw pointer is taken before the move, which leaves d null.
        added.push_back(d.get());
        t.devs.insert(at, std::move(d));
    }
    // Probing waits until all new functions are listed, so a probe that looks up a sibling finds
    // it. Drivers are tried in the order they registered.
    for (pci_dev *d : added) {
        for (pci_driver *drv : t.drivers) {
            try_probe(drv, d);
        }
    }
    // The result is the bus number, not how many functions were added.
    return bus->number;
}

void pci_stop_and_remove_bus_device(struct pci_dev *dev) {
    std::lock_guard<std::recursive_mutex> g(pci_lock());
    if (dev->driver != nullptr) {
        if (dev->driver->remove != nullptr) {
            // The driver is detached while the function is still listed, so lookups made from
            // remove still find it.
            dev->driver->remove(dev);
        }
        dev->driver = nullptr;
    }
    Topology &t = topo();
    for (auto it = t.devs.begin(); it != t.devs.end(); ++it) {
        if (it->get() == dev) {
            hk::detail::device_sysfs_del(&dev->dev);
            // Moved, not destroyed, because callers may still hold references. Lookups stop
            // finding it from here on.
            t.removed.push_back(std::move(*it));
            t.devs.erase(it);
            return;
        }
    }
}

int pci_enable_msi(struct pci_dev *dev) {
    u8 pos = walk_caps(dev, PCI_CAP_ID_MSI);
    if (pos == 0 || dev->no_msi || dev->msi_enabled) {
        return -EINVAL;
    }
    if (hk::detail::consume_fault(hk::FaultSite::PciEnableMsi)) {
        return -ENOSPC;
    }
    // Bus and devfn together give every function its own vector: bus 1, devfn 0x10 gets the base
    // plus 0x110.
    unsigned vector = hk::pci::kMsiVectorBase + ((static_cast<unsigned>(dev->bus->number) << 8) | dev->devfn);
    u16 ctrl = static_cast<u16>(cfg_read(dev, pos + PCI_MSI_FLAGS, 2));
    cfg_write(dev, pos + PCI_MSI_ADDRESS_LO, 4, static_cast<u32>(hk::pci::kMsiDoorbell));
    // The data register comes after the address, so its place depends on whether the function has
    // the upper address half.
    int data = pos + ((ctrl & PCI_MSI_FLAGS_64BIT) != 0 ? PCI_MSI_DATA_64 : PCI_MSI_DATA_32);
    if ((ctrl & PCI_MSI_FLAGS_64BIT) != 0) {
        cfg_write(dev, pos + PCI_MSI_ADDRESS_HI, 4, static_cast<u32>(hk::pci::kMsiDoorbell >> 32));
    }
    cfg_write(dev, data, 2, static_cast<u16>(vector));
    // Enabled last, so that the function cannot signal with a half-written address or data.
    cfg_write(dev, pos + PCI_MSI_FLAGS, 2, static_cast<u16>(ctrl | PCI_MSI_FLAGS_ENABLE));
    // Drivers must read irq after this call, as the number from before is the legacy one.
    dev->irq = vector;
    dev->msi_enabled = 1;
    return 0;
}

void pci_disable_msi(struct pci_dev *dev) {
    u8 pos = walk_caps(dev, PCI_CAP_ID_MSI);
    if (pos == 0 || !dev->msi_enabled) {
        return;
    }
    u16 ctrl = static_cast<u16>(cfg_read(dev, pos + PCI_MSI_FLAGS, 2));
    cfg_write(dev, pos + PCI_MSI_FLAGS, 2, static_cast<u16>(ctrl & ~PCI_MSI_FLAGS_ENABLE));
    dev->msi_enabled = 0;
    dev->irq = dev->hk_intx_irq;
}

}  // extern "C"
