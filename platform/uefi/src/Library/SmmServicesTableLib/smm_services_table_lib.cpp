// The SMM services table pointer: set from the SMM phase on, and under the operating system.
#include <Library/SmmServicesTableLib.h>

EFI_SMM_SYSTEM_TABLE2 *gSmst = nullptr;
