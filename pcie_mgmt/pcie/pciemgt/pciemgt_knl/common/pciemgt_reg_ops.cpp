// Checked configuration accessors and the PCI Express register operations built on them. The
// interrupt handler runs these in hard-IRQ context, so nothing here may sleep or take a mutex.
#include <linux/pci.h>

#include "pciemgt_log.h"
#include "pciemgt_reg_ops.h"

// The last byte of the 4096-byte extended configuration space. A word or dword access at a
// misaligned offset passes this limit, but the kernel accessor refuses it and the caller gets 1.
#define PCIEMGT_CFG_MAX_OFFSET 0xFFF
// Lowest offset PCIEMGT_IsValidCap accepts. Worked example: 0x40 - 0x35 is 0x0B, within the limit
// of 0xFCA, so it is valid; 0 - 0x35 wraps to 0xFFFFFFCB and is not. A capability offset of 0
// therefore counts as absent.
#define PCIEMGT_CAP_MIN 0x35
/* The Root Error Command enables: correctable, non-fatal and fatal error reporting. */
#define PCIEMGT_ROOT_ERR_ENABLES                                  \
	(PCI_ERR_ROOT_CMD_COR_EN | PCI_ERR_ROOT_CMD_NONFATAL_EN | \
	 PCI_ERR_ROOT_CMD_FATAL_EN)

/* 0 when the access may go ahead; 1 (logged) for an offset out of range or a record without a
 * function on a bus. */
static u32 PCIEMGT_CheckAccess(const PCIEMGT_DEV_INFO_S *dev, u32 offset)
{
	// dev is used without a check here, so callers must have tested it for NULL, as the accessors
	// below do.
	if (offset > PCIEMGT_CFG_MAX_OFFSET) {
		PCIEMGT_ERR(
			"[Device (%x:%x.%x) reg address 0x%x is error,range is [0-4000]]",
			PCIEMGT_DEV_ARGS(dev), offset);
		return 1;
	}
	// The kernel's configuration accessors go through the device's bus pointer, so both pointers
	// must be set before one is called.
	if (dev->pciDev == NULL || dev->pciDev->bus == NULL) {
		PCIEMGT_ERR("[pciDev or pciDev->bus is NULL.]");
		return 1;
	}
	return 0;
}

/* The accessors are made as the kernel makes its configuration accessors, one macro a direction,
 * so a failed assertion still names the accessor that was called and its caller. */
#define PCIEMGT_CSR_READ(name, type, pciRead)                                 \
	u32 name(PCIEMGT_DEV_INFO_S *dev, u32 offset, type *value)            \
	{                                                                     \
		if (!PCIEMGT_ASSERT(dev != NULL)) {                           \
			return 1;                                             \
		}                                                             \
		if (!PCIEMGT_ASSERT(value != NULL)) {                         \
			return 1;                                             \
		}                                                             \
		if (PCIEMGT_CheckAccess(dev, offset) != 0) {                  \
			return 1;                                             \
		}                                                             \
		return pciRead(dev->pciDev, (int)offset, value) != 0 ? 1 : 0; \
	}

// Range errors, missing devices and kernel error codes of either sign all become 1, so callers can
// test only for non-zero and cannot tell the causes apart.
#define PCIEMGT_CSR_WRITE(name, type, pciWrite)                                \
	u32 name(PCIEMGT_DEV_INFO_S *dev, u32 offset, type value)              \
	{                                                                      \
		if (!PCIEMGT_ASSERT(dev != NULL)) {                            \
			return 1;                                              \
		}                                                              \
		if (PCIEMGT_CheckAccess(dev, offset) != 0) {                   \
			return 1;                                              \
		}                                                              \
		return pciWrite(dev->pciDev, (int)offset, value) != 0 ? 1 : 0; \
	}

// A read that returns 0 can still deliver all ones when the function no longer answers. Callers
// that test status bits must therefore rule out 0xFFFF or 0xFFFFFFFF themselves.
PCIEMGT_CSR_READ(PCIEMGT_KNL_ReadCSRWord, u16, pci_read_config_word)
PCIEMGT_CSR_READ(PCIEMGT_KNL_ReadCSRDWord, u32, pci_read_config_dword)
PCIEMGT_CSR_WRITE(PCIEMGT_KNL_WriteCSRWord, u16, pci_write_config_word)
PCIEMGT_CSR_WRITE(PCIEMGT_KNL_WriteCSRDWord, u32, pci_write_config_dword)

u32 PCIEMGT_IsValidCap(u32 offset)
{
	// Unsigned wrap makes offsets below 0x35 (0 included) invalid too.
	return offset - PCIEMGT_CAP_MIN <=
			       PCIEMGT_CFG_MAX_OFFSET - PCIEMGT_CAP_MIN ?
		       1 :
		       0;
}

// Read, change, write back, with no lock held: the caller must keep two updates of one register
// from overlapping. Use it only where writing back the value read is harmless; a
// write-one-to-clear bit that reads as 1 would be cleared by it.
static u32 PCIEMGT_UpdateRegWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u16 mask,
				 bool set)
{
	u16 value = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 1;
	}
	if (PCIEMGT_KNL_ReadCSRWord(dev, offset, &value) != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x read reg addr 0x%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), offset);
		return 1;
	}
	// Worked example: with value 0x0147 and mask 0x0100, clearing gives 0x0047 and setting leaves
	// 0x0147. The casts are needed because ~mask is computed as an int, with the upper bits set.
	value = set ? (u16)(value | mask) : (u16)(value & (u16)~mask);
	if (PCIEMGT_KNL_WriteCSRWord(dev, offset, value) != 0) {
		PCIEMGT_ERR(
			"[Device %x:%x.%x write reg addr 0x%x ,value:%x failed.]",
			PCIEMGT_DEV_ARGS(dev), offset, value);
		return 1;
	}
	PCIEMGT_DBG("[Device %x:%x.%x write reg addr 0x%x ,value:%x sucess.]",
		    PCIEMGT_DEV_ARGS(dev), offset, value);
	return 0;
}

u32 PCIEMGT_SetRegBitWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u16 mask)
{
	return PCIEMGT_UpdateRegWord(dev, offset, mask, true);
}

// The mask names the bits to clear, not the bits to keep.
u32 PCIEMGT_ClearRegBitWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u16 mask)
{
	return PCIEMGT_UpdateRegWord(dev, offset, mask, false);
}

/* The word update's dword twin, kept whole as the kernel keeps its _word and _dword forms: its
 * lines name this function. */
u32 PCIEMGT_ClearRegBitDWord(PCIEMGT_DEV_INFO_S *dev, u32 offset, u32 mask)
{
	u32 value = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 1;
	}
	if (PCIEMGT_KNL_ReadCSRDWord(dev, offset, &value) != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x read reg addr 0x%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), offset);
		return 1;
	}
	// No cast is needed as in the word form, because a u32 is not widened before the complement.
	value &= ~mask;
	if (PCIEMGT_KNL_WriteCSRDWord(dev, offset, value) != 0) {
		PCIEMGT_ERR(
			"[Device %x:%x.%x write reg addr 0x%x ,value:%x failed.]",
			PCIEMGT_DEV_ARGS(dev), offset, value);
		return 1;
	}
	PCIEMGT_DBG("[Device %x:%x.%x write reg addr 0x%x ,value:%x sucess.]",
		    PCIEMGT_DEV_ARGS(dev), offset, value);
	return 0;
}

// Returns 1 only for a trigger that was actually read. A NULL record, a missing capability, a
// failed read and an all-ones status give 0 as well, so 0 does not prove that the port is healthy.
u32 PCIEMGT_IsDpcTriggered(PCIEMGT_DEV_INFO_S *dev)
{
	u16 status = 0;
	u16 ctrl = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 0;
	}
	if (PCIEMGT_IsValidCap(dev->dpcCapOffset) == 0) {
		PCIEMGT_ERR("[Port(%x:%x.%x) don't support dpc.]",
			    PCIEMGT_DEV_ARGS(dev));
		return 0;
	}
	if (PCIEMGT_KNL_ReadCSRWord(dev, dev->dpcCapOffset + PCI_EXP_DPC_STATUS,
				    &status) != 0) {
		PCIEMGT_ERR("[Port(%x:%x.%x) read dpc status failed.]",
			    PCIEMGT_DEV_ARGS(dev));
		return 0;
	}
	// Must come before the trigger test: all ones has the trigger bit set and would pass for a
	// real event.
	if (status == 0xFFFF) {
		PCIEMGT_ERR("[Port(%x:%x.%x) read dpc status invalid.]",
			    PCIEMGT_DEV_ARGS(dev));
		return 0;
	}
	if ((status & PCI_EXP_DPC_STATUS_TRIGGER) == 0) {
		return 0;
	}
	if (PCIEMGT_KNL_ReadCSRWord(dev, dev->dpcCapOffset + PCI_EXP_DPC_CTL,
				    &ctrl) != 0) {
		PCIEMGT_ERR("[Port(%x:%x.%x) read dpc ctrol failed.]",
			    PCIEMGT_DEV_ARGS(dev));
		return 0;
	}
	return 1;
}

// Returns 1 for a NULL record or a failed register access. A port without the capability, or one
// that reads all ones, counts as done and gives 0.
u32 PCIEMGT_DisablePortDpc(PCIEMGT_DEV_INFO_S *dev)
{
	u16 ctrl = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 1;
	}
	if (PCIEMGT_IsValidCap(dev->dpcCapOffset) == 0) {
		PCIEMGT_ERR("[Port(%x:%x.%x) don't support dpc.]",
			    PCIEMGT_DEV_ARGS(dev));
		return 0; // nothing to disable
	}
	u32 reg = dev->dpcCapOffset + PCI_EXP_DPC_CTL;
	if (PCIEMGT_KNL_ReadCSRWord(dev, reg, &ctrl) != 0) {
		PCIEMGT_ERR("[Port(%x:%x.%x) read reg add:%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), reg);
		return 1;
	}
	// The port no longer answers, so there is no meaningful value to modify and write back.
	if (ctrl == 0xFFFF) {
		return 0;
	}
	// Only the bits in PCIEMGT_DPC_ON change; the other control bits go back as they were read.
	if (PCIEMGT_KNL_WriteCSRWord(dev, reg, ctrl & ~PCIEMGT_DPC_ON) != 0) {
		PCIEMGT_ERR("[Ddevice(%x:%x.%x) write reg(0x%x) failed.]",
			    PCIEMGT_DEV_ARGS(dev), reg);
		return 1;
	}
	ctrl = 0;
	if (PCIEMGT_KNL_ReadCSRWord(dev, reg, &ctrl) != 0) {
		PCIEMGT_ERR("[Port(%x:%x.%x) read reg add:%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), reg);
		return 1;
	}
	// The read-back only reports: the caller goes on either way.
	if ((ctrl & PCIEMGT_DPC_TRIGGER_EN) != 0) {
		PCIEMGT_ERR("[Port(%x:%x.%x) disable port dpc trigger failed.]",
			    PCIEMGT_DEV_ARGS(dev));
	} else if ((ctrl & PCI_EXP_DPC_CTL_INT_EN) != 0) {
		PCIEMGT_ERR(
			"[Port(%x:%x.%x) disable port dpc interrupt failed.]",
			PCIEMGT_DEV_ARGS(dev));
	}
	return 0;
}

/* Reads Slot Status into the caller's word and tests one bit; what names the test in the log texts. */
static u32 PCIEMGT_SlotStatusTest(PCIEMGT_DEV_INFO_S *dev, u16 *slotStatus,
				  u16 bit, const char *what)
{
	// Read into a local first, so the caller's word is written only after a valid read. When the
	// result is 0 that word may or may not have been written, so callers should initialise it.
	u16 status = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 0;
	}
	if (!PCIEMGT_ASSERT(slotStatus != NULL)) {
		return 0;
	}
	if (!PCIEMGT_ASSERT(dev->busNum != NULL)) {
		return 0;
	}
	if (PCIEMGT_IsValidCap(dev->pcieCapOffset) == 0) {
		PCIEMGT_WARN(
			"[Device %x:%x.%x PCIE capability addr 0x%x is invalid to judge %s.]",
			PCIEMGT_DEV_ARGS(dev), dev->pcieCapOffset, what);
		return 0;
	}
	u32 reg = dev->pcieCapOffset + PCI_EXP_SLTSTA;
	if (PCIEMGT_KNL_ReadCSRWord(dev, reg, &status) != 0) {
		PCIEMGT_ERR(
			"[Read device %x:%x.%x slot status reg 0x%x failed to judge %s.]",
			PCIEMGT_DEV_ARGS(dev), reg, what);
		return 0;
	}
	// All ones would make each tested bit look set and report a button press or presence change
	// that never happened.
	if (status == 0xFFFF) {
		PCIEMGT_ERR(
			"[Read device %x:%x.%x slot status invalid to judge %s.]",
			PCIEMGT_DEV_ARGS(dev), what);
		return 0;
	}
	*slotStatus = status;
	// Worked example: status 0x0009 answers 1 to both the button and the presence test, 0x0008
	// only to the presence test. The event bit is not cleared here; that takes a write of 1 to it.
	return (status & bit) != 0 ? 1 : 0;
}

u32 PCIEMGT_SlotOpStdIsPresentChanged(PCIEMGT_DEV_INFO_S *dev, u16 *slotStatus)
{
	return PCIEMGT_SlotStatusTest(dev, slotStatus, PCI_EXP_SLTSTA_PDC,
				      "present change");
}

u32 PCIEMGT_SlotOpsStdIsButtonPressed(PCIEMGT_DEV_INFO_S *dev, u16 *slotStatus)
{
	return PCIEMGT_SlotStatusTest(dev, slotStatus, PCI_EXP_SLTSTA_ABP,
				      "button pressed");
}

/* Sets or clears one Slot Control enable; what names the interrupt in the log texts. Apart
 * from the Slot Status test: another register, its own texts, and 1 for a refusal where
 * the test answers 0. */
static u32 PCIEMGT_SlotIntEnable(PCIEMGT_DEV_INFO_S *dev, u32 enable, u16 bit,
				 const char *what)
{
	u16 ctrl = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 1;
	}
	if (PCIEMGT_IsValidCap(dev->pcieCapOffset) == 0) {
		PCIEMGT_WARN(
			"[Device %x:%x.%x PCIE capability addr 0x%x is invalid to enable %s int.]",
			PCIEMGT_DEV_ARGS(dev), dev->pcieCapOffset, what);
		return 1;
	}
	// Slot Control and Slot Status share one dword. Word accesses keep the write-back from
	// touching the status half, where writing a 1 clears a pending event.
	u32 reg = dev->pcieCapOffset + PCI_EXP_SLTCTL;
	if (PCIEMGT_KNL_ReadCSRWord(dev, reg, &ctrl) != 0) {
		PCIEMGT_ERR(
			"[Read device %x:%x.%x slot strl reg 0x%x failed to enable %s int.]",
			PCIEMGT_DEV_ARGS(dev), reg, what);
		return 1;
	}
	// Any non-zero enable sets the bit, unlike PCIEMGT_SetDevErrReport, where only 1 enables.
	ctrl = enable != 0 ? (u16)(ctrl | bit) : (u16)(ctrl & (u16)~bit);
	if (PCIEMGT_KNL_WriteCSRWord(dev, reg, ctrl) != 0) {
		PCIEMGT_ERR(
			"[Write device %x:%x.%x slot strl reg 0x%x failed to enable %s int.]",
			PCIEMGT_DEV_ARGS(dev), reg, what);
		return 1;
	}
	return 0;
}

u32 PCIEMGT_SlotOpsStdEnablePresentChangeInt(PCIEMGT_DEV_INFO_S *dev,
					     u32 enable)
{
	return PCIEMGT_SlotIntEnable(dev, enable, PCI_EXP_SLTCTL_PDCE,
				     "present change");
}

u32 PCIEMGT_SlotOpsStdEnableButtonPressInt(PCIEMGT_DEV_INFO_S *dev, u32 enable)
{
	return PCIEMGT_SlotIntEnable(dev, enable, PCI_EXP_SLTCTL_ABPE,
				     "button present");
}

/* Whether the function is a root port; one that is not is logged as func's. */
static bool PCIEMGT_IsRootPort(const PCIEMGT_DEV_INFO_S *dev, const char *func)
{
	// func is passed in because __func__ used here would name this helper instead of the operation
	// that was refused.
	if (dev->pcieType != PCIEMGT_PORT_TYPE_ROOT) {
		PCIEMGT_ERR_AT(func, "[Device(%x:%x.%x) isn't root port.]",
			       PCIEMGT_DEV_ARGS(dev));
		return false;
	}
	return true;
}

/* Whether the function's AER capability was found; a missing one is logged as func's. */
static bool PCIEMGT_HasAerCap(const PCIEMGT_DEV_INFO_S *dev, const char *func)
{
	if (PCIEMGT_IsValidCap(dev->aerCapOffset) == 0) {
		PCIEMGT_ERR_AT(
			func,
			"[Device %x:%x.%x PCIE aer cap addr 0x%x is invalid.]",
			PCIEMGT_DEV_ARGS(dev), dev->aerCapOffset);
		return false;
	}
	return true;
}

// Like the DPC test, this answers 0 for each failure, so 0 means that no error was seen, not that
// none exists. The status bits are left as they are.
u32 PCIEMGT_IsAerTriger(PCIEMGT_DEV_INFO_S *dev)
{
	u32 status = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 0;
	}
	if (!PCIEMGT_IsRootPort(dev, __func__)) {
		return 0;
	}
	if (PCIEMGT_IsValidCap(dev->aerCapOffset) == 0) {
		PCIEMGT_ERR(
			"[Device (%x:%x.%x) PCIE aer cap addr 0x%x is invalid.]",
			PCIEMGT_DEV_ARGS(dev), dev->aerCapOffset);
		return 0;
	}
	u32 reg = dev->aerCapOffset + PCI_ERR_ROOT_STATUS;
	if (PCIEMGT_KNL_ReadCSRDWord(dev, reg, &status) != 0) {
		PCIEMGT_ERR("[Device (%x:%x.%x) read reg addr 0x%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), reg);
		return 0;
	}
	// All ones includes both received bits, so it has to be rejected before they are tested.
	if (status == 0xFFFFFFFFu) {
		PCIEMGT_ERR("[Read root port %x:%x.%x status invalid.]",
			    PCIEMGT_DEV_ARGS(dev));
		return 0;
	}
	// Worked example: 0x4, an uncorrectable error received, gives 1, and so does 0x1 for a
	// correctable one.
	return (status & (PCI_ERR_ROOT_COR_RCV | PCI_ERR_ROOT_UNCOR_RCV)) != 0 ?
		       1 :
		       0;
}

// Turns off the function's own reporting first and the root port's error interrupts second. The
// first failure ends it with the earlier change left in place, and since nothing is returned, the
// outcome shows only in the log.
void PCIEMGT_DisableRootPortAer(PCIEMGT_DEV_INFO_S *dev)
{
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return;
	}
	if (!PCIEMGT_HasAerCap(dev, __func__)) {
		return;
	}
	if (PCIEMGT_SetDevErrReport(dev, 0) != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x disable err report failed.]",
			    PCIEMGT_DEV_ARGS(dev));
		return;
	}
	if (PCIEMGT_DisableRootPortInt(dev) != 0) {
		PCIEMGT_ERR("[Root port %x:%x.%x enable err int failed.]",
			    PCIEMGT_DEV_ARGS(dev));
		return;
	}
	PCIEMGT_DBG("[Device  %x:%x.%x disable aer sucess.]",
		    PCIEMGT_DEV_ARGS(dev));
}

u32 PCIEMGT_DisableRootPortInt(PCIEMGT_DEV_INFO_S *dev)
{
	u32 cmd = 0;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 1;
	}
	// Only a root port has these interrupt enables, so any other function counts as done. This
	// comes before the capability test, whose failure gives 1.
	if (!PCIEMGT_IsRootPort(dev, __func__)) {
		return 0;
	}
	if (!PCIEMGT_HasAerCap(dev, __func__)) {
		return 1;
	}
	u32 reg = dev->aerCapOffset + PCI_ERR_ROOT_COMMAND;
	// The three enables are the low bits, mask 0x7; the rest of the Root Error Command is written
	// back unchanged.
	if (PCIEMGT_ClearRegBitDWord(dev, reg, PCIEMGT_ROOT_ERR_ENABLES) != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x set reg add:%x value:%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), reg,
			    PCIEMGT_ROOT_ERR_ENABLES);
		return 1;
	}
	if (PCIEMGT_KNL_ReadCSRDWord(dev, reg, &cmd) != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x read reg add:%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), reg);
		return 1;
	}
	// An enable still set after the write is only logged; the result stays 0 because the register
	// accesses themselves succeeded.
	if ((cmd & PCIEMGT_ROOT_ERR_ENABLES) != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x disable root port int failed.]",
			    PCIEMGT_DEV_ARGS(dev));
	}
	return 0;
}

// Acts on root, upstream and downstream ports, and on endpoints whose class is "other bridge". Any
// other function is left untouched and still gives 0, so 0 does not mean that something was
// changed.
u32 PCIEMGT_SetDevErrReport(PCIEMGT_DEV_INFO_S *dev, u32 enable)
{
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 1;
	}
	bool port = dev->pcieType == PCIEMGT_PORT_TYPE_ROOT ||
		    dev->pcieType == PCIEMGT_PORT_TYPE_UPSTREAM ||
		    dev->pcieType == PCIEMGT_PORT_TYPE_DOWNSTREAM;
	// The shift drops the programming interface byte: class code 0x068000 becomes 0x0680, which is
	// PCI_CLASS_BRIDGE_OTHER.
	bool bridgeEndpoint = dev->pcieType == PCIEMGT_PORT_TYPE_ENDPOINT &&
			      (dev->classCode >> 8) == PCI_CLASS_BRIDGE_OTHER;
	if (!port && !bridgeEndpoint) {
		return 0;
	}
	// Exactly 1 enables; any other value, 2 for instance, disables.
	u32 ret = enable == 1 ? PCIEMGT_EnableErrReport(dev) :
				PCIEMGT_DisableErrReport(dev);
	if (ret != 0) {
		PCIEMGT_ERR(
			"[Device %x:%x.%x enable or disable eror report failed.]",
			PCIEMGT_DEV_ARGS(dev));
		return 1;
	}
	return 0;
}

/* Error reporting on or off: Command, then Bridge Control of a PCI-to-PCI bridge, then Device
 * Control; the first failure stops. */
static u32 PCIEMGT_ChangeErrReport(PCIEMGT_DEV_INFO_S *dev, bool enable)
{
	const char *verb = enable ? "set" : "clear";
	/* On sets parity error response, SERR# and INTx disable in Command, parity error response and
	 * SERR# in a bridge's Bridge Control; off clears SERR# alone in both. Device Control's four
	 * reporting enables go on and off together. */
	u16 bridgeMask = enable ? PCIEMGT_BRIDGE_ERR_ENABLE :
				  PCI_BRIDGE_CTL_SERR;
	if (!PCIEMGT_ASSERT(dev != NULL)) {
		return 1;
	}
	// Tested before the first write, so a function without AER keeps its registers as they were,
	// when disabling too.
	if (!PCIEMGT_HasAerCap(dev, __func__)) {
		return 1;
	}
	// The masks differ by direction, so on followed by off does not restore Command: parity error
	// response and INTx disable stay set.
	u16 cmdMask = enable ? PCIEMGT_CMD_ERR_ENABLE : PCI_COMMAND_SERR;
	if (PCIEMGT_UpdateRegWord(dev, PCI_COMMAND, cmdMask, enable) != 0) {
		PCIEMGT_ERR("[Device %x:%x.%x %s command reg value:%x failed.]",
			    PCIEMGT_DEV_ARGS(dev), verb, cmdMask);
		return 1;
	}
	// Bridge Control exists only in a bridge's header; in an ordinary function the same offset
	// holds other fields, so the class is tested first. Worked example: 0x060400 >> 8 is 0x0604, a
	// PCI-to-PCI bridge.
	if ((dev->classCode >> 8) == PCI_CLASS_BRIDGE_PCI &&
	    PCIEMGT_UpdateRegWord(dev, PCI_BRIDGE_CONTROL, bridgeMask,
				  enable) != 0) {
		PCIEMGT_ERR(
			"[Device %x:%x.%x %s reg addr 0x%x ,value:%x failed.]",
			PCIEMGT_DEV_ARGS(dev), verb, PCI_BRIDGE_CONTROL,
			bridgeMask);
		return 1;
	}
	// Command, and Bridge Control on a bridge, have been changed by now; a refusal from here on
	// does not undo them.
	if (PCIEMGT_IsValidCap(dev->pcieCapOffset) == 0) {
		PCIEMGT_ERR("[Device %x:%x.%x PCIE  cap addr 0x%x is invalid.]",
			    PCIEMGT_DEV_ARGS(dev), dev->pcieCapOffset);
		return 1;
	}
	// Worked example: a capability at 0x40 puts Device Control at 0x48. Device Status follows at
	// 0x4A with write-one-to-clear bits, so the update must stay a word wide.
	u32 reg = dev->pcieCapOffset + PCI_EXP_DEVCTL;
	if (PCIEMGT_UpdateRegWord(dev, reg, PCIEMGT_DEVCTL_ERR_ENABLE,
				  enable) != 0) {
		PCIEMGT_ERR(
			"[Device %x:%x.%x %s reg addr 0x%x ,value:%x failed.]",
			PCIEMGT_DEV_ARGS(dev), verb, reg,
			PCIEMGT_DEVCTL_ERR_ENABLE);
		return 1;
	}
	return 0;
}

// Does not look at the port type; callers that want that filter go through
// PCIEMGT_SetDevErrReport.
u32 PCIEMGT_DisableErrReport(PCIEMGT_DEV_INFO_S *dev)
{
	return PCIEMGT_ChangeErrReport(dev, false);
}

u32 PCIEMGT_EnableErrReport(PCIEMGT_DEV_INFO_S *dev)
{
	return PCIEMGT_ChangeErrReport(dev, true);
}
