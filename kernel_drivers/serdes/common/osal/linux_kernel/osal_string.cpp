/* OS layer: text compares and conversions. */
#include <linux/ctype.h>
#include <linux/kernel.h>
#include <linux/string.h>

#include "osal.h"

// Wraps the kernel's string calls and adds compares that ignore case and two number parsers. The
// plain wrappers pass their pointers straight on, while the case-blind compares and the parsers
// test for NULL first.
size_t osal_strlen(const char *s)
{
	return strlen(s);
}

long osal_strcmp(const char *s1, const char *s2)
{
	return strcmp(s1, s2);
}

long osal_strncmp(const char *s1, const char *s2, int n)
{
	return strncmp(s1, s2, (size_t)(long)n);
}

int osal_stricmp(const char *s1, const char *s2)
{
	const unsigned char *a = (const unsigned char *)s1;
	const unsigned char *b = (const unsigned char *)s2;

	if (a == NULL || b == NULL) {
		return -1;
	}
	for (;;) {
		unsigned char c1 = (unsigned char)tolower(*a);
		unsigned char c2 = (unsigned char)tolower(*b);

		if (c1 != c2 || *a == '\0') {
			return (int)c1 - (int)c2;
		}
		a++;
		b++;
	}
}

static unsigned char osal_fold_ascii(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : c;
}

int osal_strnicmp(const char *s1, const char *s2, int n)
{
	const unsigned char *a = (const unsigned char *)s1;
	const unsigned char *b = (const unsigned char *)s2;

	// A length of 0 gives -1 here, where strncmp would call the texts equal.
	if (a == NULL || b == NULL || n == 0) {
		return -1;
	}
	while (n > 0) {
		unsigned char c1 = *a++;
		unsigned char c2 = *b++;

		n--;
		if (c1 == '\0') {
			return -(int)c2;
		}
		if (c2 == '\0') {
			return (int)c1;
		}
		if (c1 != c2) {
			unsigned char f1 = osal_fold_ascii(c1);
			unsigned char f2 = osal_fold_ascii(c2);

			if (f1 != f2) {
				return (int)f1 - (int)f2;
			}
		}
	}
	return 0;
}

u32 osal_atoi(const char *s)
{
	if (s == NULL) {
		return 0;
	}
	return (u32)simple_strtoul(s, NULL, 10);
}

int32 osal_str2i(const char *nptr, char split, char **endptr)
{
	char *end = NULL;
	long value;

	// Leaves *endptr untouched, so a caller must preset it to notice empty text.
	if (nptr == NULL || *nptr == '\0') {
		return 0;
	}
	value = simple_strtol(nptr, &end, 0);
	// Steps over one separator so that the next call can start on the next number: "12,7" split at
	// ',' returns 12 and leaves end on the 7.
	if (end != NULL && *end == split) {
		end++;
	}
	if (endptr != NULL) {
		*endptr = end;
	}
	return (int32)value;
}
