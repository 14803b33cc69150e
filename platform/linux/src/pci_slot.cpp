// PCI slots: directories in /sys/bus/pci/slots with the kernel's reference rules, listed on their bus.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "hostkernel/pci.h"
#include "state.h"

#include <linux/err.h>
#include <linux/kernel.h>
#include <linux/list.h>
#include <linux/mm.h>
#include <linux/pci.h>
#include <linux/slab.h>

namespace {

// Guards every bus's slot list.
std::recursive_mutex &slot_lock() {
    // Recursive because a failed pci_create_slot drops its reference with the lock held, which can
    // run slot_release, and that takes the lock again.
    static auto *m = new std::recursive_mutex;
    return *m;
}

// Every slot alive, for the harness's reference counts.
std::vector<struct pci_slot *> &live_slots() {
    static auto *v = new std::vector<struct pci_slot *>;
    return *v;
}

struct kset g_slots_set = [] {
    // Filled in by hand as already present in sysfs, with one reference that nothing here drops,
    // so slots can name it as their kset.
    struct kset k {};
    k.kobj.name = "slots";
    k.kobj.hk_refs = 1;
    k.kobj.hk_in_sysfs = 1;
    std::snprintf(k.kobj.hk_path, sizeof(k.kobj.hk_path), "/sys/bus/pci/slots");
    return k;
}();

struct pci_slot *to_slot(struct kobject *kobj) {
    return container_of(kobj, struct pci_slot, kobj);
}

ssize_t address_show(struct kobject *kobj, struct kobj_attribute *, char *buf) {
    struct pci_slot *slot = to_slot(kobj);
    // There is no function number, since a slot stands for all functions of a device: slot 2 on
    // bus 3 of domain 0 reads 0000:03:02.
    return std::snprintf(buf, PAGE_SIZE, "%04x:%02x:%02x\n", pci_domain_nr(slot->bus), slot->bus->number,
                         slot->number);
}

struct kobj_attribute g_address = __ATTR(address, 0444, address_show, nullptr);
struct attribute *g_slot_attrs[] = {&g_address.attr, nullptr};

// Runs when the last reference is dropped. The slot must leave both lists before it is freed, or a
// later walk would follow a dead pointer.
void slot_release(struct kobject *kobj) {
    struct pci_slot *slot = to_slot(kobj);
    {
        std::lock_guard<std::recursive_mutex> g(slot_lock());
        // A slot whose setup failed was never linked, and its zeroed list entry has no neighbours
        // for list_del to join.
        if (slot->list.next != nullptr) {
            list_del(&slot->list);
        }
        auto &v = live_slots();
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (*it == slot) {
                v.erase(it);
                break;
            }
        }
    }
    kfree(slot);
}

struct kobj_type g_slot_ktype = {slot_release, &kobj_sysfs_ops, g_slot_attrs};

}  // namespace

namespace hk::pci {

int slot_refs(const char *name) {
    std::string path = std::string(g_slots_set.kobj.hk_path) + "/" + name;
    std::lock_guard<std::recursive_mutex> g(slot_lock());
    for (struct pci_slot *slot : live_slots()) {
        // A slot taken out of sysfs but still referenced stays in live_slots, so it is skipped
        // here, and a newer slot with the same path is the one counted.
        if (slot->kobj.hk_in_sysfs != 0 && path == slot->kobj.hk_path) {
            // The state mutex is taken inside the slot lock; taking the two in the other order
            // elsewhere could deadlock.
            std::lock_guard<std::recursive_mutex> sg(hk::detail::state().mutex);
            return slot->kobj.hk_refs;
        }
    }
    return -1;
}

}  // namespace hk::pci

extern "C" {

struct kset *pci_slots_kset = &g_slots_set;

// Failures come back as ERR_PTR values, not null, so callers must test with IS_ERR.
struct pci_slot *pci_create_slot(struct pci_bus *parent, int slot_nr, const char *name,
                                 struct hotplug_slot *hotplug) {
    might_sleep();
    if (parent == nullptr || name == nullptr) {
        return static_cast<struct pci_slot *>(ERR_PTR(-EINVAL));
    }
    std::lock_guard<std::recursive_mutex> g(slot_lock());
    for (struct list_head *l = parent->slots.next; l != &parent->slots; l = l->next) {
        struct pci_slot *slot = list_entry(l, struct pci_slot, list);
        // A number already in use on this bus returns the existing slot with one more reference,
        // ignoring the new name and hotplug. Each successful call therefore needs its own
        // pci_destroy_slot.
        if (slot->number == slot_nr) {
            kobject_get(&slot->kobj);
            return slot;
        }
    }
    auto *slot = static_cast<struct pci_slot *>(kzalloc(sizeof(struct pci_slot), GFP_KERNEL));
    if (slot == nullptr) {
        return static_cast<struct pci_slot *>(ERR_PTR(-ENOMEM));
    }
    slot->bus = parent;
    slot->number = static_cast<unsigned char>(slot_nr);
    slot->hotplug = hotplug;
    slot->kobj.kset = pci_slots_kset;
    // Listed before the kobject is set up, so slot_release finds and removes the entry if that
    // fails.
    live_slots().push_back(slot);
    int err = kobject_init_and_add(&slot->kobj, &g_slot_ktype, nullptr, "%s", name);
    if (err != 0) {
        // After a failed kobject_init_and_add the object must be given up through its reference
        // and not by kfree, so that the kobject's own cleanup runs too.
        kobject_put(&slot->kobj);
        return static_cast<struct pci_slot *>(ERR_PTR(err));
    }
    list_add_tail(&slot->list, &parent->slots);
    return slot;
}

// Drops one reference only; the slot lives on while others are held.
void pci_destroy_slot(struct pci_slot *slot) {
    if (slot != nullptr) {
        kobject_put(&slot->kobj);
    }
}

}  // extern "C"
