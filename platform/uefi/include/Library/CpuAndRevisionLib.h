// The reference code's processor check: is the running processor of a CPU type, at one of the
// revisions in a mask? Bit n is the type's n-th revision (its first stepping is revision 0; bit 8
// stands for every later one), so 0x1FF is any revision. Types by CPUID leaf 1 signature:
// 0: 0x5065x except stepping 0xB; 2: 0x5065B; 4: 0x606Ax.
#ifndef UEFI_HOST_CPU_AND_REVISION_LIB_H
#define UEFI_HOST_CPU_AND_REVISION_LIB_H

#include <Uefi/UefiBaseType.h>

#define CPU_TYPE_0 0
#define CPU_TYPE_2 2
#define CPU_TYPE_4 4
#define REV_ALL 0x1FF

BOOLEAN EFIAPI IsCpuAndRevision(IN UINT8 CpuType, IN UINT16 Revision);

#endif
