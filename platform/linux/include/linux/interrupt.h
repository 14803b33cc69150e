#ifndef _LINUX_INTERRUPT_H
#define _LINUX_INTERRUPT_H

typedef enum irqreturn { IRQ_NONE = 0, IRQ_HANDLED = 1, IRQ_WAKE_THREAD = 2 } irqreturn_t;

typedef irqreturn_t (*irq_handler_t)(int irq, void *dev_id);

#define IRQF_SHARED 0x00000080

#ifdef __cplusplus
extern "C" {
#endif
/* Handlers run in hard-interrupt context when the interrupt is delivered. 0, -EINVAL for no
 * handler or a shared request without dev_id, -EBUSY when the line is taken by a handler that does
 * not share. */
int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char *name, void *dev_id);
/* Waits until no handler of the line runs, then removes the one requested with dev_id; returns
 * the name it was requested with, or null when there was none. */
const void *free_irq(unsigned int irq, void *dev_id);
#ifdef __cplusplus
}
#endif

#endif
