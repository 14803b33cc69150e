// What a DXE or SMM module includes first.
#ifndef UEFI_HOST_UEFI_H
#define UEFI_HOST_UEFI_H

#include <Uefi/UefiBaseType.h>
#include <Uefi/UefiServices.h>

#endif
