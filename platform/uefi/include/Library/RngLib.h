// Random numbers from the processor's random-number instruction (RDRAND), each tried up to ten
// times before the library gives up.
#ifndef UEFI_HOST_LIBRARY_RNG_LIB_H
#define UEFI_HOST_LIBRARY_RNG_LIB_H

#include <Uefi/UefiBaseType.h>

// FALSE when the instruction reported no number in ten attempts (*Rand is then unchanged).
BOOLEAN EFIAPI GetRandomNumber16(OUT UINT16 *Rand);
BOOLEAN EFIAPI GetRandomNumber32(OUT UINT32 *Rand);

#endif
