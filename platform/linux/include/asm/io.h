#include <linux/io.h>
#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif
/* Port I/O: each access reaches the machine's I/O-port bus at its width (all ones when nothing
 * answers, or when the machine has no port bus). */
u8 inb(unsigned long port);
u16 inw(unsigned long port);
u32 inl(unsigned long port);
void outb(u8 value, unsigned long port);
void outw(u16 value, unsigned long port);
void outl(u32 value, unsigned long port);
#ifdef __cplusplus
}
#endif
