// What a DXE module that reads HOBs includes first.
#ifndef UEFI_HOST_PI_DXE_H
#define UEFI_HOST_PI_DXE_H

#include <Uefi.h>
#include <Pi/PiHob.h>

#endif
