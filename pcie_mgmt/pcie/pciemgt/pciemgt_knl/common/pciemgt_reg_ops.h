// Standard PCI and PCI Express register operations on a managed function. None of them sleeps:
// the interrupt handler calls them in hard-IRQ context.
#ifndef PCIEMGT_REG_OPS_H
#define PCIEMGT_REG_OPS_H

#include <linux/pci_regs.h>
#include <linux/types.h>

#include "pciemgt_dev_info.h"

/* The error reporting enables of Command, a bridge's Bridge Control and Device Control. */
#define PCIEMGT_CMD_ERR_ENABLE \
	(PCI_COMMAND_PARITY | PCI_COMMAND_SERR | PCI_COMMAND_INTX_DISABLE)
#define PCIEMGT_BRIDGE_ERR_ENABLE (PCI_BRIDGE_CTL_PARITY | PCI_BRIDGE_CTL_SERR)
#define PCIEMGT_DEVCTL_ERR_ENABLE                                           \
	(PCI_EXP_DEVCTL_CERE | PCI_EXP_DEVCTL_NFERE | PCI_EXP_DEVCTL_FERE | \
	 PCI_EXP_DEVCTL_URRE)
/* DPC Control: the trigger enables, and with the interrupt enable all that turns DPC on. */
#define PCIEMGT_DPC_TRIGGER_EN \
	(PCI_EXP_DPC_CTL_EN_FATAL | PCI_EXP_DPC_CTL_EN_NONFATAL)
#define PCIEMGT_DPC_ON (PCIEMGT_DPC_TRIGGER_EN | PCI_EXP_DPC_CTL_INT_EN)

/* Checked configuration accessors: 0, or 1 (logged) for an offset above 0xFFF, a record without
 * function or bus, or a failed access. */
u32 PCIEMGT_KNL_ReadCSRWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u16 *value);
u32 PCIEMGT_KNL_ReadCSRDWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u32 *value);
u32 PCIEMGT_KNL_WriteCSRWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u16 value);
u32 PCIEMGT_KNL_WriteCSRDWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u32 value);

/* 1 when a capability offset lies in 0x35 to 0xFFF. */
u32 PCIEMGT_IsValidCap(u32 offset);

u32 PCIEMGT_SetRegBitWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u16 mask);
u32 PCIEMGT_ClearRegBitWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u16 mask);
u32 PCIEMGT_ClearRegBitDWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u32 mask);

u32 PCIEMGT_IsDpcTriggered(PCIEMGT_DEV_INFO_S *dev);
u32 PCIEMGT_DisablePortDpc(PCIEMGT_DEV_INFO_S *dev);

u32 PCIEMGT_SlotOpStdIsPresentChanged(PCIEMGT_DEV_INFO_S *dev, u16 *slotStatus);
u32 PCIEMGT_SlotOpsStdIsButtonPressed(PCIEMGT_DEV_INFO_S *dev, u16 *slotStatus);
u32 PCIEMGT_SlotOpsStdEnablePresentChangeInt(PCIEMGT_DEV_INFO_S *dev,
					     u32 enable);
u32 PCIEMGT_SlotOpsStdEnableButtonPressInt(PCIEMGT_DEV_INFO_S *dev, u32 enable);

u32 PCIEMGT_IsAerTriger(PCIEMGT_DEV_INFO_S *dev);
void PCIEMGT_DisableRootPortAer(PCIEMGT_DEV_INFO_S *dev);
u32 PCIEMGT_DisableRootPortInt(PCIEMGT_DEV_INFO_S *dev);
u32 PCIEMGT_SetDevErrReport(PCIEMGT_DEV_INFO_S *dev, u32 enable);
u32 PCIEMGT_EnableErrReport(PCIEMGT_DEV_INFO_S *dev);
u32 PCIEMGT_DisableErrReport(PCIEMGT_DEV_INFO_S *dev);

#endif
