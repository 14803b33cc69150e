// The kernel's PCI Express port driver, as much as the agents meet of it: it binds every PCI
// Express root port and, for a port with a slot, creates the kernel slot on the port's secondary
// bus, named by the Physical Slot Number of Slot Capabilities; remove destroys that slot.
#include <linux/err.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/pci.h>

#define PCIEPORT_SLTCAP_PSN_SHIFT 19
#define PCIEPORT_MAX_PORTS 32

/* The slot of each bound port, by port. */
static struct {
    struct pci_dev *port;
    struct pci_slot *slot;
} g_portSlots[PCIEPORT_MAX_PORTS];

static struct pci_slot *pcieport_create_slot(struct pci_dev *dev) {
    u16 flags = 0;
    u32 sltcap = 0;
    if (dev->pcie_cap == 0 || dev->subordinate == NULL ||
        pci_read_config_word(dev, dev->pcie_cap + PCI_EXP_FLAGS, &flags) != 0 ||
        (flags & PCI_EXP_FLAGS_SLOT) == 0 ||
        pci_read_config_dword(dev, dev->pcie_cap + PCI_EXP_SLTCAP, &sltcap) != 0) {
        return NULL;
    }
    // The slot number in decimal.
    char name[16];
    char digits[16];
    int n = 0;
    u32 psn = sltcap >> PCIEPORT_SLTCAP_PSN_SHIFT;
    do {
        digits[n++] = (char)('0' + psn % 10);
        psn /= 10;
    } while (psn != 0);
    for (int i = 0; i < n; ++i) {
        name[i] = digits[n - 1 - i];
    }
    name[n] = '\0';
    struct pci_slot *slot = pci_create_slot(dev->subordinate, 0, name, NULL);
    if (IS_ERR(slot)) {
        printk(KERN_WARNING "pcieport %s: slot %s not created (%ld)\n", dev->dev.name, name, PTR_ERR(slot));
        return NULL;
    }
    return slot;
}

static int pcieport_probe(struct pci_dev *dev, const struct pci_device_id *id) {
    (void)id;
    for (int i = 0; i < PCIEPORT_MAX_PORTS; ++i) {
        if (g_portSlots[i].port == NULL) {
            g_portSlots[i].port = dev;
            g_portSlots[i].slot = pcieport_create_slot(dev);
            return 0;
        }
    }
    return -ENOSPC;
}

static void pcieport_remove(struct pci_dev *dev) {
    for (int i = 0; i < PCIEPORT_MAX_PORTS; ++i) {
        if (g_portSlots[i].port == dev) {
            if (g_portSlots[i].slot != NULL) {
                pci_destroy_slot(g_portSlots[i].slot);
            }
            g_portSlots[i].port = NULL;
            g_portSlots[i].slot = NULL;
        }
    }
}

/* PCI-to-PCI bridges of PCI Express ports (interface 0). */
static const struct pci_device_id pcieport_ids[] = {
    {PCI_DEVICE_CLASS(PCI_CLASS_BRIDGE_PCI << 8, 0xffffff)},
    {},
};

static struct pci_driver pcieport_driver = {"pcieport", pcieport_ids, pcieport_probe, pcieport_remove};

static int __init pcieport_init(void) {
    return pci_register_driver(&pcieport_driver);
}

static void __exit pcieport_exit(void) {
    pci_unregister_driver(&pcieport_driver);
}

module_init(pcieport_init);
module_exit(pcieport_exit);
MODULE_LICENSE("GPL");
