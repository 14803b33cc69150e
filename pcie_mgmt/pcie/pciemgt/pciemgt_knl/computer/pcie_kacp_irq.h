// The interrupt handler of managed functions, run by the rc_uio device.
#ifndef PCIE_KACP_IRQ_H
#define PCIE_KACP_IRQ_H

#include <linux/interrupt.h>
#include <linux/uio_driver.h>

/* Silences the source that fired (DPC, presence change, attention button, root-port AER) before
 * user space hears of it: IRQ_HANDLED tells the UIO readers, IRQ_NONE (nothing known fired, or a
 * source could not be silenced) does not. Hard-IRQ context: configuration accesses and lock-free
 * log limiters only. */
irqreturn_t PCIE_CP_UioIrqhandler(int irq, struct uio_info *info);

#endif
