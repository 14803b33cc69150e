#ifndef _LINUX_PCI_H
#define _LINUX_PCI_H

#include <linux/atomic.h>
#include <linux/device.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/kobject.h>
#include <linux/mod_devicetable.h>
#include <linux/pci_ids.h>
#include <linux/pci_regs.h>
#include <linux/types.h>

#define PCI_DEVFN(slot, func) ((((slot)&0x1f) << 3) | ((func)&0x07))
#define PCI_SLOT(devfn) (((devfn) >> 3) & 0x1f)
#define PCI_FUNC(devfn) ((devfn)&0x07)

#define PCIBIOS_SUCCESSFUL 0x00
#define PCIBIOS_DEVICE_NOT_FOUND 0x86
#define PCIBIOS_BAD_REGISTER_NUMBER 0x87

#define PCI_D0 0
#define PCI_D3hot 3

struct pci_driver;

#define PCI_BUS_FLAGS_NO_MSI 1

struct pci_bus {
    struct pci_bus *parent;
    struct pci_dev *self; /* the bridge leading to this bus; null for a root bus */
    unsigned char number;
    unsigned int bus_flags;
    struct list_head slots; /* struct pci_slot, in creation order */
};

struct hotplug_slot;

/* A physical slot on a bus: /sys/bus/pci/slots/<name>. Created with one reference, its creator's;
 * the last kobject_put removes the directory, unlinks it from the bus and frees it. */
struct pci_slot {
    struct pci_bus *bus;
    struct list_head list; /* on bus->slots */
    struct hotplug_slot *hotplug;
    unsigned char number; /* device number of the slot's functions */
    struct kobject kobj;
};

struct pci_dev {
    struct pci_bus *bus;
    struct pci_bus *subordinate; /* the bus behind a bridge, or null */
    unsigned int devfn;
    unsigned short vendor;
    unsigned short device;
    unsigned short subsystem_vendor;
    unsigned short subsystem_device;
    unsigned int class_; /* 24-bit class code */
    u8 hdr_type;
    u8 pcie_cap;
    int cfg_size;
    unsigned int irq;
    int current_state;
    unsigned int no_msi : 1;
    unsigned int msi_enabled : 1;
    unsigned int is_busmaster : 1;
    atomic_t enable_cnt;
    struct device dev;
    struct pci_driver *driver;
    int hk_refs;              /* host kernel: references taken by lookups */
    unsigned int hk_intx_irq; /* host kernel: the line-based interrupt, restored when MSI goes off */
};

#define PCI_ANY_ID (~0u)

/* The fields of a struct pci_device_id that match one vendor and device, any subsystem. */
#define PCI_DEVICE(vend, dev) \
    .vendor = (vend), .device = (dev), .subvendor = PCI_ANY_ID, .subdevice = PCI_ANY_ID

/* The fields of a struct pci_device_id that match one class (class, sub-class and programming
 * interface, under the mask), any vendor and device. The fields come in their declaration order,
 * as C++ designated initialisers must. */
#define PCI_DEVICE_CLASS(dev_class, dev_class_mask)                                               \
    .vendor = PCI_ANY_ID, .device = PCI_ANY_ID, .subvendor = PCI_ANY_ID, .subdevice = PCI_ANY_ID, \
    .class_ = (dev_class), .class_mask = (dev_class_mask)

struct pci_driver {
    const char *name;
    const struct pci_device_id *id_table;
    int (*probe)(struct pci_dev *dev, const struct pci_device_id *id);
    void (*remove)(struct pci_dev *dev);
};

#define to_pci_dev(n) container_of(n, struct pci_dev, dev)

static inline void *pci_get_drvdata(struct pci_dev *pdev) {
    return dev_get_drvdata(&pdev->dev);
}
static inline void pci_set_drvdata(struct pci_dev *pdev, void *data) {
    dev_set_drvdata(&pdev->dev, data);
}
static inline int pci_domain_nr(const struct pci_bus *bus) {
    (void)bus;
    return 0;
}

#ifdef __cplusplus
extern "C" {
#endif
/* Lookup with a reference, dropped by pci_dev_put; null when no function is there. */
struct pci_dev *pci_get_domain_bus_and_slot(int domain, unsigned int bus, unsigned int devfn);
struct pci_dev *pci_dev_get(struct pci_dev *dev);
void pci_dev_put(struct pci_dev *dev);

/* Configuration accessors; they never sleep, so interrupt handlers may use them. */
int pci_read_config_byte(const struct pci_dev *dev, int where, u8 *val);
int pci_read_config_word(const struct pci_dev *dev, int where, u16 *val);
int pci_read_config_dword(const struct pci_dev *dev, int where, u32 *val);
int pci_write_config_byte(const struct pci_dev *dev, int where, u8 val);
int pci_write_config_word(const struct pci_dev *dev, int where, u16 val);
int pci_write_config_dword(const struct pci_dev *dev, int where, u32 val);
/* As user space reaches configuration space: 0, or -EINVAL for a misaligned offset or one beyond
 * the function's configuration space. */
int pci_user_read_config_byte(struct pci_dev *dev, int where, u8 *val);
int pci_user_read_config_word(struct pci_dev *dev, int where, u16 *val);
int pci_user_read_config_dword(struct pci_dev *dev, int where, u32 *val);
int pci_user_write_config_byte(struct pci_dev *dev, int where, u8 val);
int pci_user_write_config_word(struct pci_dev *dev, int where, u16 val);
int pci_user_write_config_dword(struct pci_dev *dev, int where, u32 val);

/* Capability offsets, 0 when absent. */
u8 pci_find_capability(struct pci_dev *dev, int cap);
u16 pci_find_ext_capability(struct pci_dev *dev, int cap);

int pci_enable_device(struct pci_dev *dev);
void pci_disable_device(struct pci_dev *dev);
int pci_is_enabled(struct pci_dev *dev);
void pci_set_master(struct pci_dev *dev);
void pci_clear_master(struct pci_dev *dev);

/* Rescan and removal hold the rescan-and-remove lock. pci_rescan_bus adds the functions that
 * answer on the bus and were not known, binds drivers to them, and returns the bus number;
 * pci_stop_and_remove_bus_device unbinds the function's driver and takes it out of the system
 * (lookups no longer find it; references still held stay valid). */
void pci_lock_rescan_remove(void);
void pci_unlock_rescan_remove(void);
unsigned int pci_rescan_bus(struct pci_bus *bus);
void pci_stop_and_remove_bus_device(struct pci_dev *dev);
/* The function at devfn on bus, with a reference; null when absent. */
struct pci_dev *pci_get_slot(struct pci_bus *bus, unsigned int devfn);

/* One MSI vector: the capability's address and data programmed (data = the vector), Message
 * Control's enable set and dev->irq switched to the vector. 0; -EINVAL without an MSI capability or
 * with no_msi set, or when MSI is already on. pci_disable_msi clears the enable and gives the
 * line-based interrupt back to dev->irq. */
int pci_enable_msi(struct pci_dev *dev);
void pci_disable_msi(struct pci_dev *dev);

int pci_register_driver(struct pci_driver *drv);
void pci_unregister_driver(struct pci_driver *drv);

/* The set /sys/bus/pci/slots that slot directories go into. */
extern struct kset *pci_slots_kset;
/* The slot slot_nr on parent: an existing one gains a reference; a new one is named name.
 * ERR_PTR(-EEXIST) when another slot has the name, or the kobject's error. */
struct pci_slot *pci_create_slot(struct pci_bus *parent, int slot_nr, const char *name,
                                 struct hotplug_slot *hotplug);
/* Drops the creator's reference. */
void pci_destroy_slot(struct pci_slot *slot);
static inline const char *pci_slot_name(const struct pci_slot *slot) {
    return slot->kobj.name;
}
#ifdef __cplusplus
}
#endif

#endif
