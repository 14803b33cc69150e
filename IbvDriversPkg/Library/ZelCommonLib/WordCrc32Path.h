// The two ways CalculateWordCrc32 computes the same checksum: the slicing tables on any processor,
// carry-less multiplication where the processor has PCLMULQDQ. CalculateWordCrc32 picks one by
// CPUID; tests and benchmarks run each on its own.
#ifndef ZEL_WORD_CRC32_PATH_H
#define ZEL_WORD_CRC32_PATH_H

#include <Uefi/UefiBaseType.h>

typedef enum {
  WordCrc32ByTable,
  WordCrc32ByClmul
} WORD_CRC32_PATH;

BOOLEAN EFIAPI WordCrc32ClmulSupported (VOID);

// Path WordCrc32ByClmul only where WordCrc32ClmulSupported() is TRUE.
UINT32 EFIAPI CalculateWordCrc32ByPath (IN CONST VOID *Data, IN UINTN Length, IN WORD_CRC32_PATH Path);

#endif
