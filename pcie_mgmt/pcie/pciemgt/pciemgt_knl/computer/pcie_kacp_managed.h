// Managed devices: the record list, its lookups and the steps of taking a function under management.
#ifndef PCIE_KACP_MANAGED_H
#define PCIE_KACP_MANAGED_H

#include <linux/pci.h>
#include <linux/types.h>

#include "pciemgt_dev_info.h"

u32 PCIE_KACP_MallocPcieDataSt(u32 bdf);
u32 PCIE_KACP_DevIsInList(u32 bdf);
u32 PCIE_KACP_InitSelfDefinePcieDev(struct pci_dev *pdev, u32 bdf);
void PCIE_KACP_StorePcieSlotsInfo(PCIEMGT_DEV_INFO_S *dev,
				  struct pci_dev *pdev);
void PCIE_KACP_InitPcieMgtDevCapOffset(PCIEMGT_DEV_INFO_S *dev);
u32 PCIE_KACP_DetachPciePortDrv(struct pci_dev *pdev, PCIEMGT_DEV_INFO_S *dev);
void PCIE_KACP_ResumePmStatus(struct pci_dev *pdev, PCIEMGT_DEV_INFO_S *dev);

/* The function at the word's domain, bus and devfn, with a reference; an absent one is logged as
 * func's. */
struct pci_dev *PCIE_KACP_GetBdfDevAt(u32 bdf, const char *func);

/* The record of a managed function, or null (logged). */
PCIEMGT_DEV_INFO_S *PCIE_KACP_GetPciDevPrivate(struct pci_dev *pdev);
PCIEMGT_DEV_INFO_S *PCIE_KACP_BdfToPciedev(u32 bdf);

u32 PCIE_KACP_MsiSupported(struct pci_dev *pdev);
u32 PCIE_KACP_EnableMsi(u32 bdf);
u32 PCIE_KACP_DisableMsi(u32 bdf);
int PCIE_KACP_RegisterUio(struct pci_dev *pdev);
int PCIE_KACP_UnregisterUio(struct pci_dev *pdev);

#endif
