// Interrupt handler of managed functions: sources tested in a fixed order, each silenced where it
// fired; nothing here re-enables a source (user space does that through configuration writes).
#include "pcie_kacp_irq.h"

#include "pciemgt_dev_info.h"
#include "pciemgt_log.h"
#include "pciemgt_reg_ops.h"

// Interrupts of managed functions are sorted by source here, and each source found is logged
// within its limit and switched off at the device. DPC and presence change fall through to the
// next test, so one interrupt can settle several sources, while a button press or AER ends the
// handler. IRQ_HANDLED makes the UIO core wake the waiting user-space process; IRQ_NONE does not.
#define PCIE_KACP_IRQ_SRC_WINDOW 2250
#define PCIE_KACP_IRQ_SRC_LINES 3
#define PCIE_KACP_IRQ_AER_WINDOW 300000
#define PCIE_KACP_IRQ_AER_LINES 2
#define PCIE_KACP_IRQ_UNKNOWN_WINDOW 150000
#define PCIE_KACP_IRQ_UNKNOWN_LINES 1

// Each source has its own limit record, started at its full number of lines. The records are
// static, so all managed functions share them.
static PCIEMGT_LIMIT_S g_dpcIrqLimit = { ATOMIC_INIT(PCIE_KACP_IRQ_SRC_LINES),
					 0 };
static PCIEMGT_LIMIT_S g_presentIrqLimit = {
	ATOMIC_INIT(PCIE_KACP_IRQ_SRC_LINES), 0
};
static PCIEMGT_LIMIT_S g_buttonIrqLimit = {
	ATOMIC_INIT(PCIE_KACP_IRQ_SRC_LINES), 0
};
static PCIEMGT_LIMIT_S g_aerIrqLimit = { ATOMIC_INIT(PCIE_KACP_IRQ_AER_LINES),
					 0 };
static PCIEMGT_LIMIT_S g_unknownIrqLimit = {
	ATOMIC_INIT(PCIE_KACP_IRQ_UNKNOWN_LINES), 0
};

static void PCIE_KACP_SilenceRootPortAer(PCIEMGT_DEV_INFO_S *dev)
{
	PCIEMGT_LOG_LIMITED(&g_aerIrqLimit, PCIE_KACP_IRQ_AER_WINDOW,
			    PCIE_KACP_IRQ_AER_LINES, PCIEMGT_LOG_INFO, 4,
			    "[RC port (%x:%x.%x)  aer irq.]",
			    PCIEMGT_DEV_ARGS(dev));
	PCIEMGT_DisableRootPortAer(dev);
}

irqreturn_t PCIE_CP_UioIrqhandler(int irq, struct uio_info *info)
{
	u16 slotStatus = 0;
	// Remembers that DPC or presence change was silenced, so that finding nothing afterwards is
	// not reported as an unknown interrupt.
	bool handled = false;
	if (!PCIEMGT_ASSERT(info != NULL)) {
		return IRQ_NONE;
	}
	if (!PCIEMGT_ASSERT(info->priv != NULL)) {
		return IRQ_NONE;
	}
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)info->priv;

	if (PCIEMGT_IsDpcTriggered(dev) == 1) {
		PCIEMGT_LOG_LIMITED(&g_dpcIrqLimit, PCIE_KACP_IRQ_SRC_WINDOW,
				    PCIE_KACP_IRQ_SRC_LINES, PCIEMGT_LOG_INFO,
				    3, "[Dev (%x:%x.%x) gen dpc irq.]",
				    PCIEMGT_DEV_ARGS(dev));
		// Error reporting goes off before DPC itself. If either step fails the handler ends at
		// once with IRQ_NONE and tests no further source.
		if (PCIEMGT_DisableErrReport(dev) != 0) {
			PCIEMGT_ERR("[Dev (%x:%x.%x) disable aer failed.]",
				    PCIEMGT_DEV_ARGS(dev));
			return IRQ_NONE;
		}
		if (PCIEMGT_DisablePortDpc(dev) != 0) {
			PCIEMGT_ERR(
				"[Dev (%x:%x.%x) disable dpc interrupt failed.]",
				PCIEMGT_DEV_ARGS(dev));
			return IRQ_NONE;
		}
		handled = true;
	}
	if (PCIEMGT_SlotOpStdIsPresentChanged(dev, &slotStatus) == 1) {
		PCIEMGT_LOG_LIMITED(&g_presentIrqLimit,
				    PCIE_KACP_IRQ_SRC_WINDOW,
				    PCIE_KACP_IRQ_SRC_LINES, PCIEMGT_LOG_INFO,
				    3,
				    "[Dev (%x:%x.%x) gen present change irq.]",
				    PCIEMGT_DEV_ARGS(dev));
		if (PCIEMGT_SlotOpsStdEnablePresentChangeInt(dev, 0) != 0) {
			PCIEMGT_ERR(
				"[Disable dev (%x:%x.%x) present change irq failed.]",
				PCIEMGT_DEV_ARGS(dev));
			return IRQ_NONE;
		}
		handled = true;
	}
	if (PCIEMGT_SlotOpsStdIsButtonPressed(dev, &slotStatus) == 1) {
		PCIEMGT_LOG_LIMITED(&g_buttonIrqLimit, PCIE_KACP_IRQ_SRC_WINDOW,
				    PCIE_KACP_IRQ_SRC_LINES, PCIEMGT_LOG_INFO,
				    3, "[Dev (%x:%x.%x) btn press irq.]",
				    PCIEMGT_DEV_ARGS(dev));
		if (PCIEMGT_SlotOpsStdEnableButtonPressInt(dev, 0) != 0) {
			PCIEMGT_ERR(
				"[Disable dev (%x:%x.%x) present change irq failed.]",
				PCIEMGT_DEV_ARGS(dev));
			return IRQ_NONE;
		}
		// AER is tested here as well because this branch returns and would skip the test below.
		if (PCIEMGT_IsAerTriger(dev) == 1) {
			PCIE_KACP_SilenceRootPortAer(dev);
		}
		return IRQ_HANDLED;
	}
	if (PCIEMGT_IsAerTriger(dev) == 1) {
		PCIE_KACP_SilenceRootPortAer(dev);
		return IRQ_HANDLED;
	}
	if (handled) {
		return IRQ_HANDLED;
	}
	// Reached only when no source matched. The kernel counts such IRQ_NONE answers when it looks
	// for spurious interrupts.
	PCIEMGT_LOG_LIMITED(&g_unknownIrqLimit, PCIE_KACP_IRQ_UNKNOWN_WINDOW,
			    PCIE_KACP_IRQ_UNKNOWN_LINES, PCIEMGT_LOG_WARN, 5,
			    "[Dev (%x:%x.%x) not supported irq vec:%d]",
			    PCIEMGT_DEV_ARGS(dev), irq);
	return IRQ_NONE;
}
