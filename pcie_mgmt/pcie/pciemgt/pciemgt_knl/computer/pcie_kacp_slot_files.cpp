// The files of a slot object: address, power, attention and physicalslot. Reads show the slot's
// state from the port's Slot Control; power and attention stores queue an event for the service.
#include <linux/errno.h>
#include <linux/mm.h>
#include <linux/pci.h>

#include "pcie_kacp_managed.h"
#include "pcie_kacp_slot.h"
#include "pciemgt_log.h"
#include "pciemgt_reg_ops.h"
#include "safemem.h"

/* The power and attention files show the port's Slot Control, in its PCI Express
 * capability. */

#define PCIE_KACP_ATTENTION_UNKNOWN 255
// The format yields 11 characters for a domain of four hex digits, such as "0000:3a:00" and the
// newline, so this limit leaves room for a longer domain.
#define PCIE_KACP_ADDRESS_LEN 21
// The stored text may have 15 characters, which with the closing NUL fill the 16 bytes of the name
// field.
#define PCIE_KACP_PHY_SLOT_LEN 15
#define PCIE_KACP_ATTENTION_LOG_WINDOW 900000

// One limit serves the attention reads of all slots, so a read of one slot can use up the log line
// of another.
static PCIEMGT_LIMIT_S g_attentionReadLimit = { ATOMIC_INIT(1), 0 };

// Shows the address behind the slot, not the slot's own: the bus number is that of the port's
// secondary bus, and the device number is fixed at 0. A port whose secondary bus is 0x3a in domain
// 0 reads as "0000:3a:00".
static ssize_t PCIE_KACP_AddressReadFile(PCIEMGT_SLOT_OBJ_S *slot, char *buf)
{
	u32 bdf = PCIE_KACP_SLOT_BDF(slot);
	// The lookup takes a reference on the device, so each way out of this method has to drop it.
	struct pci_dev *pdev = pci_get_domain_bus_and_slot(
		0, PCIEMGT_BDF_BUS(bdf), PCIEMGT_BDF_DEVFN(bdf));
	if (pdev == NULL || pdev->subordinate == NULL) {
		// A function without a secondary bus has no address to show.
		PCIEMGT_ERR("[Get device(%x:%x.%x) pci_dev failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		// This also runs when the lookup found nothing; pci_dev_put accepts NULL.
		pci_dev_put(pdev);
		return -EINVAL;
	}
	int ret = snprintf_s(buf, PAGE_SIZE, PCIE_KACP_ADDRESS_LEN,
			     "%04x:%02x:%02x\n", pci_domain_nr(slot->bus),
			     (u32)pdev->subordinate->number, 0u);
	// The reference is held until the text is printed, because the bus number is read through
	// pdev.
	pci_dev_put(pdev);
	if (ret < 0) {
		PCIEMGT_ERR("[Device(%x:%x.%x) snprintf_s failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return -EFAULT;
	}
	return ret;
}

// Reads the register afresh on each call, so the file shows what the port is set to now and not
// the last value stored through the power file. An unknown device or a failed register read gives
// -EINVAL and no text.
static ssize_t PCIE_KACP_PowerReadFile(PCIEMGT_SLOT_OBJ_S *slot, char *buf)
{
	u32 bdf = PCIE_KACP_SLOT_BDF(slot);
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_BdfToPciedev(bdf);
	if (dev == NULL) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) can't find dev.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return -EINVAL;
	}
	u16 ctrl = 0;
	// Slot Control lies at a fixed distance from the PCI Express capability, whose own place
	// differs between devices, hence the sum.
	if (PCIEMGT_KNL_ReadCSRWord(dev, dev->pcieCapOffset + PCI_EXP_SLTCTL,
				    &ctrl) != 0) {
		PCIEMGT_WARN("[Dev(%x:%x.%x) get power status failed.]",
			     PCIEMGT_BDF_ARGS(bdf));
		return -EINVAL;
	}
	/* Power Controller Control set: the slot's power is off. */
	u32 power = (ctrl & PCI_EXP_SLTCTL_PCC) != 0 ? 0 : 1;
	PCIEMGT_INFO("[Dev(%x:%x.%x) read power status:%d.]",
		     PCIEMGT_BDF_ARGS(bdf), (int)power);
	int ret = snprintf_s(buf, PAGE_SIZE, PAGE_SIZE - 1, "%u\n", power);
	if (ret < 0) {
		PCIEMGT_ERR("[snprintf_s failed.]");
	}
	return ret;
}

// Unlike the power file, this one does not fail when the device or its register cannot be read: it
// logs the reason and shows 255.
static ssize_t PCIE_KACP_AttentionReadFile(PCIEMGT_SLOT_OBJ_S *slot, char *buf)
{
	u32 bdf = PCIE_KACP_SLOT_BDF(slot);
	u32 value = PCIE_KACP_ATTENTION_UNKNOWN;
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_BdfToPciedev(bdf);
	u16 ctrl = 0;
	if (dev == NULL) {
		PCIEMGT_ERR("[Get device(%x:%x.%x) fail.]",
			    PCIEMGT_BDF_ARGS(bdf));
	} else if (PCIEMGT_KNL_ReadCSRWord(dev,
					   dev->pcieCapOffset + PCI_EXP_SLTCTL,
					   &ctrl) != 0) {
		PCIEMGT_ERR("[Dev(%x:%x.%x) get attention failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
	} else {
		// The mask keeps the two indicator bits in place, and the shift below turns them into an
		// index of 0 to 3, so the table cannot be overrun. A control word of 0x00c0 gives index 3
		// and shows 0; 0x0080 gives index 2 and shows 2. Index 0 is a reserved setting and shows
		// 255.
		u32 bits = ctrl & PCI_EXP_SLTCTL_AIC;
		/* The field is 1 on, 2 blinking and 3 off; the file shows off as 0. */
		static const u32 shown[4] = { PCIE_KACP_ATTENTION_UNKNOWN, 1, 2,
					      0 };
		value = shown[bits >> PCI_EXP_SLTCTL_ATTN_IND_SHIFT];
		PCIEMGT_LOG_LIMITED(&g_attentionReadLimit,
				    PCIE_KACP_ATTENTION_LOG_WINDOW, 1,
				    PCIEMGT_LOG_INFO, 0,
				    "[Dev(%x:%x.%x) read reg:0x%x.]",
				    PCIEMGT_BDF_ARGS(bdf), bits);
	}
	return snprintf_s(buf, PAGE_SIZE, PAGE_SIZE - 1, "%u\n", value);
}

/* A store of one character (a newline may follow) queued as a slot event of type. */
static ssize_t PCIE_KACP_QueueSlotChar(u32 bdf, u32 type, char c)
{
	// Zeroed first, so the fields and data bytes not set below reach the queue as 0.
	PCIEMGT_SLOT_INT_S event = {};
	event.intType = type;
	event.bdf = bdf;
	// The character code itself is queued, not the number it stands for: a store of "1" puts 0x31
	// here.
	event.data[0] = (u8)c;
	// Any failure to queue becomes -EINVAL, so the writer cannot tell it from a bad value.
	return PCIE_KACP_AddSlotInt(bdf, &event) == 0 ? 0 : -EINVAL;
}

// Returns once the event is queued, without touching the register; a read straight afterwards can
// therefore still show the earlier state.
static ssize_t PCIE_KACP_PowerWriteFile(PCIEMGT_SLOT_OBJ_S *slot,
					const char *buf, size_t count)
{
	u32 bdf = PCIE_KACP_SLOT_BDF(slot);
	// Two bytes are let through because "echo 1" writes the digit and a newline.
	if (count > 2) {
		PCIEMGT_ERR(
			"[dev(%x:%x.%x) write count %d is failed, only support one char]",
			PCIEMGT_BDF_ARGS(bdf), (int)count);
		return -EINVAL;
	}
	if (buf[0] != '0' && buf[0] != '1') {
		PCIEMGT_ERR(
			"[dev(%x:%x.%x) set power file value:%c is invalied]",
			PCIEMGT_BDF_ARGS(bdf), buf[0]);
		return -EINVAL;
	}
	if (PCIE_KACP_QueueSlotChar(bdf, PCIE_KACP_SLOT_INT_POWER, buf[0]) !=
	    0) {
		return -EINVAL;
	}
	PCIEMGT_INFO("[dev(%x:%x.%x) set power file to %c, count:%d]",
		     PCIEMGT_BDF_ARGS(bdf), buf[0], (int)count);
	// The whole count is reported as taken, newline included. A smaller number would make many
	// writers send the rest again, and a lone newline would be refused as a value.
	return (ssize_t)count;
}

// Takes the same path as a power store, with blinking as a third value: 0 is off, 1 on and 2
// blinking, the same numbers the read shows.
static ssize_t PCIE_KACP_AttentionWriteFile(PCIEMGT_SLOT_OBJ_S *slot,
					    const char *buf, size_t count)
{
	u32 bdf = PCIE_KACP_SLOT_BDF(slot);
	if (count > 2) {
		PCIEMGT_ERR(
			"[dev(%x:%x.%x) write count:%d is failed, only support one char.]",
			PCIEMGT_BDF_ARGS(bdf), (int)count);
		return -EINVAL;
	}
	if (buf[0] != '0' && buf[0] != '1' && buf[0] != '2') {
		PCIEMGT_ERR("[dev(%x:%x.%x) Para:%c is invalid.]",
			    PCIEMGT_BDF_ARGS(bdf), buf[0]);
		return -EINVAL;
	}
	if (PCIE_KACP_QueueSlotChar(bdf, PCIE_KACP_SLOT_INT_ATTENTION,
				    buf[0]) != 0) {
		return -EINVAL;
	}
	PCIEMGT_INFO("[dev(%x:%x.%x) set attention file to %c, count:%d]",
		     PCIEMGT_BDF_ARGS(bdf), buf[0], (int)count);
	return (ssize_t)count;
}

// Shows the text kept in the device record; the hardware is not asked.
static ssize_t PCIE_KACP_PhysicalSlotReadFile(PCIEMGT_SLOT_OBJ_S *slot,
					      char *buf)
{
	u32 bdf = PCIE_KACP_SLOT_BDF(slot);
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_BdfToPciedev(bdf);
	if (dev == NULL) {
		PCIEMGT_ERR("[Get dev(%x:%x.%x) fail.]", PCIEMGT_BDF_ARGS(bdf));
		return -EFAULT;
	}
	// Room for the newline after a full 15-character text, so every stored text reads back.
	int ret = snprintf_s(buf, PAGE_SIZE, PCIE_KACP_PHY_SLOT_LEN + 1, "%s\n",
			     dev->physicalSlot);
	if (ret < 0) {
		PCIEMGT_ERR("[Device(%x:%x.%x) snprintf_s failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return -EFAULT;
	}
	return ret;
}

// Keeps a text of up to 15 characters in the device record, where the read finds it. Nothing is
// queued and no register changes.
static ssize_t PCIE_KACP_PhysicalSlotWriteFile(PCIEMGT_SLOT_OBJ_S *slot,
					       const char *buf, size_t count)
{
	(void)count;
	u32 bdf = PCIE_KACP_SLOT_BDF(slot);
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_BdfToPciedev(bdf);
	if (dev == NULL) {
		PCIEMGT_ERR("[Get dev(%x:%x.%x) fail.]", PCIEMGT_BDF_ARGS(bdf));
		return -EFAULT;
	}
	// Printed apart first: a text that does not fit leaves the earlier one in place.
	char text[PCIEMGT_SLOT_NAME_LEN] = { 0 };
	// The print stops at the NUL that sysfs puts after the written bytes, which is why count is
	// not needed. A 16-character text exceeds the limit and comes back as a negative result.
	int ret = snprintf_s(text, sizeof(text), PCIE_KACP_PHY_SLOT_LEN, "%s",
			     buf);
	if (ret < 0) {
		PCIEMGT_ERR("[Device(%x:%x.%x) snprintf_s failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return -EFAULT;
	}
	(void)memcpy_s(dev->physicalSlot, sizeof(dev->physicalSlot), text,
		       sizeof(text));
	// The length of the stored text, which equals the bytes written unless they held a NUL.
	return ret;
}

// The file's name is made from the macro's first argument as written. Mode 0640 lets the owner
// read and write and the group read.
#define PCIE_KACP_SLOT_ATTR(file, showFun, storeFun)   \
	{                                              \
		{ #file, 0640 }, (showFun), (storeFun) \
	}

// With no store function here, the slot object's store dispatcher answers a write with -EIO.
static PCIEMGT_SLOT_ATTR_S g_slotAttrAddress =
	PCIE_KACP_SLOT_ATTR(address, PCIE_KACP_AddressReadFile, NULL);
static PCIEMGT_SLOT_ATTR_S g_slotAttrPower = PCIE_KACP_SLOT_ATTR(
	power, PCIE_KACP_PowerReadFile, PCIE_KACP_PowerWriteFile);
static PCIEMGT_SLOT_ATTR_S g_slotAttrAttention = PCIE_KACP_SLOT_ATTR(
	attention, PCIE_KACP_AttentionReadFile, PCIE_KACP_AttentionWriteFile);
static PCIEMGT_SLOT_ATTR_S g_slotAttrPhysicalSlot =
	PCIE_KACP_SLOT_ATTR(physicalslot, PCIE_KACP_PhysicalSlotReadFile,
			    PCIE_KACP_PhysicalSlotWriteFile);

// Each entry points at the attr member inside its larger record, from which the slot object's
// dispatchers get back to the show and store functions. The closing NULL ends the list for the
// kernel.
struct attribute *g_pcieSlotDefaultAttrs[] = {
	&g_slotAttrAddress.attr, &g_slotAttrPower.attr,
	&g_slotAttrAttention.attr, &g_slotAttrPhysicalSlot.attr, NULL
};
