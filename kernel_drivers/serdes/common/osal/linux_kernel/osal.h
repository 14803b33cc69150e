/* OS layer of serlane: the only place that calls the kernel for logging, memory, delays, text
 * conversion, window mapping, MMIO and user copies. */
#ifndef SERLANE_OSAL_H
#define SERLANE_OSAL_H

#include <linux/array_size.h>
#include <linux/types.h>

#ifndef EOK
#define EOK 0
#endif

typedef u32 uint32;
typedef s32 int32;
typedef u16 uint16;
typedef s16 int16;
typedef u8 uint8;

void osal_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void *osal_malloc(u32 len);
void *osal_malloc_zero(u32 len);
void osal_free(void *p);
u32 osal_cp_from_usr(void *to, u32 dst_size, const void __user *from, u32 total,
		     u32 bsize);

size_t osal_strlen(const char *s);
long osal_strcmp(const char *s1, const char *s2);
long osal_strncmp(const char *s1, const char *s2, int n);
int osal_stricmp(const char *s1, const char *s2);
int osal_strnicmp(const char *s1, const char *s2, int n);
u32 osal_atoi(const char *s);
int32 osal_str2i(const char *nptr, char split, char **endptr);

void osal_us_delay(unsigned long usec);
void osal_usleep(u32 usec);
void osal_msleep(u32 ms);
void osal_ms_delay(unsigned long ul_ms);

void __iomem *osal_ioremap_nocache(u64 phys_offset, u64 size);
void osal_iounmap(volatile void __iomem *addr);
u8 osal_readb(const volatile void __iomem *addr);
u32 osal_readl(const volatile void __iomem *addr);
void osal_writel(u32 value, volatile void __iomem *addr);

/* Message conventions of the module: a refused argument names the failed condition; a failed
 * call's line gives its status after the site's own text, which is the call as written at most
 * sites and "ret" at the others. */
#define SERDES_PARA_ERR_AT(func, line, cond_text) \
	osal_printf("Serdes para err %s %d: %s\r\n", func, line, cond_text)
#define SERDES_PARA_ERR(cond_text) \
	SERDES_PARA_ERR_AT(__func__, __LINE__, cond_text)
#define SERDES_CHK_ERR_AT(func, line, call_text, ret)                    \
	osal_printf("Serdes chk err %s %d: %s ret 0x%x\r\n", func, line, \
		    call_text, (u32)(ret))
#define SERDES_CHK_ERR(call_text, ret) \
	SERDES_CHK_ERR_AT(__func__, __LINE__, call_text, ret)
#define SERDES_NULL_FUNC(member_text) \
	osal_printf("Serdes call null function %s! \r\n", member_text)

/* Status composition: a failed callee's status moves up four bits and the caller's step goes below. */
#define SERDES_STEP(inner, step) ((((u32)(inner)) << 4) | (u32)(step))

#endif
