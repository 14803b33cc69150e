// What an SMM module includes first.
#ifndef UEFI_HOST_PI_SMM_H
#define UEFI_HOST_PI_SMM_H

#include <PiDxe.h>
#include <Pi/PiSmmCis.h>

#endif
