/* Bounds-checked memory and string functions.
 *
 * Copies return 0 on success and a non-zero error code on failure; prints return the number of
 * characters written (without the terminator) or a negative value on failure. Every function takes
 * the destination's full size (destMax) and never writes past it.
 *
 * The same source builds the shared library libsafemem and the kernel module ksafemem.
 */
#ifndef SAFEMEM_H
#define SAFEMEM_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SAFEMEM_EOK 0
#define SAFEMEM_EINVAL 22              /* a null pointer or a zero / oversized destMax */
#define SAFEMEM_EINVAL_AND_RESET 150   /* as EINVAL, the destination was cleared */
#define SAFEMEM_ERANGE 34              /* the data does not fit the destination */
#define SAFEMEM_ERANGE_AND_RESET 162   /* as ERANGE, the destination was cleared */
#define SAFEMEM_EOVERLAP_AND_RESET 182 /* source and destination overlap, destination cleared */

/* Largest destMax accepted: anything above it is taken as a corrupted size. */
#define SAFEMEM_MEM_MAX_LEN 0x7fffffffUL
#define SAFEMEM_STRING_MAX_LEN 0x7fffffffUL

/* Copies count bytes; count > destMax, a null source or overlap clears the destination and fails. */
int memcpy_s(void *dest, size_t destMax, const void *src, size_t count);
/* Fills count bytes with c; count > destMax fills destMax bytes and fails with ERANGE_AND_RESET. */
int memset_s(void *dest, size_t destMax, int c, size_t count);
/* Copies at most count characters of src and a terminator; when that does not fit in destMax the
 * destination is left empty and the call fails. */
int strncpy_s(char *strDest, size_t destMax, const char *strSrc, size_t count);
/* Copies src with its terminator; when it does not fit the destination is left empty. */
int strcpy_s(char *strDest, size_t destMax, const char *strSrc);

/* Prints into destMax bytes; a text that does not fit leaves the destination empty and gives -1. */
int sprintf_s(char *strDest, size_t destMax, const char *format, ...) __attribute__((format(printf, 3, 4)));
/* Prints at most count characters. With count < destMax a longer text is cut at count characters
 * (still terminated) and the result is -1. With count >= destMax the text must fit in destMax - 1
 * characters, else the destination is left empty and the result is -1. */
int snprintf_s(char *strDest, size_t destMax, size_t count, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int vsnprintf_s(char *strDest, size_t destMax, size_t count, const char *format, va_list argList)
    __attribute__((format(printf, 4, 0)));

/* Scans like sscanf; %s, %c and %[ take the destination's size (unsigned int) after its pointer.
 * Returns 0 when every assigning conversion of the format converted, -1 otherwise. */
int sscanf_s(const char *buffer, const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif
