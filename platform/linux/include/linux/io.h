#ifndef _LINUX_IO_H
#define _LINUX_IO_H

#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif
/* A mapping cookie points at inaccessible memory: it only works through the accessors below,
 * which reach the device model that owns the physical address. */
void __iomem *ioremap(phys_addr_t phys, size_t size);
void iounmap(volatile void __iomem *addr);

u8 readb(const volatile void __iomem *addr);
u16 readw(const volatile void __iomem *addr);
u32 readl(const volatile void __iomem *addr);
u64 readq(const volatile void __iomem *addr);
void writeb(u8 value, volatile void __iomem *addr);
void writew(u16 value, volatile void __iomem *addr);
void writel(u32 value, volatile void __iomem *addr);
void writeq(u64 value, volatile void __iomem *addr);
#ifdef __cplusplus
}
#endif

#define ioremap_nocache ioremap
#define ioremap_wc ioremap
#define readl_relaxed readl
#define writel_relaxed writel
#define ioread32 readl
#define iowrite32 writel

#endif
