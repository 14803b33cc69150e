// What a PEI module includes first.
#ifndef UEFI_HOST_PI_PEI_H
#define UEFI_HOST_PI_PEI_H

#include <Uefi/UefiBaseType.h>
#include <Pi/PiPeiCis.h>

#endif
