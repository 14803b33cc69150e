#ifndef _LINUX_CAPABILITY_H
#define _LINUX_CAPABILITY_H

#define CAP_DAC_OVERRIDE 1
#define CAP_NET_ADMIN 12
#define CAP_SYS_RAWIO 17
#define CAP_SYS_ADMIN 21

#ifdef __cplusplus
extern "C" {
#endif
/* Whether the current task has cap; kernel tasks have every capability. */
bool capable(int cap);
#ifdef __cplusplus
}
#endif

#endif
