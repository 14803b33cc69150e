/*
 * Classifies characters by testing flag bits in a shared lookup table, and converts case on top of
 * those tests.
 */
#ifndef _LINUX_CTYPE_H
#define _LINUX_CTYPE_H

/* The kernel's character classes: Latin-1, so 0xC0 to 0xDE (but 0xD7) are upper case letters. */
#define _U 0x01
#define _L 0x02
#define _D 0x04
#define _C 0x08
#define _P 0x10
#define _S 0x20
#define _X 0x40
#define _SP 0x80

#ifdef __cplusplus
extern "C" {
#endif
extern const unsigned char _ctype[];
#ifdef __cplusplus
}
#endif

/* The cast keeps the index within 0 to 255, so a negative char such as (char)0xE9 reads entry 233
   instead of memory before the table. */
#define __ismask(x) (_ctype[(int)(unsigned char)(x)])

#define isalnum(c) ((__ismask(c) & (_U | _L | _D)) != 0)
#define isalpha(c) ((__ismask(c) & (_U | _L)) != 0)
#define iscntrl(c) ((__ismask(c) & (_C)) != 0)
/* Compares the whole int without the table: 0x130 is no digit here, though isalnum would cut it to
   0x30. */
#define isdigit(c) hk_isdigit(c)
#define isgraph(c) ((__ismask(c) & (_P | _U | _L | _D)) != 0)
#define islower(c) ((__ismask(c) & (_L)) != 0)
#define isprint(c) ((__ismask(c) & (_P | _U | _L | _D | _SP)) != 0)
#define ispunct(c) ((__ismask(c) & (_P)) != 0)
#define isspace(c) ((__ismask(c) & (_S)) != 0)
#define isupper(c) ((__ismask(c) & (_U)) != 0)
#define isxdigit(c) ((__ismask(c) & (_D | _X)) != 0)
#define isascii(c) (((unsigned char)(c)) <= 0x7f)
#define toascii(c) (((unsigned char)(c)) & 0x7f)
#define tolower(c) hk_tolower(c)
#define toupper(c) hk_toupper(c)

static inline int hk_isdigit(int c) {
    return '0' <= c && c <= '9';
}
static inline unsigned char hk_tolower(unsigned char c) {
    if (isupper(c)) {
        /* 'A' - 'a' is -32, so subtracting it adds 32: 0x41 becomes 0x61. */
        c -= 'A' - 'a';
    }
    return c;
}
static inline unsigned char hk_toupper(unsigned char c) {
    if (islower(c)) {
        c -= 'a' - 'A';
    }
    return c;
}
/* Fast case folding for ASCII only, as the kernel's _tolower. */
static inline char _tolower(const char c) {
    /* Sets the bit without checking for a letter, so '@' (0x40) would turn into 0x60. */
    return c | 0x20;
}

#endif
