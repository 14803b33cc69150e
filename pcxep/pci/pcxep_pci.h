// The PCI driver of the chip's DMA function: probe creates the window and lock devices.
#ifndef PCXEP_PCI_H
#define PCXEP_PCI_H

#include <linux/pci.h>

int PCXEP_KNL_Zq9xPciInit(void);
void PCXEP_KNL_Zq9xPciExit(void);
int PCXEP_KNL_PciEnable(struct pci_dev *pdev);
void PCXEP_KNL_PciDisable(struct pci_dev *pdev);

#endif
