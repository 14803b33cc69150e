/* OS layer: delays, sleeps, register window mapping and 32-bit MMIO. */
#include <linux/delay.h>
#include <linux/io.h>

#include "osal.h"

// Wraps the kernel's sleeps, ioremap and the MMIO accessors. Despite its name osal_us_delay
// sleeps, as osal_usleep and osal_msleep do, so these three need a context that may sleep.
void osal_us_delay(unsigned long usec)
{
	usleep_range(usec, 2 * usec);
}

void osal_usleep(u32 usec)
{
	usleep_range(usec, 2UL * usec);
}

void osal_msleep(u32 ms)
{
	// A slack of one fifth: 10 ms sleeps for 10000 to 12000 us.
	usleep_range((unsigned long)ms * 1000UL, (unsigned long)ms * 1200UL);
}

/* Spins; usable where sleeping is not allowed. */
void osal_ms_delay(unsigned long ul_ms)
{
	unsigned long i;

	for (i = 0; i < ul_ms; i++) {
		udelay(1000);
	}
}

void __iomem *osal_ioremap_nocache(u64 phys_offset, u64 size)
{
	return ioremap((phys_addr_t)phys_offset, (size_t)size);
}

void osal_iounmap(volatile void __iomem *addr)
{
	iounmap(addr);
}

u8 osal_readb(const volatile void __iomem *addr)
{
	return readb(addr);
}

u32 osal_readl(const volatile void __iomem *addr)
{
	return readl(addr);
}

void osal_writel(u32 value, volatile void __iomem *addr)
{
	writel(value, addr);
}
