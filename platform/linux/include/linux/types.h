/*
 * Gives kernel-style code its integer names, list links and annotations on top of the host's C
 * headers. The address-space markers expand to nothing, so mixing user and kernel pointers
 * compiles without a warning.
 */
#ifndef _LINUX_TYPES_H
#define _LINUX_TYPES_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef uint8_t __u8;
typedef uint16_t __u16;
typedef uint32_t __u32;
typedef uint64_t __u64;
typedef int8_t __s8;
typedef int16_t __s16;
typedef int32_t __s32;
typedef int64_t __s64;
/* Plain aliases of the unsigned types: the compiler does not notice a missing byte-order
   conversion, so code must convert explicitly where the host order differs. */
typedef u16 __le16;
typedef u32 __le32;
typedef u64 __le64;
typedef unsigned short umode_t;
typedef u64 phys_addr_t;
typedef u64 resource_size_t;
typedef u64 dma_addr_t;
typedef unsigned int gfp_t;
typedef unsigned long uintptr_kernel_t;

/* Links of a doubly linked list (<linux/list.h>). */
struct list_head {
    struct list_head *next, *prev;
};

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Address-space annotations: documentation only here. */
#define __user
#define __iomem
#define __kernel
#define __force
#define __must_check __attribute__((warn_unused_result))
#define __always_unused __attribute__((unused))
#define __maybe_unused __attribute__((unused))
#define __packed __attribute__((packed))
#define __aligned(x) __attribute__((aligned(x)))

#endif
