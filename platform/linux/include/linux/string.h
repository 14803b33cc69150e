#ifndef _LINUX_STRING_H
#define _LINUX_STRING_H

#include <string.h>
#include <linux/types.h>

#ifdef __cplusplus
extern "C" {
#endif
/* Copies with truncation; returns the length copied or -E2BIG when cut. */
ssize_t strscpy(char *dest, const char *src, size_t count);
size_t strlcpy(char *dest, const char *src, size_t size);
char *skip_spaces(const char *str);
char *strim(char *s);
#ifdef __cplusplus
}
#endif

#endif
