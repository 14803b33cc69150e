#ifndef _LINUX_KALLSYMS_H
#define _LINUX_KALLSYMS_H

#ifdef __cplusplus
extern "C" {
#endif
/* Address of a kernel or exported module symbol, 0 when unknown. */
unsigned long kallsyms_lookup_name(const char *name);
#ifdef __cplusplus
}
#endif

#endif
