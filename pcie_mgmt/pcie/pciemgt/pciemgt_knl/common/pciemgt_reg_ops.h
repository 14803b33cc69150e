// Standard PCI and PCI Express register operations on a managed function. None of them sleeps:
// the interrupt handler calls them in hard-IRQ context.
#ifndef PCIEMGT_REG_OPS_H
#define PCIEMGT_REG_OPS_H

#include <linux/types.h>

#include "pciemgt_dev_info.h"

/* Register offsets and bits (PCI Express Base layouts). */
#define PCIEMGT_REG_COMMAND 0x04
#define PCIEMGT_REG_BRIDGE_CTRL 0x3E
#define PCIEMGT_EXP_DEV_CTRL 0x08
#define PCIEMGT_EXP_SLOT_CTRL 0x18
#define PCIEMGT_EXP_SLOT_STATUS 0x1A
#define PCIEMGT_DPC_CTRL 0x06
#define PCIEMGT_DPC_STATUS 0x08
#define PCIEMGT_PM_CTRL_STATUS 0x04

#define PCIEMGT_SLOT_BUTTON 0x1
#define PCIEMGT_SLOT_PRESENCE 0x8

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
