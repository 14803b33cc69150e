#ifndef _LINUX_ERRNO_H
#define _LINUX_ERRNO_H

/* The generic error numbers, as the kernel defines them (system headers reach this file too). */
#include <asm-generic/errno.h>

/* Kernel-only codes that user space never sees. */
#define ERESTARTSYS 512
#define ENOIOCTLCMD 515
#define ENOTSUPP 524

#endif
